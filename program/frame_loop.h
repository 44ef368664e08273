// The game's entry and its one loop, written once for every backend: start-up in its fixed
// order, frames until the window closes or Quit is chosen, then shutdown.
#pragma once

#include "os/os.h"

// The whole run; returns the program's exit status. Each backend's entry point calls it.
int runGame();

// The two halves of one pass of the loop, which the tests drive as runGame does.
// Takes every waiting message through the window procedure. False when the quit message was
// taken: it is left in `message` and the run ends.
bool takeWaitingMessages(OsMessage& message);
// One frame, unless the window is minimised: the picture and the step, present, the keys. False
// when Quit was chosen in it and the run ends.
bool runOneFrame();

// Puts every program-wide record back at the value it holds when the program starts, the way a
// test starts each case; a new record gets its line here. The window and the font must be closed
// and deleted first: their handles are cleared, not released.
void resetProgramRecords();

// One frame's picture, then the step when one is due.
void renderFrame();
void stepIfDue();
