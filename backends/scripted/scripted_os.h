// The scripted backend: the operating system as a test drives it. The counter is what the test
// sets, messages are what it queues, message boxes answer what it scripts and are recorded, and
// the window exists only on paper unless a test installs a real (offscreen) GL context.
#pragma once

#include "backends/portable/portable_os.h"
#include "os/os.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace scripted {

struct MessageBox {
    std::string text;
    std::string title;
    unsigned style;
    bool pointerHidden = false; // the pointer had been hidden when the box came up
};

struct Script {
    int64_t frequency = 1'000'000; // ticks per second
    bool frequencyFails = false;
    int64_t counter = 0;
    std::deque<int> answers;            // the answers of the next message boxes, in order
    std::vector<MessageBox> boxes;      // every box shown, in order
    std::vector<OsMessage> passedOn;    // what the window procedure left to the system, in order
    std::string executableFolder = "."; // what osExecutableFolder answers
    int cursorHides = 0;
    int framesPresented = 0;
    int windowsOpened = 0;
    int windowsClosed = 0;
    bool windowFails = false; // osOpenWindow reports failure
    // Runs at every present, with the number of frames presented so far: a test queues the next
    // frame's keys or moves the clock here.
    std::function<void(int)> onPresent;
    // Pixel tests install a real GL context and real glyphs here.
    std::function<bool(GameWindow&, int, int)> openContext;
    std::function<void(GameWindow&)> closeContext;
    std::function<void(const char*, int, int, unsigned)> makeGlyphLists;
};

// The one script every osXxx call of this backend reads and records into.
extern Script script;

// Back to a fresh script: nothing queued, nothing recorded, counter at 0.
void reset();

// Messages go into the queue of portable_os.h, which osPeekMessage takes from.
using ::queueMessage;
void queueKeyDown(int virtualKey);
void queueKeyUp(int virtualKey);
// Moves the counter forward by the given milliseconds.
void advanceMs(double milliseconds);

} // namespace scripted
