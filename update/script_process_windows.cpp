// The update script's process on Windows: python3.dll (the stable-ABI runtime) loaded with
// LoadLibrary from the game's folder, or else from the folder of an installed Python 3 as the
// registry lists it, and this program started again with CreateProcess, hidden, in a job that
// ends it with the game, its channel a named pipe both ways as its standard input. Arguments and
// environment entries cross script_process.h in UTF-8; the game's folder comes in the ANSI code
// page, as the OS interface gives it.
// Platform: Windows (cross-built with mingw-w64). Links kernel32, advapi32 and shell32.
#include <windows.h>

#include <shellapi.h>

#include "os/executable_path.h"
#include "update/script_process.h"

#include <algorithm>
#include <cwctype>

namespace {

HMODULE library = nullptr;
std::wstring libraryFolder; // where the loaded python3.dll lies

std::wstring widen(const std::string& text, UINT codePage) {
    int length =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string toUtf8(const wchar_t* text, int size) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// One argument quoted so that the child's command-line parser gives it back whole: backslashes
// are doubled only where a quote follows them.
std::wstring quoted(const std::wstring& argument) {
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L'"';
}

// "C:\..." or "\\server\...": a folder that no working folder completes.
template <typename Char> bool isAbsolute(const std::basic_string<Char>& folder) {
    auto separator = [](Char c) { return c == '\\' || c == '/'; };
    auto driveLetter = [](Char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (folder.size() >= 2 && separator(folder[0]) && separator(folder[1]))
        return true;
    return folder.size() >= 3 && driveLetter(folder[0]) && folder[1] == ':' && separator(folder[2]);
}

// Loads python3.dll from the given folder and no other; the runtime it forwards to (python3X.dll)
// is then looked for beside it first.
bool loadPythonFrom(std::wstring folder) {
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    library =
        LoadLibraryExW((folder + L"\\python3.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library)
        libraryFolder = folder;
    return library != nullptr;
}

// The names of a registry key's subkeys, in the registry's order.
std::vector<std::wstring> subkeyNames(HKEY key) {
    std::vector<std::wstring> names;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        LONG result = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            return names;
        if (result == ERROR_SUCCESS)
            names.emplace_back(name, length);
    }
}

// A text value of a key's subkey (value null: its default value), with any variables in it
// expanded; empty when there is none.
std::wstring textValue(HKEY key, const std::wstring& subkey, const wchar_t* value) {
    DWORD size = 0;
    if (RegGetValueW(key, subkey.c_str(), value, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
        ERROR_SUCCESS)
        return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(key, subkey.c_str(), value, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
        ERROR_SUCCESS)
        return {};
    text.resize(wcslen(text.c_str()));
    return text;
}

// The minor version of "3.<minor>..." ("3.12", "3.11-32"); -1 for any other text.
int minorVersion(const std::wstring& text) {
    if (text.size() < 3 || text.compare(0, 2, L"3.") != 0 || !std::iswdigit(text[2]))
        return -1;
    return static_cast<int>(std::wcstol(text.c_str() + 2, nullptr, 10));
}

struct InstalledPython {
    int minor;
    std::wstring folder;
};

// The Python 3 installations registered under one root key, the way installers register them:
// Software\Python\<company>\<tag>, with the version in SysVersion (or else the tag) and the
// folder in InstallPath; newest first. The launcher's own entry is no runtime.
std::vector<InstalledPython> registeredPythons(HKEY root) {
    std::vector<InstalledPython> found;
    HKEY python = nullptr;
    if (RegOpenKeyExW(root, L"Software\\Python", 0, KEY_READ, &python) != ERROR_SUCCESS)
        return found;
    for (const std::wstring& company : subkeyNames(python)) {
        HKEY companyKey = nullptr;
        if (_wcsicmp(company.c_str(), L"PyLauncher") == 0 ||
            RegOpenKeyExW(python, company.c_str(), 0, KEY_READ, &companyKey) != ERROR_SUCCESS)
            continue;
        for (const std::wstring& tag : subkeyNames(companyKey)) {
            std::wstring version = textValue(companyKey, tag, L"SysVersion");
            int minor = minorVersion(version.empty() ? tag : version);
            std::wstring folder = textValue(companyKey, tag + L"\\InstallPath", nullptr);
            // A folder that is not absolute would be taken from the working folder.
            if (minor >= 0 && isAbsolute(folder))
                found.push_back({minor, folder});
        }
        RegCloseKey(companyKey);
    }
    RegCloseKey(python);
    std::stable_sort(
        found.begin(), found.end(),
        [](const InstalledPython& a, const InstalledPython& b) { return a.minor > b.minor; });
    return found;
}

} // namespace

bool openPythonLibrary() {
    if (library)
        return true;
    // No dialog for a library that cannot be loaded, nor for a runtime that crashes.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    std::wstring path = executablePath<wchar_t>();
    std::wstring::size_type separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return false;
    // A runtime beside the game comes first, and is the only one tried when it is there.
    std::wstring gameFolder = path.substr(0, separator);
    if (GetFileAttributesW((gameFolder + L"\\python3.dll").c_str()) != INVALID_FILE_ATTRIBUTES)
        return loadPythonFrom(gameFolder);
    // The user's own installations before the machine's; one built for another processor
    // does not load, and the next is tried.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        for (const InstalledPython& installed : registeredPythons(root))
            if (loadPythonFrom(installed.folder))
                return true;
    return false;
}

PythonEntry findPythonEntry(const char* name) {
    return reinterpret_cast<PythonEntry>(GetProcAddress(library, name));
}

PythonHome pythonHome() {
    // The program's name stays the game's own, which the runtime does not look for along PATH.
    return {libraryFolder, {}};
}

std::vector<std::string> processArguments() {
    int count = 0;
    LPWSTR* list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; list && i < count; ++i)
        arguments.push_back(toUtf8(list[i], static_cast<int>(wcslen(list[i]))));
    LocalFree(list);
    return arguments;
}

std::vector<std::string> processEnvironment() {
    std::vector<std::string> environment;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; entry && *entry; entry += wcslen(entry) + 1)
        environment.push_back(toUtf8(entry, static_cast<int>(wcslen(entry))));
    FreeEnvironmentStringsW(block);
    return environment;
}

namespace {

// The channel to a child: a named pipe both ways, byte by byte, of a name of this process's own,
// with room for one instance, made here (never one that someone else made first) and opened at
// once for the child's end, which alone can be inherited. Nobody else can then open either end.
bool makeChannel(HANDLE& gameEnd, HANDLE& childEnd) {
    static unsigned made = 0;
    std::wstring name = L"\\\\.\\pipe\\brinx-update-script-" +
                        std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++made);
    gameEnd = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT |
                                   PIPE_REJECT_REMOTE_CLIENTS,
                               1, 64, 64, 0, nullptr);
    if (gameEnd == INVALID_HANDLE_VALUE)
        return false;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    childEnd = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inherited, OPEN_EXISTING,
                           0, nullptr);
    if (childEnd == INVALID_HANDLE_VALUE) {
        CloseHandle(gameEnd);
        return false;
    }
    return true;
}

} // namespace

