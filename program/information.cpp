// The help and version texts of the game; see information.h.
#include "program/information.h"

#include <cstring>

std::string informationText(const char* argument, const char* dataFolder) {
    if (std::strcmp(argument, "--version") == 0)
        return "brinx " BRINX_VERSION "\n";
    if (std::strcmp(argument, "--help") != 0)
        return "";
    return std::string("Usage: brinx [--data-folder]\n"
                       "Brinx, an arcade game: steer a growing crawler around a walled field.\n"
                       "\n"
                       "  --data-folder  keep the game's files in its own data folder,\n"
                       "                 ") +
           dataFolder +
           ",\n"
           "                 rather than in the folder it starts in\n"
           "  --help         print this help and end\n"
           "  --version      print the version and end\n"
           "\n"
           "The arrow keys steer, Escape shows the high scores; closing the window ends the\n"
           "game. The first start in a folder asks whether to check for updates.\n";
}
