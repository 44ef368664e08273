# Waits whose allowance counts quiet-machine seconds: the time a quiet machine of four or more
# cores would need. While a wait runs, the machine's load is read again at every step, and the
# time that passes counts only in proportion to the share of the machine the test gets now, so a
# wait stretches while the machine is busy and a quiet machine still fails a hung test quickly.
# Source it from a bash script:
#
#   wait_until SECONDS CMD...   polls CMD until it succeeds; fails once SECONDS are spent
#   within SECONDS CMD...       runs CMD (as `timeout` does); ends it, and the processes it
#                               started, once SECONDS are spent and then returns 124, else CMD's
#                               status. CMD may be a shell function.
#
# The rule, also kept by tests/support/quiet_clock.h and tests/support/quiet_clock.py: the
# machine runs slower by a factor max(1, 4 / cores this process may use) times (1 + load / all
# cores), where the load is the larger of the last minute's load average and the tasks that can
# run right now (the one reading excluded), and the factor is at most 20; all of it times
# BRINX_TEST_SLOWNESS (1 unless set), the times as long the programs under test take as the plain
# build's (cmake/test_limits.cmake).

QUIET_CORES=$(nproc 2>/dev/null) || QUIET_CORES=1
QUIET_ALL_CORES=$(getconf _NPROCESSORS_ONLN 2>/dev/null) || QUIET_ALL_CORES=$QUIET_CORES
QUIET_SLOWNESS=${BRINX_TEST_SLOWNESS:-1}
[[ $QUIET_SLOWNESS =~ ^[1-9][0-9]?$ ]] || QUIET_SLOWNESS=1

# The factor now, in hundredths, into QUIET_FACTOR.
read_quiet_factor() {
    local average running _ load
    read -r average _ _ running _ </proc/loadavg 2>/dev/null || average=0.00 running=1/1
    # "3.47" is 347 hundredths; the tasks that can run are "5/300" less this reading.
    load=$((10#${average%.*} * 100 + 10#${average#*.}))
    running=$(((${running%/*} - 1) * 100))
    [ "$running" -gt "$load" ] && load=$running
    local cores_factor=$((QUIET_CORES < 4 ? 400 / QUIET_CORES : 100))
    QUIET_FACTOR=$((cores_factor * (100 * QUIET_ALL_CORES + load) / (100 * QUIET_ALL_CORES)))
    [ "$QUIET_FACTOR" -gt 2000 ] && QUIET_FACTOR=2000
    QUIET_FACTOR=$((QUIET_FACTOR * QUIET_SLOWNESS))
    return 0
}

wait_until() {
    local allowed=$(($1 * 1000000)) spent=0 now last=${EPOCHREALTIME/[.,]/}
    shift
    until "$@"; do
        read_quiet_factor
        now=${EPOCHREALTIME/[.,]/}
        spent=$((spent + (now - last) * 100 / QUIET_FACTOR))
        last=$now
        [ "$spent" -ge "$allowed" ] && return 1
        sleep 0.1
    done
}

within() {
    local seconds=$1 pid watcher status
    shift
    # A command in the background reads /dev/null unless given its input again.
    "$@" <&0 &
    pid=$!
    # The watcher ends the command once its allowance is spent, and says so by its status.
    (
        wait_until "$seconds" eval "! kill -0 $pid 2>/dev/null" && exit 0
        trap '' TERM
        pkill -TERM -P "$pid" 2>/dev/null
        kill -TERM "$pid" 2>/dev/null
        wait_until 10 eval "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null
        exit 124
    ) </dev/null >/dev/null 2>&1 &
    watcher=$!
    wait "$pid"
    status=$?
    kill "$watcher" 2>/dev/null
    wait "$watcher"
    [ $? = 124 ] && return 124
    return "$status"
}
