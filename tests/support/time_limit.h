// A bound for calls that could wait for ever on a file (a pipe's open waits for the other end):
// while a TimeLimit exists, a call still blocked after the given seconds is interrupted by an
// alarm whose handler asks for no restart, and expired() tells the test that this happened. The
// seconds are scaled by the machine's factor, as every deadline of the tests is.
#pragma once

#include "tests/support/time_scale.h"

#include <csignal>
#include <unistd.h>

class TimeLimit {
  public:
    explicit TimeLimit(unsigned seconds) {
        expired_ = 0;
        struct sigaction action {};
        action.sa_handler = [](int) { expired_ = 1; };
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &previous_);
        alarm(scaledSeconds(seconds));
    }
    ~TimeLimit() {
        alarm(0);
        sigaction(SIGALRM, &previous_, nullptr);
    }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

    bool expired() const { return expired_ != 0; }

  private:
    static inline volatile std::sig_atomic_t expired_ = 0;
    struct sigaction previous_ {};
};
