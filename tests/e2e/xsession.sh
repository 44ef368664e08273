# Harness for the real-window tests: a private X server (Xvfb) with openbox, a temporary game
# folder, the game started in it, keys through xdotool and pixels read back with ImageMagick.
# Source it from a bash test script; every wait polls with a timeout instead of sleeping blind.
#
#   xsession_start                 private display and window manager; cleaned up on exit; the
#                                  screen is XSESSION_SCREEN, 1024x768x24 unless set
#   make_game_folder [setting]     temporary working folder; check_for_updates.txt holds setting
#                                  ("0" unless given; "none" writes no file)
#   start_game BRINX               runs the game there in the background (GAME_PID)
#   open_field BRINX               the game started in a fresh folder with the check off, its window
#                                  focused (WIN) and the field drawn (head_is_grey)
#   wait_for_window TITLE [SECONDS] prints the id of the visible window so named; fails after
#                                  SECONDS (20 unless given)
#   answer_box TITLE KEY           answers the message box so titled, pressing KEY until it is gone
#   press_until KEY CMD...         holds KEY down until CMD succeeds: for every key whose effect
#                                  the test can see
#   type_text TEXT                 types into the game's window (WIN), each key held until the
#                                  window changes
#   press KEY...                   keys to the focused window, each held for a moment: for keys
#                                  that must show no effect, or to windows that queue their keys
#   capture WIN                    the window's client area into $SHOT
#   field_mean / field_max X Y W H brightness (0..1) of a rectangle in field coordinates
#   wait_until SECONDS CMD...      polls CMD until it succeeds (tests/support/waits.sh)
#   within SECONDS CMD...          runs CMD, ended once SECONDS are spent (tests/support/waits.sh)
#   wait_for_exit SECONDS          waits for the game to end; sets GAME_STATUS
#   "${IGNORING_SIGCHLD[@]}" CMD   runs CMD with SIGCHLD ignored, as some launchers and shells do
#
# Every SECONDS given to these waits counts quiet-machine seconds, stretched while the machine is
# busy (tests/support/waits.sh), so a test names the time a quiet machine needs.

set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/waits.sh"

