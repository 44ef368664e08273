// The Windows entry point of Brinx: the whole run is the shared frame loop.
// Platform: Windows, WIN32 subsystem (no console).
#include <windows.h>

#include "program/frame_loop.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return runGame();
}
