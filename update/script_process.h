// What the update script's process needs from the system, one source per system:
// script_process_posix.cpp (dlopen, posix_spawn) and script_process_windows.cpp (LoadLibrary,
// CreateProcess). The calls into Python themselves are written once, in python_script.cpp. Both
// systems keep each promise below the same way: what the child tells the game comes over one
// channel and nothing else, so a child that ends before it has said all it had to say has said
// nothing, whatever its exit status; the game waits for the child without a time limit and
// without polling, and stops when the child's process ends, whatever a process it started holds;
// the child never outlives the game, and a process it starts is the script's own; and nothing the
// child does ends the game.
#pragma once

#include <cstddef>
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

// A child process, from its start until the game lets it go: the process id on Linux, the
// process handle on Windows; 0 for none. Between the game and the child runs one channel, a
// two-way byte stream: the game holds one end (-1 for none), and the child holds the other where
// the script's code has no stream of its own, and passes it to no process it starts. The child's
// standard input is the null device (reading it ends at once); of the game's other files it holds
// at most its standard output and error. On Linux the channel is a socket pair, made by the game
// before the child starts, whose end the child finds at descriptor 3 and closes on every program
// it runs. On Windows it is a named pipe of one instance, of a random name that only the game's
// user may open, which the child opens by the name the game gives it in its environment; the game
// takes it only from the child it started (the client's process id), as `connected` then says.
// Whatever the child has to tell the game goes over it; the child's exit status is never read.
struct ChildProcess {
    std::intptr_t id = 0;
    std::intptr_t channel = -1;
    bool connected = false;
};
// Starts this same program again with the given arguments and exactly the given environment,
// working in the given folder (as osExecutableFolder gives it), with no window, and returns at
// once. A folder that is not absolute fails: it would be taken from the working folder. A child
// that could not start has id 0. The child never outlives this process: on Linux it ends with the
// thread that started it, so the game starts it from its main thread; on Windows it runs in a job
// that ends it when the game's process ends. A process that the child starts is not tied so: the
// game never ends it.
ChildProcess startThisProgram(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment,
                              const std::string& folder);
// Sends one byte, the value, to the child; false when the child no longer reads it. Never waits
// and never ends the game, also when the child has ended.
bool sendToChild(ChildProcess& child, char value);
// Reads what the child sends into the buffer until it holds `size` bytes, waiting for as long as
// the child's process runs and keeps its end open, with no time limit and without looking in
// between; what a process the child started still holds does not keep it waiting. Returns how
// many bytes came: fewer than asked when the child ended, or closed its end, first. (On a Linux
// kernel older than 5.3, which has no pidfd to wait on, the channel's end alone stops the wait.)
std::size_t receiveFromChild(ChildProcess& child, char* buffer, std::size_t size);
// Lets a child go that has nothing more to tell: the game closes its end of the channel and goes
// on at once while the child ends on its own, still tied to the game. No finished child is left
// uncollected while the game runs, and no failure to collect it ends the game. On Windows a
// process needs no collecting: its handle is closed. On Linux a thread made for it waits for its
// end; where no thread can be made (a process limit reached while the script ran), the call
// waits for the end itself, which after the child's answer is only its interpreter closing. The
// game does not simply wait every time, since closing the interpreter waits for any thread the
// script left running; the child is not made an orphan (a second fork) to spare the collecting,
// since it would then no longer end with the game; and the frame loop is not made to look for
// its end.
void leaveChild(ChildProcess& child);
// Ends the child at once and waits for it to go.
void endChild(ChildProcess& child);

// In the child: ties this process's life to the game that started it, before anything else runs:
// from here on it ends when the game does, and it ends here at once when the game has already
// gone. Takes up the channel, which no program this process starts gets. Returns false when this
// process was not started by startThisProgram: on Linux its descriptor 3 is no channel made by
// its parent; on Windows it runs in no job, or the channel it is named cannot be opened.
bool tieToGame();
// In the child: the next byte the game sends, waited for as long as the game runs; -1 when the
// game closed the channel or has ended.
int receiveFromGame();
// In the child: sends the bytes to the game, all of them; false when they could not all go (the
// game closed the channel, or the script closed the channel's descriptor).
bool sendToGame(const char* data, std::size_t size);
