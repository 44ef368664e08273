#!/usr/bin/env bash
# SIGTERM ends the game within a second at any point, leaving every file whole: behind the
# first start's question (the box's window goes too, and no settings file is left, so the next
# start asks again), behind the Python folder warning (the answer already given stays whole, and
# no marker is written), while the game waits for an update script that takes its time, and in
# the frame loop, where it closes the game as the close button does, with status 0.
# Usage: end_signal.sh <brinx executable> [seconds allowed, 1 unless given]
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
BRINX=$(realpath "$1")
ALLOWED=${2:-1}

# Sends SIGTERM and expects the game gone within the time allowed, with the given status.
end_with_sigterm() {
    kill -TERM "$GAME_PID"
    wait_for_exit "$ALLOWED" || fail "the game still runs $ALLOWED s after SIGTERM"
    [ "$GAME_STATUS" = "$1" ] || fail "the game ended with status $GAME_STATUS, not $1"
}

xsession_start

make_game_folder none
start_game "$BRINX"
wait_for_window "Check For Updates" >/dev/null || fail "no \"Check For Updates\" box"
end_with_sigterm 143
wait_until 2 eval '! find_window "Check For Updates" >/dev/null' ||
    fail "the question stayed on the screen after the game ended"
[ ! -e "$GAME_DIR/check_for_updates.txt" ] || fail "a settings file was left behind the question"
note "behind the question: ended by SIGTERM, the box gone, no settings file"

start_game "$BRINX"
answer_box "Check For Updates" Return
wait_for_window Warning >/dev/null || fail "no Python folder warning"
end_with_sigterm 143
[ "$(cat "$GAME_DIR/check_for_updates.txt")" = 1 ] || fail "the answer Yes was not kept whole"
[ ! -e "$GAME_DIR/dirCheckFile.txt" ] || fail "dirCheckFile.txt written behind the warning"
note "behind the folder warning: ended by SIGTERM, the answer kept whole, no marker"

rm -rf "$GAME_DIR"
make_game_folder 1
mkdir "$GAME_DIR/Lib" "$GAME_DIR/DLLs"
cp "$BRINX" "$GAME_DIR/brinx"
printf 'import time\ndef checkVersion(name, version):\n    time.sleep(60)\n    return 1\n' \
    >"$GAME_DIR/checkpy3.py"
start_game "$GAME_DIR/brinx"
wait_for_window Brinx >/dev/null || fail "no Brinx window"
wait_until 10 pgrep -P "$GAME_PID" >/dev/null || fail "no update script's process"
end_with_sigterm 143
note "while the update script runs: ended by SIGTERM"

rm -rf "$GAME_DIR"
open_field "$BRINX"
end_with_sigterm 0
note "in the frame loop: SIGTERM closes the game with status 0"
