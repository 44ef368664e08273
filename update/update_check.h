// The start-up update check: the one-time opt-in, the Python folder test, and the call into the
// update script through an embedded Python interpreter, which runs in a process of its own.
#pragma once

// Runs once at start-up; may end the process with exit status 1 on a fatal error.
void checkForUpdates();

// Starts the update script ahead of checkForUpdates, so that it runs while the window opens,
// when the settings and the Python folders already say that the check will run it with nothing
// to ask. It shows nothing, writes nothing and never waits; checkForUpdates shows the answer
// where it always does, or ends the run when the files have changed in between.
void startUpdateScriptEarly();

// The update script's own process is this same program started with a hidden argument. Entry
// points call this first: when this process is that one, it runs the script, sets the status to
// exit with and returns true; otherwise it returns false at once.
bool runUpdateScriptProcess(int& exitStatus);
