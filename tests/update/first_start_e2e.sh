#!/usr/bin/env bash
# The first start in a folder, in the real window: the "Check For Updates" question answered from
# the keyboard is remembered in check_for_updates.txt as "1" or "0" with no line end, and the game
# starts after it. Answered Yes in a folder without Lib and DLLs, the Python folder warning comes
# next; answered No, it skips the check for this start and leaves no dirCheckFile.txt. Started by a
# launcher that ignores SIGCHLD, Yes to both is Yes all the same. Started with standard error
# closed, it asks the same, with /dev/null as its standard error.
# Usage: first_start_e2e.sh <brinx executable>
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
BRINX=$(realpath "$1")

# A first start: no settings file, so the game opens its window and asks.
first_start() {
    rm -rf "$E2E_DIR/game"
    make_game_folder none
    start_game "$BRINX"
    answer_box "Check For Updates" "$1"
}

# The frame loop runs only once the start-up questions are answered: the grey head at (400, 300)
# shows that the game has started.
expect_game_started() {
    WIN=$(wait_for_window Brinx) || fail "no Brinx window"
    wait_until 20 head_is_grey || fail "the game did not start: no grey head at (400, 300)"
    game_running || fail "the game ended"
}

remembered() {
    [ "$(cat "$GAME_DIR/check_for_updates.txt" 2>/dev/null)" = "$1" ] &&
        [ "$(stat -c %s "$GAME_DIR/check_for_updates.txt")" = 1 ]
}

xsession_start

# No: remembered, and the game starts with nothing more asked.
first_start Escape
expect_game_started
remembered 0 || fail "check_for_updates.txt does not hold exactly \"0\""
! find_window Warning >/dev/null || fail "a warning after the question was answered No"
note "No: \"0\" remembered and the game started"
stop_game

# Yes: the Python folders are missing here, so the warning comes next; No to it starts the game.
first_start Return
answer_box Warning Escape
expect_game_started
remembered 1 || fail "check_for_updates.txt does not hold exactly \"1\""
[ ! -e "$GAME_DIR/dirCheckFile.txt" ] || fail "dirCheckFile.txt written after the warning's No"
note "Yes: \"1\" remembered, the folder warning answered No, and the game started"
stop_game

# Started with SIGCHLD ignored: the boxes' processes still report the buttons pressed.
rm -rf "$E2E_DIR/game"
make_game_folder none
start_game "${IGNORING_SIGCHLD[@]}" "$BRINX"
answer_box "Check For Updates" Return
answer_box Warning Return
expect_game_started
remembered 1 || fail "SIGCHLD ignored: check_for_updates.txt does not hold exactly \"1\""
[ -e "$GAME_DIR/dirCheckFile.txt" ] || fail "SIGCHLD ignored: no dirCheckFile.txt after Yes"
note "SIGCHLD ignored: Yes to both boxes remembered \"1\" and made dirCheckFile.txt"
stop_game

# Started with standard error closed: the game opens it on /dev/null before any file, so the
# settings file it holds open while it asks never takes its number, and holds only the answer.
rm -rf "$E2E_DIR/game"
make_game_folder none
(cd "$GAME_DIR" && exec "$BRINX" </dev/null >"$GAME_DIR/stdout.log" 2>&-) &
GAME_PID=$!
wait_for_window "Check For Updates" >/dev/null || fail "no \"Check For Updates\" box"
[ "$(readlink "/proc/$GAME_PID/fd/2")" = /dev/null ] ||
    fail "standard error, closed at start, is $(readlink "/proc/$GAME_PID/fd/2") during the question"
answer_box "Check For Updates" Escape
expect_game_started
remembered 0 || fail "check_for_updates.txt does not hold exactly \"0\""
note "started with standard error closed: it is /dev/null, and the settings file holds only \"0\""
stop_game

# A file-size limit of 0 while the question is up: the answer cannot be written, so the "Fatal
# Error" box for the settings file comes and the game ends with status 1, leaving no settings file
# (an empty one would turn the check off for good without asking again) and nothing beside it. The
# game's output goes through pipes, so that what it (or a sanitizer at exit) writes there is not
# held to the limit.
first_start_under_no_file_size() {
    rm -rf "$E2E_DIR/game"
    make_game_folder none
    (cd "$GAME_DIR" && exec "$BRINX" </dev/null > >(cat >"$GAME_DIR/stdout.log") \
        2> >(cat >"$GAME_DIR/stderr.log")) &
    GAME_PID=$!
    wait_for_window "Check For Updates" >/dev/null || fail "no \"Check For Updates\" box"
    prlimit --pid "$GAME_PID" --fsize=0 || fail "prlimit failed"
    answer_box "Check For Updates" "$1"
    answer_box "Fatal Error" Return
    wait_for_exit 20 || fail "the game did not end after the \"Fatal Error\" box"
    [ "$GAME_STATUS" = 1 ] || fail "the game ended with status $GAME_STATUS, not 1"
    [ -z "$(find "$GAME_DIR" -name 'check_for_updates.txt*')" ] ||
        fail "left behind: $(find "$GAME_DIR" -name 'check_for_updates.txt*' -printf '%f (%s bytes) ')"
    note "answer $1 under a file-size limit of 0: \"Fatal Error\", status 1, no settings file left"
}
first_start_under_no_file_size Return
