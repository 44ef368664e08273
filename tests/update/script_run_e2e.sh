#!/usr/bin/env bash
# The real game with the check on and a script beside it that asks for an update, started in ways
# that must not change the answer: the script takes 20 seconds; the game's parent ignores
# SIGCHLD, which the game inherits; PATH leads to a Python prefix of its own whose standard
# library leaves a marker when it runs; a virtual environment whose site folder leaves the marker
# is active. Each time "Update Required" comes, no marker is left, and the game plays once the box
# is answered. And the script's process never outlives the game: when the window cannot open,
# the game ends without the script ever imported; a SIGTERM to the game alone while the script
# runs ends both.
# Usage: script_run_e2e.sh <brinx executable>
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
BRINX=$(realpath "$1")
MARKER="$E2E_DIR/marker"
IMPORTED="$E2E_DIR/imported"
PLANTED="$E2E_DIR/planted"

# Every Python 3 standard library folder of the system, named python3.N.
versions() {
    local folder
    for folder in /usr/lib/python3.*; do
        [ -f "$folder/os.py" ] && basename "$folder"
    done
}

# A prefix whose bin/python3 runs the system's Python and whose lib/python3.N is the system's
# standard library with a sitecustomize module that leaves the marker.
make_prefix() {
    local prefix="$PLANTED/prefix" version entry
    mkdir -p "$prefix/bin"
    printf '#!/bin/sh\nexec /usr/bin/python3 "$@"\n' >"$prefix/bin/python3"
    chmod +x "$prefix/bin/python3"
    for version in $(versions); do
        mkdir -p "$prefix/lib/$version"
        for entry in "/usr/lib/$version"/*; do
            ln -s "$entry" "$prefix/lib/$version/"
        done
        rm -f "$prefix/lib/$version/sitecustomize.py"
        printf "open(%s, 'w').close()\n" "'$MARKER'" >"$prefix/lib/$version/sitecustomize.py"
    done
}

# A virtual environment of the system's Python whose site folder runs a .pth line and a
# sitecustomize module that leave the marker.
make_venv() {
    local venv="$PLANTED/venv" version
    mkdir -p "$venv/bin"
    ln -s /usr/bin/python3 "$venv/bin/python3"
    printf 'home = /usr/bin\ninclude-system-site-packages = false\n' >"$venv/pyvenv.cfg"
    for version in $(versions); do
        mkdir -p "$venv/lib/$version/site-packages"
        printf "import os; open(%s, 'w').close()\n" "'$MARKER'" \
            >"$venv/lib/$version/site-packages/marker.pth"
        printf "open(%s, 'w').close()\n" "'$MARKER'" \
            >"$venv/lib/$version/site-packages/sitecustomize.py"
    done
}

# start_with SCRIPT-BODY [COMMAND...]: the game in a fresh folder with the check on and the Python
# folders present, its checkVersion made of SCRIPT-BODY, started through COMMAND when given. The
# script leaves IMPORTED when it is imported.
start_with() {
    local body=$1
    shift
    rm -rf "$E2E_DIR/game" "$MARKER" "$IMPORTED"
    make_game_folder 1
    mkdir -p "$GAME_DIR/Lib" "$GAME_DIR/DLLs"
    cp "$BRINX" "$GAME_DIR/brinx"
    printf 'import time\nopen(%s, "w").close()\ndef checkVersion(name, version):\n%s\n    return 1\n' \
        "'$IMPORTED'" "$body" >"$GAME_DIR/checkpy3.py"
    STARTED=$SECONDS
    (cd "$GAME_DIR" && exec "$@" ./brinx </dev/null >"$GAME_DIR/stdout.log" \
        2>"$GAME_DIR/stderr.log") &
    GAME_PID=$!
}

# expect_update_then_play CASE SECONDS [CHECK...]: "Update Required" within SECONDS, no marker,
# CHECK true while the box is shown, and the game plays once the box is answered.
expect_update_then_play() {
    local name=$1 seconds=$2
    shift 2
    wait_for_window "Update Required" "$seconds" >/dev/null || fail "$name: no \"Update Required\""
    [ ! -e "$MARKER" ] || fail "$name: the planted Python ran"
    [ $# = 0 ] || "$@" || fail "$name: $*"
    answer_box "Update Required" Return
    WIN=$(wait_for_window Brinx) || fail "$name: no Brinx window"
    wait_until 20 head_is_grey || fail "$name: the game did not start: no grey head at (400, 300)"
    game_running || fail "$name: the game ended"
    note "$name: \"Update Required\", then the game played"
    stop_game
}

xsession_start
[ -n "$(versions)" ] || fail "no Python standard library"
make_prefix
make_venv

start_with '    time.sleep(20)'
expect_update_then_play "a script that takes 20 seconds" 80
[ $((SECONDS - STARTED)) -ge 20 ] || fail "the answer came before the script had given it"

start_with '    pass' "${IGNORING_SIGCHLD[@]}"
expect_update_then_play "a game started with SIGCHLD ignored" 60

start_with '    pass' env PATH="$PLANTED/prefix/bin:$PATH"
expect_update_then_play "PATH leading to a Python prefix of its own" 20

start_with '    pass' env VIRTUAL_ENV="$PLANTED/venv" PATH="$PLANTED/venv/bin:$PATH"
expect_update_then_play "a virtual environment active" 20

# The process ids of the game's copy in the game folder that still run: the game's and its
# script's.
game_processes() {
    local exe
    for exe in /proc/[0-9]*/exe; do
        [ "$(readlink "$exe" 2>/dev/null)" = "$GAME_DIR/brinx" ] && echo "${exe//[^0-9]/}"
    done
}

none_left() {
    [ -z "$(game_processes)" ]
}

# No display: the window cannot open, after the script's process was started early.
start_with '    time.sleep(60)' env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER
wait_for_exit 30 || fail "no window: the game did not end"
[ "$GAME_STATUS" = 1 ] || fail "no window: the game ended with status $GAME_STATUS, not 1"
wait_until 20 none_left || fail "no window: processes of the game were left: $(game_processes)"
[ ! -e "$IMPORTED" ] || fail "no window: the script was imported"
note "no window: the game ended with status 1, the script never imported, nothing left"

start_with '    time.sleep(60)'
wait_until 60 test -e "$IMPORTED" || fail "SIGTERM: the script never ran"
kill -TERM "$GAME_PID"
wait_for_exit 20 || fail "SIGTERM: the game did not end"
wait_until 20 none_left || fail "SIGTERM: processes of the game were left: $(game_processes)"
note "SIGTERM to the game alone while the script ran: the game and the script's process ended"