// The job the script's process runs in: it ends every process in it when its last handle
// closes, and the game holds that handle, never inherited, until the game's process ends, however
// it ends. Made once; null when the system makes none.
HANDLE scriptJob() {
    static HANDLE job = [] {
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (made && !SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                             sizeof limits)) {
            CloseHandle(made);
            made = nullptr;
        }
        return made;
    }();
    return job;
}

ChildProcess startThisProgram(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment,
                              const std::string& folder) {
    // In wide characters, so that any folder name survives.
    std::wstring program = executablePath<wchar_t>();
    HANDLE job = scriptJob();
    if (program.empty() || !isAbsolute(folder) || !job)
        return {};
    std::wstring commandLine = quoted(program);
    for (const std::string& argument : arguments)
        commandLine += L" " + quoted(widen(argument, CP_UTF8));
    std::wstring block;
    for (const std::string& entry : environment)
        block += widen(entry, CP_UTF8) + L'\0';
    block += L'\0';
    std::wstring workFolder = widen(folder, CP_ACP);

    // The channel, which the child inherits as its standard input, and that handle alone.
    HANDLE gameEnd = INVALID_HANDLE_VALUE, childEnd = INVALID_HANDLE_VALUE;
    if (!makeChannel(gameEnd, childEnd))
        return {};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributeBuffer(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    bool listed = InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                            &childEnd, sizeof childEnd, nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = childEnd;
    startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job, so that nothing of it runs untied to the game.
    bool started =
        listed && CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED |
                                     EXTENDED_STARTUPINFO_PRESENT,
                                 block.data(), workFolder.c_str(), &startup.StartupInfo, &process);
    if (listed)
        DeleteProcThreadAttributeList(attributes);
    CloseHandle(childEnd);
    if (!started) {
        CloseHandle(gameEnd);
        return {};
    }
    ChildProcess child{reinterpret_cast<std::intptr_t>(process.hProcess),
                       reinterpret_cast<std::intptr_t>(gameEnd)};
    bool tied = AssignProcessToJobObject(job, process.hProcess);
    if (tied)
        ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    if (!tied) {
        endChild(child);
        return {};
    }
    return child;
}

