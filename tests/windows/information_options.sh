#!/usr/bin/env bash
# brinx.exe --help (or -h) and --version under Wine, on a private Xvfb: with standard output a
# pipe they print what the Linux program prints (with the data folder Windows uses) and end with
# status 0; started from cmd.exe they print into its console; started with no console and no
# standard output, as Explorer starts a program, the same text is shown in a box "Brinx". An
# argument the game does not know prints the Linux program's usage error on standard error, or
# shows it in the box, and ends with status 2. The game itself never starts: no window of its
# own, and no file in the folder it runs in.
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

# The usage error the Linux program prints on standard error for the same arguments.
expected_error() { "$BRINX" "$@" 2>&1 >/dev/null; }
for arguments in --bogus "--data-folder extra"; do
    read -ra words <<<"$arguments"
    output=$(cd "$GAME_DIR" && within "$LIMIT" "$WINE" "$BRINX_EXE" "${words[@]}" </dev/null \
        2>"$E2E_DIR/stderr")
    status=$?
    [ "$status" = 2 ] || fail "brinx.exe $arguments ended with status $status, not 2"
    [ -z "$output" ] || fail "brinx.exe $arguments printed on standard output: $output"
    [ "$(grep -v '^[0-9a-f]*:\(err\|fixme\|warn\):' "$E2E_DIR/stderr" | tr -d '\r')" = \
        "$(expected_error "${words[@]}")" ] ||
        fail "brinx.exe $arguments wrote on standard error: $(cat "$E2E_DIR/stderr")"
    no_game_files "$arguments"
done
[ "$(find_window Brinx)" = "" ] || fail "a window \"Brinx\" is open"
note "unknown arguments: the Linux program's usage error on standard error, status 2, no window or file"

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

# The usage error with no console either: the same box, and status 2 once it is answered.
(cd "$GAME_DIR" && exec "$WINE" start /wait /unix "$BRINX_EXE" --bogus </dev/null >/dev/null 2>&1) &
STARTED=$!
wait_for_window Brinx 60 >/dev/null || fail "no box \"Brinx\" for --bogus"
[ "$(box_text)" = "$(expected_error --bogus)" ] ||
    fail "the box shows: $(diff <(expected_error --bogus) <(box_text))"
answer_box Brinx Return
wait_until 30 eval '! kill -0 $STARTED 2>/dev/null' || fail "brinx.exe did not end after its box"
wait "$STARTED"
status=$?
[ "$status" = 2 ] || fail "brinx.exe --bogus in a box ended with status $status, not 2"
no_game_files "--bogus in a box"
note "with no console, brinx.exe --bogus shows the usage error in a box \"Brinx\" and ends with status 2"