E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/brinx-e2e.XXXXXX")
SHOT="$E2E_DIR/shot.png"
XVFB_PID=""
OPENBOX_PID=""
GAME_PID=""
GAME_STATUS=""
GAME_DIR=""
WIN=""
# shellcheck disable=SC2016
IGNORING_SIGCHLD=(python3 -c '
import os, signal, sys
signal.signal(signal.SIGCHLD, signal.SIG_IGN)
os.execv(sys.argv[1], sys.argv[1:])')

xsession_cleanup() {
    [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
    stop_xsession
    rm -rf "$E2E_DIR"
}
trap xsession_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    # BRINX_E2E_SHOTS names a folder that keeps the last capture of a failed test.
    if [ -n "${BRINX_E2E_SHOTS:-}" ] && [ -f "$SHOT" ]; then
        mkdir -p "$BRINX_E2E_SHOTS" && cp "$SHOT" "$BRINX_E2E_SHOTS/$(basename "$0" .sh).png"
    fi
    if [ -n "$GAME_DIR" ] && [ -s "$GAME_DIR/stderr.log" ]; then
        echo "--- the game's standard error:" >&2
        cat "$GAME_DIR/stderr.log" >&2
    fi
    exit 1
}

note() {
    echo "ok: $*"
}

xsession_start() {
    local attempt
    for attempt in 1 2 3; do
        start_xvfb && start_openbox && return 0
        echo "X session attempt $attempt failed; retrying" >&2
        stop_xsession
    done
    fail "no X session: $(cat "$E2E_DIR/xvfb.log" "$E2E_DIR/openbox.log" 2>/dev/null)"
}

start_xvfb() {
    local displayFile="$E2E_DIR/display"
    : >"$displayFile"
    # -displayfd picks a free display number, so parallel test runs never collide. With the
    # keyboard's auto-repeat off (-r), a key held down for however long a busy machine needs is
    # one press, and types one letter.
    Xvfb -displayfd 3 -screen 0 "${XSESSION_SCREEN:-1024x768x24}" -nolisten tcp -r \
        3>"$displayFile" \
        >"$E2E_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    wait_until 20 test -s "$displayFile" || return 1
    export DISPLAY=":$(head -n1 "$displayFile")"
    unset WAYLAND_DISPLAY
    wait_until 10 xdpyinfo >/dev/null 2>&1
}

start_openbox() {
    HOME="${HOME:-$E2E_DIR}" openbox --sm-disable >"$E2E_DIR/openbox.log" 2>&1 &
    OPENBOX_PID=$!
    wait_until 20 openbox_ready
}

stop_xsession() {
    [ -n "$OPENBOX_PID" ] && kill "$OPENBOX_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    OPENBOX_PID=""
    XVFB_PID=""
}

openbox_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

make_game_folder() {
    local setting=${1:-0}
    GAME_DIR="$E2E_DIR/game"
    mkdir -p "$GAME_DIR"
    [ "$setting" != none ] && printf '%s' "$setting" >"$GAME_DIR/check_for_updates.txt"
    return 0
}

start_game() {
    local brinx=$1
    shift
    (cd "$GAME_DIR" && exec "$brinx" "$@" </dev/null >"$GAME_DIR/stdout.log" 2>"$GAME_DIR/stderr.log") &
    GAME_PID=$!
}

# Ends the game started last, whatever it is doing, and waits for it.
stop_game() {
    kill "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=""
}

# The grey head on its start cell (400, 300): the frame loop runs and the crawler waits there.
head_is_grey() {
    mean_between "$WIN" 397 297 6 6 0.7 0.9
}

open_field() {
    make_game_folder 0
    start_game "$1"
    WIN=$(wait_for_window Brinx) || fail "no Brinx window"
    focus_window "$WIN"
    wait_until 20 head_is_grey || fail "no grey head at (400, 300)"
}

game_running() {
    [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null
}

# The viewable window with exactly this title. The window tree is searched rather than WM_NAME,
# since SDL's message boxes set their title only as a UTF-8 name.
find_window() {
    local id
    for id in $(xwininfo -root -tree 2>/dev/null |
        awk -v title="\"$1\":" 'index($0, " " title " ") { print $1 }'); do
        xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && echo "$id" && return 0
    done
    return 1
}

wait_for_window() {
    local title=$1 seconds=${2:-20}
    FOUND_WINDOW=""
    wait_until "$seconds" window_found "$title" || return 1
    echo "$FOUND_WINDOW"
}

window_found() {
    FOUND_WINDOW=$(find_window "$1")
}

focus_window() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
}

# Answers a message box: focuses the window with this title and presses a key (Return answers
# the first button, Escape answers No or OK), again and again until the box is gone: a press can
# be lost, as when it comes before the box has the focus.
answer_box() {
    local title=$1 key=$2
    wait_for_window "$title" >/dev/null || fail "no \"$title\" box"
    wait_until 20 box_answered "$title" "$key" || fail "the \"$title\" box stayed open"
}

# One try at answering the box so titled: true once it is gone.
box_answered() {
    local title=$1 key=$2 id
    id=$(find_window "$title") || return 0
    focus_window "$id" || return 1
    press "$key"
    wait_until 2 eval '! find_window "$title" >/dev/null'
}

# Each key is held for a moment. The game looks at its
# keys once a frame, so a press and release that both fall between two frames are never seen:
# a key the game must see goes through press_until or type_text.
press() {
    local key
    for key in "$@"; do
        xdotool keydown "$key"
        sleep 0.15
        xdotool keyup "$key"
        sleep 0.05
    done
}

# Holds a key down until CMD shows what it does, then lets it go: however long frames take, one
# sees the key, and the game takes a held key as one press. The key's effect must show within
# ten seconds.
press_until() {
    local key=$1 status
    shift
    xdotool keydown "$key"
    wait_until 10 "$@"
    status=$?
    xdotool keyup "$key"
    sleep 0.05
    return $status
}

# Types letters, digits and spaces one key at a time into the game's window, each key held until
# the window shows a change.
type_text() {
    local text=$1 i char before
    for ((i = 0; i < ${#text}; i++)); do
        char=${text:i:1}
        [ "$char" = " " ] && char=space
        before=$(picture_of "$WIN")
        press_until "$char" picture_changed "$WIN" "$before" || return 1
    done
}

# A signature of the window's pixels, and whether they now differ from one taken before.
picture_of() {
    capture "$1" && identify -format '%#' "$SHOT"
}

picture_changed() {
    local now
    now=$(picture_of "$1") && [ "$now" != "$2" ]
}

# The id, width, height and position of a window's client area.
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w, h, x, y}'
}

capture() {
    import -window "$1" "$SHOT" 2>/dev/null
}

# Field coordinates have their origin at the bottom-left of the client area, y up; the image's
# rows go down from the top. FIELD_HEIGHT follows the client height when a test resizes.
FIELD_HEIGHT=600

field_crop() {
    local x=$1 y=$2 w=$3 h=$4
    echo "${w}x${h}+${x}+$((FIELD_HEIGHT - y - h))"
}

field_mean() {
    convert "$SHOT" -crop "$(field_crop "$@")" +repage -colorspace Gray -format '%[fx:mean]' info:
}

field_max() {
    convert "$SHOT" -crop "$(field_crop "$@")" +repage -colorspace Gray -format '%[fx:maxima]' \
        info:
}

# Compares a brightness with a bound: at_least VALUE BOUND, at_most VALUE BOUND.
at_least() {
    awk -v v="$1" -v b="$2" 'BEGIN { exit !(v >= b) }'
}

at_most() {
    awk -v v="$1" -v b="$2" 'BEGIN { exit !(v <= b) }'
}

# Captures the window and tests the rectangle's mean brightness: mean_between WIN X Y W H LO HI.
mean_between() {
    local win=$1 lo=$6 hi=$7 mean
    capture "$win" || return 1
    mean=$(field_mean "$2" "$3" "$4" "$5") || return 1
    at_least "$mean" "$lo" && at_most "$mean" "$hi"
}

wait_for_exit() {
    local seconds=$1
    wait_until "$seconds" eval '! game_running' || return 1
    wait "$GAME_PID"
    GAME_STATUS=$?
    GAME_PID=""
}
