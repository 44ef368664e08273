// What the update script's process needs from the system, one source per system:
// script_process_posix.cpp (dlopen, posix_spawn) and script_process_windows.cpp (LoadLibrary,
// CreateProcess). The calls into Python themselves are written once, in python_script.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Loads the Python runtime library, once: on Linux the versioned libpython3 shared library from
// the system's library path; on Windows python3.dll from the game's folder, or, when there is
// none there, from the folder of a Python 3 installed and registered for the user or the machine,
// the newest first. False when there is none. From here on the process shows no system error
// dialog.
bool openPythonLibrary();
// The address of an entry point of the opened library, or null when it has none.
using PythonEntry = void (*)();
PythonEntry findPythonEntry(const char* name);

// Where the opened runtime's own files are, in the form the runtime takes them: its home (the
// folder its standard library lies under) and the path of its own interpreter program, which the
// runtime would otherwise look for along PATH. Either is empty when it cannot be told, and the
// runtime is then left to find it.
struct PythonHome {
    std::wstring home;
    std::wstring program;
};
PythonHome pythonHome();

// This process's command-line arguments after the program name, and its environment as
// "NAME=value" entries; in UTF-8 on Windows, as they are on Linux.
std::vector<std::string> processArguments();
std::vector<std::string> processEnvironment();

// A child process, from its start until it has been waited for: the process id on Linux, the
// process handle on Windows; 0 for none. The game also holds one end of a channel to it, which
// the child reads as its standard input (-1 for none).
struct ChildProcess {
    std::intptr_t id = 0;
    std::intptr_t channel = -1;
};
// How a child process ended.
struct ProcessEnd {
    enum { Exited, Failed } how; // Failed: could not start, or ended by a crash
    int status;                  // the exit status when it Exited
};
// Starts this same program again with the given arguments and exactly the given environment,
// working in the given folder (as osExecutableFolder gives it), with no window and the channel
// as its standard input, and returns at once. A folder that is not absolute fails: it would be
// taken from the working folder. A child that could not start has id 0. The child never outlives
// this process: on Linux it ends with the thread that started it, so the game starts it from its
// main thread; on Windows it ends when the game's process does.
ChildProcess startThisProgram(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment,
                              const std::string& folder);
// Sends one byte, the value, to the child over the channel; false when the child no longer reads
// it. Never waits and never ends the game, also when the child has ended.
bool sendToChild(ChildProcess& child, char value);
// The byte the child sends back over the channel, waited for as long as the child runs; -1 when
// it ends without one. On Windows, where the channel goes one way, -1 at once: there the child's
// exit status alone carries what it has to say.
int receiveFromChild(ChildProcess& child);
// Leaves a child that has said what it had to say to end on its own: the game no longer waits
// for it, and its end is collected all the same.
void leaveChild(ChildProcess& child);
// Waits for the child to end, for as long as it runs, whatever the process's signal handling
// was when it started. A crash counts as Failed on every system.
ProcessEnd waitForChild(ChildProcess& child);
// Ends the child at once and waits for it to go.
void endChild(ChildProcess& child);

// In the child: ties this process's life to the game that started it, before anything else runs:
// from here on it ends when the game does, and it ends here at once when the game has already
// gone. Returns false when this process was not started by startThisProgram.
bool tieToGame();
// In the child: the next byte the game sends over the channel, waited for as long as the game
// runs; -1 when the game closed the channel or has ended.
int receiveFromGame();
// In the child: sends one byte back to the game, where the channel goes both ways (Linux).
void sendToGame(char value);
