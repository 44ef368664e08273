#!/usr/bin/env bash
# scripts/deps.sh waits while another program holds a package manager's lock, saying so, and goes
# on once it is free; a lock held past the time allowed ends the wait with a message. The locks
# here are files of the test's own, held with fcntl as dpkg and apt hold theirs.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/waits.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/deps.sh"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brinx-locks.XXXXXX")
HOLDER=""
trap '[ -n "$HOLDER" ] && kill "$HOLDER" 2>/dev/null; rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Holds a lock on the file until the file "$WORK/release" appears; returns once it is held.
hold_lock() {
    rm -f "$WORK/held" "$WORK/release"
    python3 - "$1" "$WORK" <<'PY' &
import fcntl, os, sys, time
lock = open(sys.argv[1], "w")
fcntl.lockf(lock, fcntl.LOCK_EX)
open(os.path.join(sys.argv[2], "held"), "w").close()
while not os.path.exists(os.path.join(sys.argv[2], "release")):
    time.sleep(0.05)
PY
    HOLDER=$!
    wait_until 10 test -e "$WORK/held" || fail "the lock holder did not start"
}

package_locks=("$WORK/missing" "$WORK/lock-frontend" "$WORK/lists-lock")
touch "$WORK/lock-frontend" "$WORK/lists-lock"

wait_for_package_manager >"$WORK/free.out" || fail "a free package manager was waited for"
[ ! -s "$WORK/free.out" ] || fail "a free package manager was remarked on: $(cat "$WORK/free.out")"
echo "ok: no wait and no word while the locks are free"

hold_lock "$WORK/lists-lock"
wait_for_package_manager >"$WORK/busy.out" &
waiter=$!
until grep -q "waiting up to" "$WORK/busy.out"; do
    kill -0 "$waiter" 2>/dev/null || fail "the wait ended while the lock was held"
    sleep 0.1
done
kill -0 "$waiter" 2>/dev/null || fail "the wait ended while the lock was held"
touch "$WORK/release"
wait "$waiter" || fail "the wait failed after the lock was released: $(cat "$WORK/busy.out")"
grep -q "free; going on" "$WORK/busy.out" || fail "no word that the wait ended"
wait "$HOLDER"
echo "ok: a held lock is waited for, with a line that says so, until it is released"

hold_lock "$WORK/lock-frontend"
package_lock_seconds=2
wait_for_package_manager >"$WORK/late.out" 2>"$WORK/late.err" &&
    fail "a lock held for ever was not given up on"
grep -q "still busy" "$WORK/late.err" || fail "no message on giving up: $(cat "$WORK/late.err")"
echo "ok: a lock held past the time allowed ends the wait with a message"
