#!/usr/bin/env bash
# SIGTERM while the marker dirCheckFile.txt is written ends the game only once the write is over:
# the player's Yes to the Python folder warning is kept, nothing is left beside the marker, and
# the signal ends the game (status 143) right after. A preloaded stand-in for fsync
# (pause_flush) holds the marker's write in the middle until the signal has been sent.
# Usage: marker_end_signal_e2e.sh <brinx executable> <pause_flush library>
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
BRINX=$(realpath "$1")
PAUSE=$(realpath "$2")

xsession_start
make_game_folder 1
start_game env LD_PRELOAD="$PAUSE" BRINX_PAUSE_FLUSH=dirCheckFile.txt "$BRINX"
answer_box Warning Return
wait_until 20 test -e "$GAME_DIR/pause-flush.waiting" || fail "the marker's write never began"
kill -TERM "$GAME_PID"
touch "$GAME_DIR/pause-flush.go"
wait_for_exit 20 || fail "the game did not end after SIGTERM"
[ "$GAME_STATUS" = 143 ] || fail "the game ended with status $GAME_STATUS, not 143"
[ -e "$GAME_DIR/dirCheckFile.txt" ] || fail "the player's Yes was lost: no dirCheckFile.txt"
[ -z "$(find "$GAME_DIR" -name 'dirCheckFile.txt.*')" ] ||
    fail "left beside the marker: $(find "$GAME_DIR" -name 'dirCheckFile.txt.*' -printf '%f ')"
note "SIGTERM during the marker's write: the write finished, then status 143"
