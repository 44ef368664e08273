// The update script's process on Windows: python3.dll (the stable-ABI runtime) loaded from the
// game's folder with LoadLibrary, and this program started again with CreateProcess, hidden.
// Arguments and environment entries cross script_process.h in UTF-8; the game's folder comes in
// the ANSI code page, as the OS interface gives it.
// Platform: Windows (cross-built with mingw-w64). Links kernel32 and shell32.
#include <windows.h>

#include <shellapi.h>

#include "os/executable_path.h"
#include "update/script_process.h"

#include <cctype>

namespace {

HMODULE library = nullptr;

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
bool isAbsolute(const std::string& folder) {
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (folder.size() >= 2 && separator(folder[0]) && separator(folder[1]))
        return true;
    return folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(folder[0])) &&
           folder[1] == ':' && separator(folder[2]);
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
    path = path.substr(0, separator) + L"\\python3.dll";
    // The runtime python3.dll forwards to (python3X.dll) is then looked for beside it first.
    library = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return library != nullptr;
}

PythonEntry findPythonEntry(const char* name) {
    return reinterpret_cast<PythonEntry>(GetProcAddress(library, name));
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

ProcessEnd runThisProgram(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment, const std::string& folder,
                          int timeLimitMs) {
    // In wide characters, so that any folder name survives.
    std::wstring program = executablePath<wchar_t>();
    if (program.empty() || !isAbsolute(folder))
        return {ProcessEnd::Failed, 0};
    std::wstring commandLine = quoted(program);
    for (const std::string& argument : arguments)
        commandLine += L" " + quoted(widen(argument, CP_UTF8));
    std::wstring block;
    for (const std::string& entry : environment)
        block += widen(entry, CP_UTF8) + L'\0';
    block += L'\0';
    std::wstring workFolder = widen(folder, CP_ACP);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, block.data(),
                        workFolder.c_str(), &startup, &process))
        return {ProcessEnd::Failed, 0};
    CloseHandle(process.hThread);

    ProcessEnd end{ProcessEnd::Failed, 0};
    DWORD waited = WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeLimitMs));
    DWORD code = 0;
    if (waited == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        end = {ProcessEnd::TimedOut, 0};
    } else if (waited == WAIT_OBJECT_0 && GetExitCodeProcess(process.hProcess, &code)) {
        // A crash leaves an exception code here, which no answer of the script equals.
        end = {ProcessEnd::Exited, static_cast<int>(code)};
    }
    CloseHandle(process.hProcess);
    return end;
}
