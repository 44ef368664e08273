// The update script's process on Windows: python3.dll (the stable-ABI runtime) loaded with
// LoadLibrary from the game's folder, or else from the folder of an installed Python 3 as the
// registry lists it, and this program started again with CreateProcess, hidden, in a job that
// ends it with the game, its standard input the null device and its channel a named pipe both
// ways that it opens itself by a name the game gives it. Arguments and environment entries cross
// script_process.h in UTF-8; the game's folder comes in the ANSI code page, as the OS interface
// gives it.
// Platform: Windows (cross-built with mingw-w64). Links kernel32, advapi32, bcrypt and shell32.
#include <windows.h>

#include <bcrypt.h>
#include <shellapi.h>

#include "os/executable_path.h"
#include "update/script_process.h"

#include <algorithm>
#include <cwctype>
#include <memory>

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

// The variable of the child's environment that names its channel; one of that name in the game's
// own environment is not passed on.
const wchar_t channelVariable[] = L"BRINX_UPDATE_CHANNEL";

// The child's end of the channel, which it opens in tieToGame; never inherited.
HANDLE gameChannel = INVALID_HANDLE_VALUE;

// A name of 128 random bits from the system's generator, so that no other process can know it
// before the child is told; empty when the generator fails.
std::wstring randomPipeName() {
    unsigned char bits[16];
    if (!BCRYPT_SUCCESS(
            BCryptGenRandom(nullptr, bits, sizeof bits, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return {};
    std::wstring name = L"\\\\.\\pipe\\brinx-update-";
    const wchar_t digits[] = L"0123456789abcdef";
    for (unsigned char bit : bits) {
        name += digits[bit >> 4];
        name += digits[bit & 15];
    }
    return name;
}

// An access list that admits the user this process runs as, and nobody else, to all of an
// object: built into `buffer`, which must outlive the descriptor. False when it cannot be made.
bool userOnlyDescriptor(SECURITY_DESCRIPTOR& descriptor, std::vector<unsigned char>& buffer) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    if (!known)
        return false;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    buffer.assign(aclSize + GetLengthSid(sid), 0);
    auto* acl = reinterpret_cast<ACL*>(buffer.data());
    PSID owner = buffer.data() + aclSize;
    return CopySid(GetLengthSid(sid), owner, sid) && InitializeAcl(acl, aclSize, ACL_REVISION) &&
           AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, owner) &&
           InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorOwner(&descriptor, owner, FALSE) &&
           SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
}

// The game's end of the channel to a child: a named pipe both ways, byte by byte, of a name
// nobody can guess, that only this user may open, made here (never one that someone else made
// first), with room for one instance, not inherited, for the child to open by that name. Its
// waits are overlapped, so that the game can wait on the child's process as well.
HANDLE makeChannel(std::wstring& name) {
    name = randomPipeName();
    SECURITY_DESCRIPTOR descriptor;
    std::vector<unsigned char> buffer;
    if (name.empty() || !userOnlyDescriptor(descriptor, buffer))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES security{sizeof security, &descriptor, FALSE};
    return CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 64, 64, 0,
        &security);
}

// The null device, for the child's standard input: reading it ends at once.
HANDLE openNullDevice() {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       OPEN_EXISTING, 0, nullptr);
}

// Whether an environment entry, "NAME=value", sets the channel's variable. Windows matches
// variable names without regard to case, so a parent's "brinx_update_channel" is replaced too.
bool isChannelVariable(const std::string& entry) {
    std::wstring name = widen(entry.substr(0, entry.find('=')), CP_UTF8);
    return CompareStringOrdinal(name.c_str(), -1, channelVariable, -1, TRUE) == CSTR_EQUAL;
}

} // namespace

// The job the script's process runs in: it ends every process in it when its last handle
// closes, and the game holds that handle, never inherited, until the game's process ends, however
// it ends. Made once; null when the system makes none.
HANDLE scriptJob() {
    static HANDLE job = [] {
        HANDLE made = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        // A process that the script starts is not in the job: it is the script's own, and does
        // not end with the game.
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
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
    std::wstring channelName;
    HANDLE gameEnd = makeChannel(channelName);
    if (gameEnd == INVALID_HANDLE_VALUE)
        return {};
    std::wstring block;
    for (const std::string& entry : environment)
        if (!isChannelVariable(entry))
            block += widen(entry, CP_UTF8) + L'\0';
    block += std::wstring(channelVariable) + L"=" + channelName + L'\0';
    block += L'\0';
    std::wstring workFolder = widen(folder, CP_ACP);

    // The null device is the child's standard input, and the only handle it inherits.
    HANDLE nullDevice = openNullDevice();
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributeBuffer(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    bool listed = nullDevice != INVALID_HANDLE_VALUE &&
                  InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                  UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                            &nullDevice, sizeof nullDevice, nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = nullDevice;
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
    if (nullDevice != INVALID_HANDLE_VALUE)
        CloseHandle(nullDevice);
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

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Event = std::unique_ptr<void, HandleCloser>;

// Starts an overlapped operation on the game's end of the channel (connecting, reading or
// writing, as `start` does it with the OVERLAPPED it is given) and waits until it is over or the
// child's process has ended, whichever comes first; an operation still waiting then is cancelled.
// Returns the operation's error, ERROR_SUCCESS when it succeeded, with the bytes it moved in
// `moved`; `ended` is set when the process's end stopped the wait.
template <typename Start>
DWORD overlapped(HANDLE channel, HANDLE process, Start start, DWORD& moved, bool& ended) {
    moved = 0;
    OVERLAPPED operation{};
    Event event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event)
        return GetLastError();
    operation.hEvent = event.get();
    if (!start(&operation)) {
        DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING)
            return error;
        // The operation comes first: when both are over, what it moved is taken.
        HANDLE waits[] = {event.get(), process};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
            ended = true;
            CancelIoEx(channel, &operation);
        }
    }
    return GetOverlappedResult(channel, &operation, &moved, TRUE) ? ERROR_SUCCESS : GetLastError();
}

