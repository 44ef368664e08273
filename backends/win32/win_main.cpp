// The Windows entry point of Brinx: the whole run is the shared frame loop. Started with
// --data-folder (as its Start-menu entry starts it) the game first moves into its own data
// folder, %LOCALAPPDATA%\Brinx; otherwise it works in the folder it was started in. --help (-h)
// and --version show the texts every system shares and end at once, before any window or file;
// any other argument (a file dropped on the program, say) is ignored without a word: a note in a
// box would stand between the player and the game.
// Platform: Windows, WIN32 subsystem (no console).
#include <windows.h>

#include "backends/win32/data_folder.h"
#include "program/frame_loop.h"
#include "program/information.h"
#include "update/update_check.h"

#include <cstdlib>
#include <string>

namespace {

// Whether a standard handle leads somewhere: a file, a pipe or a console.
bool usable(HANDLE handle) {
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Shows a text where whoever started the game sees it. A program of the WIN32 subsystem gets no
// console of its own: the text goes to the given standard handle when that was redirected to a
// file or pipe, else to the console of the program that started the game (cmd.exe, PowerShell),
// and started from Explorer or a shortcut, with neither, it is shown in a box "Brinx" with the
// given icon. Returns whether the text was shown whole.
bool showText(const std::string& text, DWORD standardHandle, UINT icon) {
    HANDLE output = GetStdHandle(standardHandle);
    if (!usable(output) && AttachConsole(ATTACH_PARENT_PROCESS))
        output =
            CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (!usable(output)) {
        MessageBoxA(nullptr, text.c_str(), "Brinx", MB_OK | icon);
        return true;
    }
    // Windows' own line ends, as a console and Notepad show them.
    std::string lines;
    for (char c : text)
        lines += c == '\n' ? "\r\n" : std::string(1, c);
    DWORD written = 0;
    return WriteFile(output, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr) &&
           written == lines.size();
}

// The help or the version on standard output; the exit status is 1 when it could not be shown
// whole.
int showInformation(const std::string& text) {
    return showText(text, STD_OUTPUT_HANDLE, MB_ICONINFORMATION) ? 0 : 1;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Started by the update check to run its script: that, and nothing of the game; its hidden
    // argument is not the player's command line.
    int scriptStatus = 0;
    if (runUpdateScriptProcess(scriptStatus))
        return scriptStatus;
    int status = 0;
    bool inDataFolder = false;
    if (answerCommandLine(__argc, __argv, "%LOCALAPPDATA%\\Brinx", {showInformation, nullptr},
                          status, inDataFolder))
        return status;
    if (inDataFolder) {
        std::wstring error;
        if (!enterDataFolder(error)) {
            std::wstring text =
                L"A fatal error has occurred. " + error + L". Program will now close.";
            MessageBoxW(nullptr, text.c_str(), L"Fatal Error", MB_OK | MB_ICONWARNING);
            return 1;
        }
    }
    return runGame();
}
