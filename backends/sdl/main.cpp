// The Linux entry point: the whole run is the shared frame loop. Started with --data-folder (as
// the desktop entry starts it) the game first moves into its own data folder; otherwise it works
// in the folder it was started in. --help (-h) and --version print the texts every system shares
// and end at once, before any window or file; any other argument is ignored, named in one line on
// standard error, and the game starts. The heap is told first to keep the memory the renderer
// frees each frame.
#include "backends/sdl/data_folder.h"
#include "backends/sdl/heap.h"
#include "os/messages.h"
#include "os/os.h"
#include "os/standard_descriptors.h"
#include "program/frame_loop.h"
#include "program/information.h"
#include "update/update_check.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// Where --data-folder keeps the game's files, for the help.
const char* const dataFolderPlace = "$XDG_DATA_HOME/brinx (by default ~/.local/share/brinx)";

// Prints a text and gives the exit status: 1 when it could not be written whole.
int printInformation(const std::string& text) {
    bool written = std::fputs(text.c_str(), stdout) >= 0;
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

// Prints the note of ignored arguments on standard error.
void printIgnored(const std::string& text) {
    std::fputs(text.c_str(), stderr);
}

// A SIGCHLD that whatever started the game ignores (some launchers and shells do) would throw
// away the end of every child the game waits for, a message box's process as much as the update
// script's: a box's Yes would read as No. The game has no use for it, so it goes back to its
// default before anything can start a child.
void takeChildSignalBack() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGCHLD, &standard, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    takeChildSignalBack();
    keepFreedHeapMemory(); // opens nothing
    // Before any file is opened, so that none of them takes the number of standard error.
    if (!openStandardDescriptors())
        return 1;
    // Started by the update check to run its script: that, and nothing of the game; its hidden
    // argument is not the player's command line.
    int scriptStatus = 0;
    if (runUpdateScriptProcess(scriptStatus))
        return scriptStatus;
    int status = 0;
    bool inDataFolder = false;
    if (answerCommandLine(argc, argv, dataFolderPlace, {printInformation, printIgnored}, status,
                          inDataFolder))
        return status;
    if (inDataFolder) {
        std::string error;
        if (!enterDataFolder(error)) {
            std::string text = "A fatal error has occurred. " + error + " Program will now close.";
            osMessageBox(text.c_str(), "Fatal Error", msg::mbOk | msg::mbIconWarning);
            return 1;
        }
    }
    return runGame();
}
