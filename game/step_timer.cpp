// The step clock: the counter and its frequency through the operating-system interface, with the
// monotonic clock of the C++ library standing in where the frequency cannot be read.
#include "game/step_timer.h"

#include "game/game_state.h"
#include "os/os.h"

#include <chrono>

// The pace comes from the high-resolution counter. Where its frequency cannot be read, the
// system's monotonic clock stands in, so the crawler still steps every 64 ms.
ClockReading readStepClock() {
    int64_t frequency = 0;
    if (osCounterFrequency(frequency) && frequency > 0)
        return {osCounter(), static_cast<double>(frequency) / 1000.0, true};
    using Clock = std::chrono::steady_clock;
    constexpr double ticksPerSecond =
        static_cast<double>(Clock::period::den) / static_cast<double>(Clock::period::num);
    return {static_cast<int64_t>(Clock::now().time_since_epoch().count()), ticksPerSecond / 1000.0,
            false};
}

int resetStepTimer() {
    ClockReading reading = readStepClock();
    stepTimer.ticksPerMs = reading.ticksPerMs;
    stepTimer.lastStepTick = reading.tick;
    return reading.fromCounter ? 0 : 1;
}
