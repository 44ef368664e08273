// The Linux entry point: the whole run is the shared frame loop.
#include "game/frame_loop.h"

int main() {
    return runGame();
}
