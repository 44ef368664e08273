// The game's command line, and its help, version and usage-error texts; see information.h.
#include "program/information.h"

#include <cstring>

namespace {

const char* const usageLines = "Usage: brinx [--data-folder]\n"
                               "       brinx --help | --version\n";

} // namespace

CommandLine readCommandLine(int argc, const char* const* argv) {
    bool help = false, version = false, dataFolder = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
            help = true;
        else if (std::strcmp(argument, "--version") == 0)
            version = true;
        else if (std::strcmp(argument, "--data-folder") == 0)
            dataFolder = true;
        else
            return {CommandLineRequest::usageError, argument};
    }
    if (help)
        return {CommandLineRequest::help, ""};
    if (version)
        return {CommandLineRequest::version, ""};
    return {dataFolder ? CommandLineRequest::playInDataFolder : CommandLineRequest::play, ""};
}

std::string helpText(const char* dataFolder) {
    return std::string(usageLines) +
           "Brinx, an arcade game: steer a growing crawler around a walled field.\n"
           "\n"
           "  --data-folder  keep the game's files in its own data folder,\n"
           "                 " +
           dataFolder +
           ",\n"
           "                 rather than in the folder it starts in\n"
           "  -h, --help     print this help and end\n"
           "  --version      print the version and end\n"
           "\n"
           "The arrow keys steer, Escape shows the high scores; closing the window ends the\n"
           "game. The first start in a folder asks whether to check for updates. Any other\n"
           "argument is refused with the usage and exit status 2.\n";
}

std::string versionText() {
    return "brinx " BRINX_VERSION "\n";
}

std::string usageErrorText(const std::string& argument) {
    std::string what =
        !argument.empty() && argument[0] == '-' ? "unknown option" : "unexpected argument";
    return "brinx: " + what + " '" + argument + "'\n" + usageLines +
           "Try 'brinx --help' for more information.\n";
}
