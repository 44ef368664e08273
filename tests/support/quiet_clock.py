"""Waits whose allowance counts quiet-machine seconds, by the rule tests/support/waits.sh states
for the shell: a QuietClock counts the time that passes, each stretch divided by the machine's
factor as it is when the stretch is counted (a tenth of a second at most apart, while it runs), so
a wait stretches while the machine is busy and a quiet machine still ends a hung one quickly."""

import os
import threading
import time


def slowness():
    """How many times as long the programs under test take as the plain build's: the number in
    BRINX_TEST_SLOWNESS, set for every test of the sanitizer build (cmake/test_limits.cmake), else
    1."""
    value = os.environ.get("BRINX_TEST_SLOWNESS", "")
    return int(value) if value.isdigit() and 1 <= int(value) <= 99 else 1


def machine_factor():
    """How many times slower than a quiet machine of four or more cores this one runs now: 1 at
    the least, 20 at the most, times slowness()."""
    cores = len(os.sched_getaffinity(0))
    all_cores = os.cpu_count() or cores
    load = 0.0
    try:
        with open("/proc/loadavg") as loadavg:
            fields = loadavg.read().split()
        # The last minute's load, and the tasks that can run now (this one among them).
        load = max(float(fields[0]), float(fields[3].split("/")[0]) - 1)
    except (OSError, IndexError, ValueError):
        pass
    cores_factor = 4 / cores if cores < 4 else 1
    return min(20.0, cores_factor * (1 + load / all_cores)) * slowness()


class QuietClock:
    """Counts quiet-machine seconds from when it is made until stop()."""

    def __init__(self):
        self._spent = 0.0
        self._last = time.monotonic()
        self._lock = threading.Lock()
        self._stopped = threading.Event()
        self._counter = threading.Thread(target=self._count_on, daemon=True)
        self._counter.start()

    def _count(self):
        with self._lock:
            now = time.monotonic()
            self._spent += (now - self._last) / machine_factor()
            self._last = now
            return self._spent

    def _count_on(self):
        while not self._stopped.wait(0.1):
            self._count()

    def seconds(self):
        """The quiet-machine seconds passed so far."""
        return self._count()

    def stop(self):
        """Stops counting; returns the quiet-machine seconds passed."""
        self._stopped.set()
        self._counter.join()
        return self._count()
