// What the update script's process needs from the system, one source per system:
// script_process_posix.cpp (dlopen, posix_spawn) and script_process_windows.cpp (LoadLibrary,
// CreateProcess). The calls into Python themselves are written once, in python_script.cpp.
#pragma once

#include <string>
#include <vector>

// Loads the Python runtime library, once: on Linux the versioned libpython3 shared library from
// the system's library path, on Windows python3.dll from the game's folder. False when there is
// none. From here on the process shows no system error dialog.
bool openPythonLibrary();
// The address of an entry point of the opened library, or null when it has none.
using PythonEntry = void (*)();
PythonEntry findPythonEntry(const char* name);

// This process's command-line arguments after the program name, and its environment as
// "NAME=value" entries; in UTF-8 on Windows, as they are on Linux.
std::vector<std::string> processArguments();
std::vector<std::string> processEnvironment();

// How a child process ended.
struct ProcessEnd {
    enum { Exited, TimedOut, Failed } how; // Failed: could not start, or ended by a crash
    int status;                            // the exit status when it Exited
};
// Starts this same program again with the given arguments and exactly the given environment,
// working in the given folder (as osExecutableFolder gives it), with no window and no standard
// input, and waits for it for at most timeLimitMs; a child still running then is ended. A folder
// that is not absolute fails: it would be taken from the working folder.
ProcessEnd runThisProgram(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment, const std::string& folder,
                          int timeLimitMs);
