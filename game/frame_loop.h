// The game's entry and its one loop, written once for every backend: start-up in its fixed
// order, frames until the window closes or Quit is chosen, then shutdown.
#pragma once

// The whole run; returns the program's exit status. Each backend's entry point calls it.
int runGame();

// One frame's picture, then the step when one is due.
void renderFrame();
void stepIfDue();
