// Bounds for calls that could wait for ever on a file (a pipe's open waits for the other end),
// in quiet-machine seconds (tests/support/quiet_clock.h). While a TimeLimit exists, a call still
// blocked once its seconds are spent is interrupted by SIGALRM, whose handler asks for no restart,
// and expired() tells the test that this happened. endProcessAfter ends the whole process
// instead, for a child that must end by itself.
#pragma once

#include "tests/support/quiet_clock.h"

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>

class TimeLimit {
  public:
    explicit TimeLimit(unsigned seconds) : owner_(pthread_self()) {
        expired_ = 0;
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &previous_);
        watcher_ = std::thread([this, seconds] { watch(seconds); });
    }
    ~TimeLimit() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        watcher_.join();
        sigaction(SIGALRM, &previous_, nullptr);
    }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

    bool expired() const { return expired_ != 0; }

  private:
    // Once the seconds are spent, the owner is signalled every tenth of a second: a signal that
    // came just before it began to wait would not have woken it.
    void watch(unsigned seconds) {
        QuietClock clock;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            if (expired_ != 0 || clock.seconds() >= seconds) {
                expired_ = 1;
                pthread_kill(owner_, SIGALRM);
            }
            changed_.wait_for(lock, std::chrono::milliseconds(100));
        }
    }

    static inline volatile std::sig_atomic_t expired_ = 0;
    pthread_t owner_;
    struct sigaction previous_ {};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread watcher_;
};

// Ends this process with SIGALRM once the quiet-machine seconds are spent.
inline void endProcessAfter(unsigned seconds) {
    std::signal(SIGALRM, SIG_DFL);
    std::thread([seconds] {
        QuietClock clock;
        while (clock.seconds() < seconds)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::raise(SIGALRM);
    }).detach();
}
