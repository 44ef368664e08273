// The game's command line and the texts it answers with, written once for every system: each
// system's entry point reads its arguments here and shows the text its own way, before any
// window or file is made.
#pragma once

#include <string>

// The exit status of a command line the game does not understand.
constexpr int usageErrorStatus = 2;

// How a system's entry point shows the texts a command line asks for, where whoever started the
// game sees them: the help or the version, giving the exit status (1 when it could not be shown
// whole), and a usage error.
struct TextShown {
    int (*information)(const std::string& text);
    void (*usageError)(const std::string& text);
};

// Answers a command line that asks for a text (--help, --version, an argument the game does not
// know): shows it and gives the exit status to end with. Returns false, with nothing shown, when
// the line asks to play; `inDataFolder` then tells whether in the game's own data folder.
// `dataFolder` says where that folder is on this system, for the help.
bool answerCommandLine(int argc, const char* const* argv, const char* dataFolder,
                       const TextShown& shown, int& status, bool& inDataFolder);
