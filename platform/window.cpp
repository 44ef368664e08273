// The game window and its window procedure (placeholder until presentation lands).
#include "platform/window.h"

GameWindow gameWindow;

bool openGameWindow() { return true; }
void resizeView(int32_t, int32_t) {}
void setupGlState() {}
int64_t windowProc(void*, uint32_t, uint64_t, int64_t) { return 0; }
void closeGameWindow() {}
