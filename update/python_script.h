// The update check's call into the update script, as the game sees it: the script runs in a
// child process of the game's own executable, so that nothing Python does, not even a runtime
// that ends its process because it cannot start, reaches the game. The game hears only the
// answer; what the user is told is decided by update_check.cpp.
#pragma once

#include "update/script_process.h"

#include <string>

// What the update script said.
enum class ScriptAnswer {
    Missing,        // checkpy3 could not be imported, or no Python runtime could run it: its
                    // process ended without an answer
    Tampered,       // it has no callable checkVersion
    NoUpdate,       // checkVersion answered anything but 1, or raised
    UpdateRequired, // checkVersion answered 1 (or true)
};

// One run of the update script, from its start until its answer has been taken.
struct ScriptRun {
    bool started = false; // startUpdateScript was called for it
    ChildProcess process; // none when the process could not be started
};

// Starts the process that runs checkVersion("brinx", "1.0") of the checkpy3 module beside the
// game, in the given folder, with a clean environment, and returns at once. The process starts
// the Python runtime and then waits: no code of the script runs before awaitUpdateScript.
ScriptRun startUpdateScript(const std::string& gameFolder);
// Lets the script run and waits for its answer, for as long as the script takes.
ScriptAnswer awaitUpdateScript(ScriptRun& run);
// Ends a run whose answer is no longer wanted; its script has not run.
void abandonUpdateScript(ScriptRun& run);
// Both at once: the script's answer, waited for as long as the script takes.
ScriptAnswer askUpdateScript(const std::string& gameFolder);
