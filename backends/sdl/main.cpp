// The Linux entry point: the whole run is the shared frame loop. Started with --data-folder (as
// the desktop entry starts it) the game first moves into its own data folder; otherwise it works
// in the folder it was started in. --help and --version print and end at once, before any window
// or file; any other argument is ignored, as the Windows game ignores its command line. The heap
// is told first to keep the memory the renderer frees each frame.
#include "backends/sdl/data_folder.h"
#include "backends/sdl/heap.h"
#include "os/messages.h"
#include "os/os.h"
#include "os/standard_descriptors.h"
#include "program/frame_loop.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const helpText =
    "Usage: brinx [--data-folder]\n"
    "Brinx, an arcade game: steer a growing crawler around a walled field.\n"
    "\n"
    "  --data-folder  keep the game's files in $XDG_DATA_HOME/brinx (by default\n"
    "                 ~/.local/share/brinx) rather than in the folder it starts in\n"
    "  --help         print this help and end\n"
    "  --version      print the version and end\n"
    "\n"
    "The arrow keys steer, Escape shows the high scores; closing the window ends the\n"
    "game. The first start in a folder asks whether to check for updates. See brinx(6).\n";

const char* const versionText = "brinx " BRINX_VERSION "\n";

// Prints a text and gives the exit status: 1 when it could not be written whole.
int printInformation(const char* text) {
    bool written = std::fputs(text, stdout) >= 0;
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    keepFreedHeapMemory(); // opens nothing
    // Before any file is opened, so that none of them takes the number of standard error.
    if (!openStandardDescriptors())
        return 1;
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0)
        return printInformation(helpText);
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0)
        return printInformation(versionText);
    if (argc > 1 && std::strcmp(argv[1], dataFolderOption) == 0) {
        std::string error;
        if (!enterDataFolder(error)) {
            std::string text = "A fatal error has occurred. " + error + " Program will now close.";
            osMessageBox(text.c_str(), "Fatal Error", msg::mbOk | msg::mbIconWarning);
            return 1;
        }
    }
    return runGame();
}
