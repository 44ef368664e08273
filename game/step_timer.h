// The step clock that paces the crawler: one reading of the high-resolution counter, or of the
// system's monotonic clock where the counter's frequency cannot be read, and the stamp of the
// last step in StepTimer (game_state.h).
#pragma once

#include <cstdint>

struct ClockReading {
    int64_t tick;
    double ticksPerMs;
    bool fromCounter;
};

ClockReading readStepClock();
// Stamps the step clock now. Returns 1 when the counter's frequency cannot be read and the
// system's monotonic clock was stamped in its place, 0 when the counter was stamped.
int resetStepTimer();
