// The game's entry and its one loop, written once for every backend: start-up in its fixed
// order, frames until the window closes or Quit is chosen, then shutdown.
#pragma once

extern bool quitRequested; // Quit was chosen: the loop ends at the end of this frame

// The whole run; returns the program's exit status. Each backend's entry point calls it.
int runGame();

// One frame's picture, then the step when one is due.
void renderFrame();
void stepIfDue();
// Stamps the step clock now. Returns 1 when the counter's frequency cannot be read and the
// system's monotonic clock was stamped in its place, 0 when the counter was stamped.
int resetStepTimer();
