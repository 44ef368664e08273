// The game's command line, and its help, version and usage-error texts; see information.h.
#include "program/information.h"

#include <cstring>

namespace {

// What the command line asks for.
enum class CommandLineRequest {
    play,             // no argument: play in the folder the game starts in
    playInDataFolder, // --data-folder: play in the game's own data folder
    help,             // --help or -h: show the help and end
    version,          // --version: show the version and end
    usageError,       // an argument the game does not know: show the usage error and end
};

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::play;
    std::string unknownArgument; // the first argument not understood, for usageError
};

const char* const usageLines = "Usage: brinx [--data-folder]\n"
                               "       brinx --help | --version\n";

// Reads the arguments after the program's name. Any argument the game does not know makes the
// whole line a usage error, whatever else it holds; otherwise --help wins over --version, and
// both over --data-folder.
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

// The help, ending in a line end. `dataFolder` says where --data-folder keeps the game's files on
// this system.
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

// The version line, ending in a line end.
std::string versionText() {
    return "brinx " BRINX_VERSION "\n";
}

// The usage error for an argument the game does not know: what was wrong, the usage and where to
// read more, ending in a line end.
std::string usageErrorText(const std::string& argument) {
    std::string what =
        !argument.empty() && argument[0] == '-' ? "unknown option" : "unexpected argument";
    return "brinx: " + what + " '" + argument + "'\n" + usageLines +
           "Try 'brinx --help' for more information.\n";
}

} // namespace

bool answerCommandLine(int argc, const char* const* argv, const char* dataFolder,
                       const TextShown& shown, int& status, bool& inDataFolder) {
    CommandLine commandLine = readCommandLine(argc, argv);
    inDataFolder = commandLine.request == CommandLineRequest::playInDataFolder;
    switch (commandLine.request) {
    case CommandLineRequest::help:
        status = shown.information(helpText(dataFolder));
        return true;
    case CommandLineRequest::version:
        status = shown.information(versionText());
        return true;
    case CommandLineRequest::usageError:
        shown.usageError(usageErrorText(commandLine.unknownArgument));
        status = usageErrorStatus;
        return true;
    case CommandLineRequest::play:
    case CommandLineRequest::playInDataFolder:
        break;
    }
    return false;
}
