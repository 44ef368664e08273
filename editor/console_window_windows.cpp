// The console window of Tallyvex's own on Windows; see console_window.h.
#include "editor/console_window.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// Whether the console is a terminal's that stays open when the program ends: one with no window,
// or Wine's bridge to a Unix terminal, a hidden window of Wine's console class.
bool terminalConsole() {
    HWND window = GetConsoleWindow();
    if (!window)
        return true;
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    return !IsWindowVisible(window) && std::strcmp(className, "WineConsoleClass") == 0;
}

} // namespace

void holdOwnConsoleWindow() {
    // A console started from another console program (cmd.exe, PowerShell) lists that program too.
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1 || terminalConsole())
        return;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode) || !GetConsoleMode(output, &mode))
        return;
    std::fputs("Press Enter to close this window.", stdout);
    std::fflush(stdout);
    // What was typed ahead while the session ran does not count: only a fresh Enter closes it.
    FlushConsoleInputBuffer(input);
    SetConsoleMode(input, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    char line[64];
    DWORD read = 0;
    while (ReadConsoleA(input, line, sizeof line, &read, nullptr) && read > 0 &&
           !std::memchr(line, '\n', read) && !std::memchr(line, '\r', read)) {
    }
}
