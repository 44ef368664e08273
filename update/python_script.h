// The update check's calls into Python: start an interpreter isolated from the environment with
// the game's folder first on its module search path, ask the update script, stop the
// interpreter. What the user is told is decided by update_check.cpp, the same on every platform.
// python_script_cpython.cpp links the CPython embedding library (Linux);
// python_script_windows.cpp loads the Python runtime DLL that lies beside the game (Windows).
#pragma once

// What the update script said.
enum class ScriptAnswer {
    Missing,        // checkpy3 could not be imported
    Tampered,       // it has no callable checkVersion
    NoUpdate,       // checkVersion answered anything but 1, or raised
    UpdateRequired, // checkVersion answered 1 (or true)
};

// Starts the interpreter. False when it could not be started or the game's folder could not be
// put on its search path; whatever was started is still stopped by stopInterpreter.
bool startInterpreter();
// Imports checkpy3 and calls checkVersion("brinx", "1.0"), releasing everything it obtained.
ScriptAnswer askUpdateScript();
// Finalises the interpreter if it runs.
void stopInterpreter();
