// Runs a Windows program and writes its exit code, as Windows gives it to a parent, into a file.
// Under Wine a program's Linux status is not always that code: once a program's last Windows
// thread has ended, the Wine server kills its Linux process if it is still there a second later,
// as the game's may be on a busy machine while the GL driver's own threads end. The test reads the
// file instead of that status.
// Usage: exit_code.exe <file> <program's Windows path> [argument...]   (arguments without spaces
// or quotes)
// Platform: Windows (cross-built with mingw-w64).
#include <windows.h>

#include <cstdio>
#include <string>

int main(int count, char** arguments) {
    if (count < 3)
        return 2;
    std::string line = std::string("\"") + arguments[2] + "\"";
    for (int at = 3; at < count; ++at)
        line += std::string(" ") + arguments[at];
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return 3;
    CloseHandle(process.hThread);
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.hProcess, &code))
        return 4;
    CloseHandle(process.hProcess);
    FILE* file = std::fopen(arguments[1], "w");
    if (file == nullptr)
        return 5;
    std::fprintf(file, "%lu\n", code);
    return std::fclose(file) == 0 ? 0 : 5;
}
