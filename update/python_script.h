// The update check's call into the update script, as the game sees it: the script runs in a
// child process of the game's own executable, so that nothing Python does, not even a runtime
// that ends its process because it cannot start, reaches the game. The game hears only the
// answer; what the user is told is decided by update_check.cpp.
#pragma once

#include <string>

// What the update script said.
enum class ScriptAnswer {
    Missing,        // checkpy3 could not be imported, or no Python runtime could run it
    Tampered,       // it has no callable checkVersion
    NoUpdate,       // checkVersion answered anything but 1, raised, or took too long
    UpdateRequired, // checkVersion answered 1 (or true)
};

// Runs checkVersion("brinx", "1.0") of the checkpy3 module beside the game, in the given folder,
// in a child process with a clean environment, and waits a bounded time for its answer.
ScriptAnswer askUpdateScript(const std::string& gameFolder);
