// The game's command line and the texts it answers with, written once for every system: each
// system's entry point reads its arguments here and shows the text its own way, before any
// window or file is made.
#pragma once

#include <string>

// How a system's entry point shows what a command line calls for, where whoever started the game
// sees it: the help or the version, giving the exit status (1 when it could not be shown whole),
// and the note that names the arguments the game ignored; `ignored` is null on a system that
// shows no such note.
struct TextShown {
    int (*information)(const std::string& text);
    void (*ignored)(const std::string& text);
};

// Reads the command line. The game knows --help (-h), --version and --data-folder; any other
// argument (a file a launcher passes, or one dropped on the program) is ignored, and named in one
// note line. A line that asks for a text (--help, --version) shows it and gives the exit status
// to end with, returning true. Returns false when the line asks to play; `inDataFolder` then
// tells whether in the game's own data folder. `dataFolder` says where that folder is on this
// system, for the help.
bool answerCommandLine(int argc, const char* const* argv, const char* dataFolder,
                       const TextShown& shown, int& status, bool& inDataFolder);