// Waits until the child has opened its end of the channel, or its process has ended. True when
// the process connected is the child itself; anyone else is cut off, and the channel is closed.
bool acceptChild(ChildProcess& child) {
    auto channel = reinterpret_cast<HANDLE>(child.channel);
    auto process = reinterpret_cast<HANDLE>(child.id);
    if (child.connected)
        return true;
    if (child.channel == -1 || child.id == 0)
        return false;
    DWORD moved = 0;
    bool ended = false;
    DWORD error = overlapped(
        channel, process,
        [&](OVERLAPPED* operation) { return ConnectNamedPipe(channel, operation) != FALSE; }, moved,
        ended);
    // Connected before the call, and perhaps gone again since, which leaves what it sent.
    bool connected =
        error == ERROR_SUCCESS || error == ERROR_PIPE_CONNECTED || error == ERROR_NO_DATA;
    ULONG client = 0;
    child.connected = connected && GetNamedPipeClientProcessId(channel, &client) &&
                      client == GetProcessId(process);
    if (child.connected)
        return true;
    if (connected)
        DisconnectNamedPipe(channel);
    CloseHandle(channel);
    child.channel = -1;
    return false;
}

} // namespace

bool sendToChild(ChildProcess& child, char value) {
    if (!acceptChild(child))
        return false;
    auto channel = reinterpret_cast<HANDLE>(child.channel);
    DWORD written = 0;
    bool ended = false;
    DWORD error = overlapped(
        channel, reinterpret_cast<HANDLE>(child.id),
        [&](OVERLAPPED* operation) {
            return WriteFile(channel, &value, 1, nullptr, operation) != FALSE;
        },
        written, ended);
    return error == ERROR_SUCCESS && written == 1;
}

std::size_t receiveFromChild(ChildProcess& child, char* buffer, std::size_t size) {
    if (!acceptChild(child))
        return 0;
    auto channel = reinterpret_cast<HANDLE>(child.channel);
    auto process = reinterpret_cast<HANDLE>(child.id);
    // Waits until the bytes come, the child's end closes (the pipe then breaks) or the child's
    // process ends: no time limit, and nothing is looked at while the child runs. What the child
    // sent before it ended is still taken.
    std::size_t received = 0;
    bool ended = false;
    while (received < size) {
        DWORD available = 0;
        if (ended &&
            (!PeekNamedPipe(channel, nullptr, 0, nullptr, &available, nullptr) || available == 0))
            break;
        bool endedBefore = ended;
        DWORD got = 0;
        overlapped(
            channel, process,
            [&](OVERLAPPED* operation) {
                return ReadFile(channel, buffer + received, static_cast<DWORD>(size - received),
                                nullptr, operation) != FALSE;
            },
            got, ended);
        received += got;
        // Nothing came: the pipe broke, or the process's end has just stopped the wait, and what
        // it left in the pipe is taken next.
        if (got == 0 && (endedBefore || !ended))
            break;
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
    // The game made this process in its job, which ends it when the game's process ends, and
    // named the channel it made for it. (Asked of the job itself, Wine gives no limits.) The end
    // opened here is inherited by nobody.
    BOOL inJob = FALSE;
    wchar_t name[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(channelVariable, name, MAX_PATH);
    if (!IsProcessInJob(GetCurrentProcess(), nullptr, &inJob) || !inJob || length == 0 ||
        length >= MAX_PATH)
        return false;
    gameChannel = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    return gameChannel != INVALID_HANDLE_VALUE;
}

int receiveFromGame() {
    unsigned char value = 0;
    DWORD received = 0;
    if (gameChannel == INVALID_HANDLE_VALUE ||
        !ReadFile(gameChannel, &value, 1, &received, nullptr) || received != 1)
        return -1;
    return value;
}

bool sendToGame(const char* data, std::size_t size) {
    std::size_t sent = 0;
    while (gameChannel != INVALID_HANDLE_VALUE && sent < size) {
        DWORD written = 0;
        if (!WriteFile(gameChannel, data + sent, static_cast<DWORD>(size - sent), &written,
                       nullptr) ||
            written == 0)
            return false;
        sent += written;
    }
    return sent == size;
}