bool sendToChild(ChildProcess& child, char value) {
    DWORD written = 0;
    return child.channel != -1 &&
           WriteFile(reinterpret_cast<HANDLE>(child.channel), &value, 1, &written, nullptr) &&
           written == 1;
}

std::size_t receiveFromChild(ChildProcess& child, char* buffer, std::size_t size) {
    std::size_t received = 0;
    // Blocks until the bytes come or the child's end closes (the pipe then breaks): no time
    // limit, and nothing is looked at while the child runs.
    while (child.channel != -1 && received < size) {
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(child.channel), buffer + received,
                      static_cast<DWORD>(size - received), &got, nullptr) ||
            got == 0)
            break;
        received += got;
    }
    return received;
}

void leaveChild(ChildProcess& child) {
    // A process needs no collecting here: its handle is closed, and the job ends it with the game
    // should it still run then.
    if (child.channel != -1)
        CloseHandle(reinterpret_cast<HANDLE>(child.channel));
    if (child.id != 0)
        CloseHandle(reinterpret_cast<HANDLE>(child.id));
    child = {};
}

void endChild(ChildProcess& child) {
    if (child.id != 0) {
        HANDLE process = reinterpret_cast<HANDLE>(child.id);
        TerminateProcess(process, 1);
        WaitForSingleObject(process, INFINITE);
    }
    leaveChild(child);
}

bool tieToGame() {
    // The game made this process in its job, which ends it when the game's process ends, with
    // the channel, a pipe, as its standard input. (Asked of the job itself, Wine gives no limits.)
    BOOL inJob = FALSE;
    return IsProcessInJob(GetCurrentProcess(), nullptr, &inJob) && inJob &&
           GetFileType(GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_PIPE;
}

int receiveFromGame() {
    unsigned char value = 0;
    DWORD received = 0;
    HANDLE channel = GetStdHandle(STD_INPUT_HANDLE);
    if (channel == nullptr || channel == INVALID_HANDLE_VALUE ||
        !ReadFile(channel, &value, 1, &received, nullptr) || received != 1)
        return -1;
    return value;
}

bool sendToGame(const char* data, std::size_t size) {
    HANDLE channel = GetStdHandle(STD_INPUT_HANDLE);
    std::size_t sent = 0;
    while (channel != nullptr && channel != INVALID_HANDLE_VALUE && sent < size) {
        DWORD written = 0;
        if (!WriteFile(channel, data + sent, static_cast<DWORD>(size - sent), &written, nullptr) ||
            written == 0)
            return false;
        sent += written;
    }
    return sent == size;
}
