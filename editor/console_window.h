// The console window Tallyvex may have been given of its own: started by a double-click, the
// system opens a console for it that closes the moment it ends, before the operator has read
// whether the change was saved.
#pragma once

// When no other process shares the program's console, the console has a window of its own (not a
// terminal's that outlives the program) and both the program's input and output are that console,
// says so with one line ("Press Enter to close this window.") and waits for Enter. Started from a
// console, or with its input or output redirected, it does nothing at all.
void holdOwnConsoleWindow();
