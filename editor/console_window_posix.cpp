// The console window of Tallyvex's own elsewhere than on Windows: a terminal window belongs to
// whoever opened it and stays open when Tallyvex ends, so there is nothing to hold.
#include "editor/console_window.h"

void holdOwnConsoleWindow() {}
