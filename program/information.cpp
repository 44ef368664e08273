// The game's command line, and its help, version and ignored-argument texts; see information.h.
#include "program/information.h"

#include <cstring>
#include <vector>

namespace {

// What the command line asks for.
enum class CommandLineRequest {
    play,             // nothing the game knows: play in the folder the game starts in
    playInDataFolder, // --data-folder: play in the game's own data folder
    help,             // --help or -h: show the help and end
    version,          // --version: show the version and end
};

struct CommandLine {
    CommandLineRequest request = CommandLineRequest::play;
    std::vector<std::string> ignored; // the arguments the game does not know, in their order
};

const char* const usageLines = "Usage: brinx [--data-folder]\n"
                               "       brinx --help | --version\n";

// Reads the arguments after the program's name. --help wins over --version, and both over
// --data-folder; every other argument is set aside, wherever it stands.
CommandLine readCommandLine(int argc, const char* const* argv) {
    CommandLine commandLine;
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
            commandLine.ignored.push_back(argument);
    }
    if (help)
        commandLine.request = CommandLineRequest::help;
    else if (version)
        commandLine.request = CommandLineRequest::version;
    else if (dataFolder)
        commandLine.request = CommandLineRequest::playInDataFolder;
    return commandLine;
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
           "argument, such as a file passed by a launcher, is ignored.\n";
}

// The version line, ending in a line end.
std::string versionText() {
    return "brinx " BRINX_VERSION "\n";
}

// The one line that names the ignored arguments, each in quotes, ending in a line end.
std::string ignoredText(const std::vector<std::string>& ignored) {
    std::string text =
        ignored.size() == 1 ? "brinx: argument ignored:" : "brinx: arguments ignored:";
    for (const std::string& argument : ignored)
        text += " '" + argument + "'";
    return text + "\n";
}

} // namespace

bool answerCommandLine(int argc, const char* const* argv, const char* dataFolder,
                       const TextShown& shown, int& status, bool& inDataFolder) {
    CommandLine commandLine = readCommandLine(argc, argv);
    if (!commandLine.ignored.empty() && shown.ignored)
        shown.ignored(ignoredText(commandLine.ignored));
    inDataFolder = commandLine.request == CommandLineRequest::playInDataFolder;
    switch (commandLine.request) {
    case CommandLineRequest::help:
        status = shown.information(helpText(dataFolder));
        return true;
    case CommandLineRequest::version:
        status = shown.information(versionText());
        return true;
    case CommandLineRequest::play:
    case CommandLineRequest::playInDataFolder:
        break;
    }
    return false;
}
