#!/usr/bin/env bash
# tallyvex.exe in a console window under Wine on a private Xvfb, as a Windows player meets it.
# Started from a console (cmd.exe), the console shows exactly what the Linux program writes for
# the same input, and Tallyvex ends with its command. Started in a console window of its own, as
# a double-click starts it, the same text is followed by "Press Enter to close this window." and
# the window stays until Enter.
# Usage: tallyvex_console.sh <wine> <tallyvex.exe> <Linux tallyvex> <folder of the Windows test
#                            programs> <Wine prefix to copy>
set -uo pipefail
WINE=$1
TALLYVEX_EXE=$(realpath "$2")
TALLYVEX=$3
PROGRAMS=$(realpath "$4")
BASE_PREFIX=$5
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
source "$(dirname "${BASH_SOURCE[0]}")/fresh_prefix.sh"
WORK=$E2E_DIR
wine_session_start "$BASE_PREFIX"

# A table with a long and a short name, and what the console shows of a session that lists it and
# quits: the Linux program's output, the typed choice echoed after its prompt, each tab drawn as
# the spaces to the next multiple of 8 and each line's trailing blanks cut.
python3 - "$WORK/highscores.dat" <<'PYTHON'
import struct, sys
entries = [(b"longname10", 120, 130, 2), (b"ann", 7, 9, 1)] + [(b"", 0, 0, 0)] * 8
with open(sys.argv[1], "wb") as table:
    for name, score, peak, lives in entries:
        table.write(struct.pack("<20s3i", name, score, peak, lives))
PYTHON
expected=$(cd "$WORK" && printf '3\n' | "$TALLYVEX" highscores.dat | sed 's/^> Quitting/> 3\nQuitting/' |
    expand | sed 's/ *$//')
grep -q '^Quitting\.\.\.$' <<<"$expected" || fail "the Linux program wrote: $expected"
TABLE=$(within 60 "$WINE" winepath -w "$WORK/highscores.dat" 2>/dev/null)

# The lines of a program's console window, from its first line to the cursor's.
console_text() {
    within 60 "$WINE" "$PROGRAMS/console_text.exe" "$1" </dev/null 2>/dev/null | tr -d '\r'
}
# The console of PROGRAM (the name of the process that shares it) waits at the menu's prompt.
menu_shown() {
    [ "$(console_text "$PROGRAM" | tail -n 1)" = ">" ]
}
# The visible console window of PROGRAM: Wine titles it with the path of the program it started.
console_window() {
    xdotool search --onlyvisible --name "\\\\${PROGRAM//./\\.}\$" 2>/dev/null | head -n 1
}
window_shown() {
    [ -n "$(console_window)" ]
}
# Waits for the console window to show the menu, and types a choice into it (a console queues
# its keys, so each is pressed once).
type_choice() {
    wait_until 60 window_shown || fail "no console window of $PROGRAM"
    focus_window "$(console_window)"
    wait_until 30 menu_shown || fail "no menu in the window of $PROGRAM: $(console_text "$PROGRAM")"
    press "$1" Return
}

# From a console: cmd.exe starts Tallyvex in its own window and stays when Tallyvex ends.
(cd "$WORK" && exec "$WINE" start cmd /k "$(within 60 "$WINE" winepath -w "$TALLYVEX_EXE")" \
    "$TABLE" </dev/null >/dev/null 2>&1)
PROGRAM=cmd.exe
type_choice 3
wait_until 30 eval '! within 60 "$WINE" "$PROGRAMS/console_text.exe" tallyvex.exe >/dev/null 2>&1' ||
    fail "Tallyvex started from a console did not end with its command"
# cmd.exe's prompt follows, after a blank line.
screen=$(console_text cmd.exe)
[ "$(head -n -2 <<<"$screen")" = "$expected" ] && [ -z "$(tail -n 2 <<<"$screen" | head -n 1)" ] ||
    fail "from a console the window shows: $(diff <(echo "$expected") <(echo "$screen"))"
note "started from a console, Tallyvex shows the Linux program's text and ends with its command"

# In a console window of its own, as Explorer starts it: the window stays until Enter.
PROGRAM=tallyvex.exe
(cd "$WORK" && exec "$WINE" start /unix "$TALLYVEX_EXE" "$TABLE" </dev/null >/dev/null 2>&1)
type_choice 3
holding() {
    [ "$(console_text tallyvex.exe | tail -n 1)" = "Press Enter to close this window." ]
}
wait_until 30 holding || fail "in a window of its own Tallyvex shows: $(console_text tallyvex.exe)"
[ "$(console_text tallyvex.exe)" = "$expected"$'\nPress Enter to close this window.' ] ||
    fail "in a window of its own the window shows: $(diff <(echo "$expected") <(console_text tallyvex.exe))"
sleep 1
holding || fail "Tallyvex ended before Enter"
# Enter, again until the window is gone: a press that comes before the window has the focus
# is lost.
enter_closes() {
    local id
    id=$(console_window)
    [ -z "$id" ] && return 0
    focus_window "$id" || return 1
    press Return
    wait_until 3 eval '! window_shown'
}
wait_until 30 enter_closes || fail "Enter did not close the window"
note "in a window of its own, the same text, then \"Press Enter to close this window.\" until Enter"
