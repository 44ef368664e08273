// The game's entry and frame loop (placeholder until the rules land).
#include "game/frame_loop.h"

bool quitRequested = false;

int runGame() {
    return 0;
}
void renderFrame() {}
void stepIfDue() {}
int resetStepTimer() {
    return 0;
}
