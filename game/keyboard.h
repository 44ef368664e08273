// Keyboard input: the key flags the window procedure records, the turn queue that feeds the
// crawler one turn per step, the user name being typed, and the once-a-frame key handling.
#pragma once

#include <cstdint>

struct KeyboardState {
    uint8_t keys[256] = {}; // 1 while the key with that virtual-key code is down
    bool escapeLatch = false;
    bool upLatch = false;
    bool downLatch = false;
    bool rightLatch = false;
    bool leftLatch = false;
};

constexpr int turnSlots = 3;

struct TurnQueue {
    int32_t pendingTurns[turnSlots] = {-1, -1, -1}; // this frame's presses, waiting to move on
    int32_t queuedTurns[turnSlots] = {-1, -1, -1};  // offered to the crawler, one per step
};

constexpr int32_t nameMaxLength = 11;

struct NameEntry {
    char text[20] = {}; // always zero-terminated: every byte behind the typed characters is 0
    int32_t length = 0;
    bool active = false; // typing edits the name; set when the game-over panel is first drawn
};

extern KeyboardState keyboardState;
extern TurnQueue turnQueue;
extern NameEntry nameEntry;

// Turns this frame's key flags into actions; runs after the frame has been presented.
void handleFrameKeys();
