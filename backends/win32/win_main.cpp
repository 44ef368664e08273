// The Windows entry point of Brinx: the whole run is the shared frame loop. Started with
// --data-folder (as its Start-menu entry starts it) the game first moves into its own data
// folder, %LOCALAPPDATA%\Brinx; otherwise it works in the folder it was started in. --help and
// --version show the texts every system shares and end at once, before any window or file; any
// other command line is ignored.
// Platform: Windows, WIN32 subsystem (no console).
#include <windows.h>

#include "backends/win32/data_folder.h"
#include "program/frame_loop.h"
#include "program/information.h"

#include <cstdlib>
#include <string>

namespace {

// Whether a standard handle leads somewhere: a file, a pipe or a console.
bool usable(HANDLE handle) {
    return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Shows the help or the version where whoever asked sees it. A program of the WIN32 subsystem
// gets no console of its own: the text goes to standard output when that was redirected to a
// file or pipe, else to the console of the program that started the game (cmd.exe, PowerShell),
// and started from Explorer or a shortcut, with neither, it is shown in a box. Gives the exit
// status: 1 when the text could not be written whole.
int showInformation(const std::string& text) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!usable(output) && AttachConsole(ATTACH_PARENT_PROCESS))
        output =
            CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (!usable(output)) {
        MessageBoxA(nullptr, text.c_str(), "Brinx", MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // Windows' own line ends, as a console and Notepad show them.
    std::string lines;
    for (char c : text)
        lines += c == '\n' ? "\r\n" : std::string(1, c);
    DWORD written = 0;
    bool whole =
        WriteFile(output, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr) &&
        written == lines.size();
    return whole ? 0 : 1;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::string information = __argc > 1 ? informationText(__argv[1], "%LOCALAPPDATA%\\Brinx") : "";
    if (!information.empty())
        return showInformation(information);
    if (dataFolderAsked()) {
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
