#!/usr/bin/env bash
# The two longest message boxes read whole on an 800 x 600 screen: the Python folder warning of
# the update check and the write-error box of Submit are wrapped to lines that fit, so each box,
# last words included, lies within the screen.
# Usage: long_boxes.sh <brinx executable>
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
BRINX=$(realpath "$1")

BOX_GEOMETRY=""

# Whether the window lies wholly on the 800 x 600 screen; its geometry in BOX_GEOMETRY.
on_screen() {
    local width height left top
    read -r width height left top < <(window_geometry "$1")
    BOX_GEOMETRY="${width}x${height} at $left,$top"
    [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ $((left + width)) -le 800 ] &&
        [ $((top + height)) -le 600 ]
}

# Fails unless the box with this title comes to lie wholly on the screen (the window manager may
# still be placing it when it first shows); keeps a picture of the screen with the box in
# BRINX_E2E_SHOTS, when set.
box_on_screen() {
    local title=$1 id
    id=$(wait_for_window "$title") || fail "no \"$title\" box"
    wait_until 5 on_screen "$id" ||
        fail "the \"$title\" box ($BOX_GEOMETRY) does not fit the screen"
    if [ -n "${BRINX_E2E_SHOTS:-}" ]; then
        mkdir -p "$BRINX_E2E_SHOTS" && import -window root "$BRINX_E2E_SHOTS/box-$title.png"
    fi
    note "the \"$title\" box fits the screen: $BOX_GEOMETRY"
}

XSESSION_SCREEN=800x600x24 xsession_start

# The update check is on and the Python folders are missing: the warning comes at start-up.
make_game_folder 1
start_game "$BRINX"
box_on_screen Warning
answer_box Warning Escape
WIN=$(wait_for_window Brinx) || fail "no Brinx window"
wait_until 20 head_is_grey || fail "the game did not start after the warning"
stop_game

# A highscores.dat that is a folder cannot be written: Submit shows the write error.
rm -rf "$GAME_DIR"
open_field "$BRINX"
mkdir "$GAME_DIR/highscores.dat"
game_over_band() { mean_between "$WIN" 255 415 70 80 0.95 1; }
press_until Up eval '! head_is_grey' || fail "Up did not start the crawler"
wait_until 10 game_over_band || fail "the wall did not end the game"
type_text ACE || fail "the typed name does not show"
error_box() { find_window Error >/dev/null; }
press_until Return error_box || fail "Submit showed no \"Error\" box"
box_on_screen Error
answer_box Error Return
