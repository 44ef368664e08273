// The game's command line and the texts it answers with, written once for every system: each
// system's entry point reads its arguments here and shows the text its own way, before any
// window or file is made.
#pragma once

#include <string>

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

// The exit status of a command line the game does not understand.
constexpr int usageErrorStatus = 2;

// Reads the arguments after the program's name. Any argument the game does not know makes the
// whole line a usage error, whatever else it holds; otherwise --help wins over --version, and
// both over --data-folder.
CommandLine readCommandLine(int argc, const char* const* argv);

// The help, ending in a line end. `dataFolder` says where --data-folder keeps the game's files on
// this system.
std::string helpText(const char* dataFolder);

// The version line, ending in a line end.
std::string versionText();

// The usage error for an argument the game does not know: what was wrong, the usage and where to
// read more, ending in a line end.
std::string usageErrorText(const std::string& argument);
