#!/usr/bin/env bash
# brinx.exe --help (or -h) and --version under Wine, on a private Xvfb: with standard output a
# pipe they print what the Linux program prints (with the data folder Windows uses) and end with
# status 0; started from cmd.exe they print into its console; started with no console and no
# standard output, as Explorer starts a program, the same text is shown in a box "Brinx". The game
# itself never starts for them: no window of its own, and no file in the folder it runs in. Any
# other argument is ignored without a word, as the Linux program ignores it (which names it on
# standard error): beside --help or --version they answer as alone; otherwise the game starts,
# also for a file dropped on the program as Explorer starts it.
# Usage: information_options.sh <wine> <brinx.exe> <Linux brinx> <folder of the Windows test
#                               programs> <Wine prefix to copy>
set -uo pipefail
WINE=$1
BRINX_EXE=$(realpath "$2")
BRINX=$3
PROGRAMS=$(realpath "$4")
BASE_PREFIX=$5
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
source "$(dirname "${BASH_SOURCE[0]}")/fresh_prefix.sh"
wine_session_start "$BASE_PREFIX"
make_game_folder none
LIMIT=60

# What the Linux program prints, with the data folder as Windows names it.
expected() {
    "$BRINX" "$1" | sed 's|\$XDG_DATA_HOME/brinx (by default ~/.local/share/brinx)|%LOCALAPPDATA%\\Brinx|'
}
no_game_files() {
    [ -z "$(ls -A "$GAME_DIR")" ] || fail "brinx.exe $1 left files: $(ls -A "$GAME_DIR")"
}

for option in --help -h --version; do
    output=$(cd "$GAME_DIR" && within "$LIMIT" "$WINE" "$BRINX_EXE" "$option" </dev/null 2>/dev/null)
    status=$?
    [ "$status" = 0 ] || fail "brinx.exe $option into a pipe ended with status $status"
    [ "$(tr -d '\r' <<<"$output")" = "$(expected "$option")" ] ||
        fail "brinx.exe $option printed: $(diff <(expected "$option") <(tr -d '\r' <<<"$output"))"
    no_game_files "$option"
done
[ "$(find_window Brinx)" = "" ] || fail "a window \"Brinx\" is open"
note "--help, -h and --version into a pipe: the Linux program's texts, status 0, no window or file"

# Ignored arguments beside the options: the same text and status as alone, and nothing on
# standard error but Wine's own lines.
while IFS='|' read -r arguments option; do
    read -ra words <<<"$arguments"
    output=$(cd "$GAME_DIR" && within "$LIMIT" "$WINE" "$BRINX_EXE" "${words[@]}" </dev/null \
        2>"$E2E_DIR/stderr")
    status=$?
    [ "$status" = 0 ] && [ "$(tr -d '\r' <<<"$output")" = "$(expected "$option")" ] ||
        fail "brinx.exe $arguments ended with status $status, printing: $output"
    [ -z "$(grep -v '^[0-9a-f]*:\(err\|fixme\|warn\):' "$E2E_DIR/stderr")" ] ||
        fail "brinx.exe $arguments wrote on standard error: $(cat "$E2E_DIR/stderr")"
    no_game_files "$arguments"
done <<'CASES'
--help --bogus|--help
extra --version|--version
CASES
[ "$(find_window Brinx)" = "" ] || fail "a window \"Brinx\" is open"
note "--help and --version beside other arguments: their text alone, status 0, no window or file"

# From a console: cmd.exe starts the game with no standard handles of its own, and it writes into
# cmd.exe's console.
console_text() {
    within "$LIMIT" "$WINE" "$PROGRAMS/console_text.exe" cmd.exe </dev/null 2>/dev/null | tr -d '\r'
}
(cd "$GAME_DIR" && exec "$WINE" start cmd /k "$(within "$LIMIT" "$WINE" winepath -w "$BRINX_EXE")" \
    --version </dev/null >/dev/null 2>&1)
wait_until 60 eval 'console_text | grep -qx "$(expected --version)"' ||
    fail "cmd.exe's console shows: $(console_text)"
no_game_files "--version from cmd.exe"
note "started from cmd.exe, brinx.exe --version prints into its console"

# With no console and no standard output, as from Explorer: a box, and the game ends with it.
box_text() {
    within "$LIMIT" "$WINE" "$PROGRAMS/box_text.exe" Brinx </dev/null 2>/dev/null | tr -d '\r'
}
(cd "$GAME_DIR" && exec "$WINE" start /wait /unix "$BRINX_EXE" --help </dev/null >/dev/null 2>&1) &
STARTED=$!
wait_for_window Brinx 60 >/dev/null || fail "no box \"Brinx\""
[ "$(box_text)" = "$(expected --help)" ] ||
    fail "the box shows: $(diff <(expected --help) <(box_text))"
answer_box Brinx Return
wait_until 30 eval '! kill -0 $STARTED 2>/dev/null' || fail "brinx.exe did not end after its box"
wait "$STARTED" || fail "brinx.exe --help in a box ended with status $?"
[ "$(find_window Brinx)" = "" ] || fail "a window \"Brinx\" opened after the box"
no_game_files "--help in a box"
note "with no console, brinx.exe --help shows the same text in a box \"Brinx\", and the game does not start"

# The game started with arguments it does not know, as a launcher or a dropped file starts it:
# its window and field, nothing on standard error but Wine's own lines, and the end with status 0
# when the window is closed.
play_with() {
    local how=$1
    WIN=$(wait_for_window Brinx 60) || fail "$how: no window \"Brinx\""
    focus_window "$WIN"
    wait_until 30 head_is_grey || fail "$how: no field in the window \"Brinx\""
    press_until alt+F4 eval '! find_window Brinx >/dev/null' || fail "$how: the window stayed open"
}
printf 0 >"$GAME_DIR/check_for_updates.txt"
while read -r arguments; do
    read -ra words <<<"$arguments"
    start_windows_game "$BRINX_EXE" "${words[@]}"
    play_with "brinx.exe $arguments"
    wait_for_windows_exit 30 || fail "brinx.exe $arguments did not end with its window"
    [ "$GAME_STATUS" = 0 ] || fail "brinx.exe $arguments ended with status $GAME_STATUS"
    [ -z "$(grep -v '^[0-9a-f]*:\(err\|fixme\|warn\):' "$GAME_DIR/stderr.log")" ] ||
        fail "brinx.exe $arguments wrote on standard error: $(cat "$GAME_DIR/stderr.log")"
done <<'CASES'
--bogus
highscores.dat -x
CASES
note "other arguments are ignored without a word: the game plays and ends with status 0"

# A file dropped on the program: Explorer starts it with the file's whole name and no console,
# here in the game's folder (start's /d: with /unix alone it would work in another folder).
: >"$E2E_DIR/my scores.dat"
windows_path() { within "$LIMIT" "$WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
dropped=$(windows_path "$E2E_DIR/my scores.dat")
folder=$(windows_path "$GAME_DIR")
(cd "$GAME_DIR" && exec "$WINE" start /wait /d "$folder" /unix "$BRINX_EXE" "$dropped" </dev/null \
    >/dev/null 2>&1) &
STARTED=$!
play_with "a dropped file"
wait_until 30 eval '! kill -0 $STARTED 2>/dev/null' || fail "brinx.exe did not end with its window"
wait "$STARTED" || fail "brinx.exe with a dropped file ended with status $?"
note "a file dropped on brinx.exe: the game plays, with no box, and ends with its window"
