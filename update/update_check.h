// The start-up update check: the one-time opt-in, the Python folder test, and the call into the
// update script through an embedded Python interpreter.
#pragma once

// Runs once at start-up; may end the process with exit status 1 on a fatal error.
void checkForUpdates();
