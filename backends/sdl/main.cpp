// The Linux entry point: the whole run is the shared frame loop. Started with --data-folder (as
// the desktop entry starts it) the game first moves into its own data folder; otherwise it works
// in the folder it was started in. Any other argument is ignored, as the Windows game ignores
// its command line. The heap is told first to keep the memory the renderer frees each frame.
#include "backends/sdl/data_folder.h"
#include "backends/sdl/heap.h"
#include "os/messages.h"
#include "os/os.h"
#include "os/standard_descriptors.h"
#include "program/frame_loop.h"

#include <cstring>
#include <string>

int main(int argc, char** argv) {
    keepFreedHeapMemory(); // opens nothing
    // Before any file is opened, so that none of them takes the number of standard error.
    if (!openStandardDescriptors())
        return 1;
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
