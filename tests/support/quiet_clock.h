// Waits whose allowance counts quiet-machine seconds, by the rule tests/support/waits.sh states
// for the shell: a QuietClock counts the time that passes, each stretch divided by the machine's
// factor as it is when the stretch is counted, so a wait stretches while the machine is busy and
// a quiet machine still ends a hung one quickly.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

// How many times as long the programs under test take as the plain build's: the number in
// BRINX_TEST_SLOWNESS, set for every test of the sanitizer build (cmake/test_limits.cmake), else 1.
inline int testSlowness() {
    const char* value = std::getenv("BRINX_TEST_SLOWNESS");
    int slowness = value ? std::atoi(value) : 1;
    return slowness >= 1 && slowness <= 99 ? slowness : 1;
}

// How many times slower than a quiet machine of four or more cores this one runs now: 1 at the
// least, 20 at the most, times testSlowness().
inline double machineFactor() {
    cpu_set_t usable;
    CPU_ZERO(&usable);
    int cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
    long allCores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    // "3.47 2.10 1.00 5/300 1234": the last minute's load, and the tasks that can run now
    // (this one among them).
    double load = 0;
    int file = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
        char text[128] = {};
        ssize_t got = read(file, text, sizeof text - 1);
        close(file);
        if (got > 0) {
            char* end = text + got;
            char* at = text;
            load = std::strtod(at, &at);
            // From the space after the first field to the one before the fourth.
            for (int field = 0; field < 2 && at != end; ++field)
                at = std::find(at + 1, end, ' ');
            if (at != end)
                load = std::max(load, std::strtod(at, nullptr) - 1);
        }
    }
    double coresFactor = cores < 4 ? 4.0 / std::max(cores, 1) : 1.0;
    return std::min(20.0, coresFactor * (1 + load / static_cast<double>(allCores))) *
           testSlowness();
}

class QuietClock {
  public:
    // The quiet-machine seconds passed since the clock was made, counted up to now.
    double seconds() {
        auto now = std::chrono::steady_clock::now();
        spent_ += std::chrono::duration<double>(now - last_).count() / machineFactor();
        last_ = now;
        return spent_;
    }

  private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    double spent_ = 0;
};
