#!/usr/bin/env bash
# The real game where Python cannot run the update script: with no Python library on the machine
# at all, and with a runtime that cannot start because its standard library is gone. Both are
# made by hiding files from the game in a mount namespace of its own (root only; skipped
# elsewhere). The check is on and a script that asks for an update lies beside the game: instead
# of "Update Required" the "missing" warning comes, and once it is answered the game plays.
# Usage: no_python_e2e.sh <brinx executable>
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
BRINX=$(realpath "$1")

if ! unshare -m true 2>/dev/null; then
    echo "skipped: this system lets no process hide files from itself (needs root)"
    exit 77
fi

# The game is loaded without any Python library, so it starts on a machine that has none.
! ldd "$BRINX" | grep -q libpython || fail "the game links libpython"

python_libraries() {
    ldconfig -p | awk '/libpython3/ { print $NF }' | xargs -r realpath | sort -u
}
standard_libraries() {
    ls -d /usr/lib/python3.* /usr/local/lib/python3.* 2>/dev/null
}

# start_without NAME...: the game in a fresh folder with the check on, each NAME covered by an
# empty file or folder for the game and whatever it starts.
start_without() {
    rm -rf "$E2E_DIR/game"
    make_game_folder 1
    mkdir -p "$GAME_DIR/Lib" "$GAME_DIR/DLLs" "$E2E_DIR/empty"
    cp "$BRINX" "$GAME_DIR/brinx"
    printf 'def checkVersion(name, version):\n    return 1\n' >"$GAME_DIR/checkpy3.py"
    # shellcheck disable=SC2016
    (cd "$GAME_DIR" && exec unshare -m bash -c '
        mount --make-rprivate / || exit 90
        empty=$1
        shift
        for name in "$@"; do
            if [ -d "$name" ]; then cover=$empty; else cover=/dev/null; fi
            mount --bind "$cover" "$name" || exit 90
        done
        exec ./brinx' hide "$E2E_DIR/empty" "$@" \
        </dev/null >"$GAME_DIR/stdout.log" 2>"$GAME_DIR/stderr.log") &
    GAME_PID=$!
}

expect_missing_then_play() {
    wait_for_window Warning >/dev/null || fail "$1: no warning"
    ! find_window "Update Required" >/dev/null || fail "$1: the script ran"
    answer_box Warning Return
    WIN=$(wait_for_window Brinx) || fail "$1: no Brinx window"
    wait_until 20 head_is_grey || fail "$1: the game did not start: no grey head at (400, 300)"
    focus_window "$WIN"
    press_until Right eval '! head_is_grey' || fail "$1: the crawler did not move"
    game_running || fail "$1: the game ended"
    note "$1: the \"missing\" warning, then the game played"
    stop_game
}

xsession_start

mapfile -t libraries < <(python_libraries)
[ ${#libraries[@]} -gt 0 ] || fail "no Python library to hide"
start_without "${libraries[@]}"
expect_missing_then_play "no Python library"

mapfile -t folders < <(standard_libraries)
[ ${#folders[@]} -gt 0 ] || fail "no Python standard library to hide"
start_without "${folders[@]}"
expect_missing_then_play "a runtime that cannot start"
