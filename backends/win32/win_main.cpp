// The Windows entry point of Brinx: the whole run is the shared frame loop. Started with
// --data-folder (as its Start-menu entry starts it) the game first moves into its own data
// folder, %LOCALAPPDATA%\Brinx; otherwise it works in the folder it was started in. Any other
// command line is ignored.
// Platform: Windows, WIN32 subsystem (no console).
#include <windows.h>

#include "backends/win32/data_folder.h"
#include "program/frame_loop.h"

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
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
