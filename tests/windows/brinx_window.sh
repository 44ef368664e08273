#!/usr/bin/env bash
# brinx.exe under Wine on a private Xvfb with openbox, through the real-window harness of
# tests/e2e: the window "Brinx" appears with the field drawn the right way up, Escape shows the
# high-score panel, and closing the window ends the game with status 0.
# Usage: brinx_window.sh <wine> <brinx.exe>   (WINEPREFIX names the Wine prefix)
set -uo pipefail
WINE=$1
BRINX_EXE=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
export WINEDEBUG=-all

xsession_start
make_game_folder 0
start_game "$WINE" "$BRINX_EXE"
WIN=$(wait_for_window Brinx 60) || fail "no window \"Brinx\""
read -r width height _ < <(window_geometry "$WIN")
[ "$width" = 800 ] && [ "$height" = 600 ] || fail "a client area of ${width}x${height}"
note "the window \"Brinx\" with an 800x600 client area"

focus_window "$WIN"
wait_until 30 head_is_grey || fail "no grey head at (400, 300)"
at_least "$(field_max 18 100 5 400)" 0.95 || fail "no left wall at x = 20"
at_least "$(field_max 100 578 600 5)" 0.95 || fail "no top wall at y = 580"
# Field y grows upwards from the client's bottom edge: the status line is at the bottom, and
# nothing lies above the top wall's left end.
at_least "$(field_max 25 2 80 16)" 0.95 || fail "no status line along the bottom"
at_most "$(field_max 25 584 80 14)" 0.05 || fail "something above the top wall's left end"
note "the field: walls, grey head at (400, 300), status line along the bottom"

# The high-score panel's white header band.
panel_shown() {
    mean_between "$WIN" 205 535 100 10 0.95 1
}
at_most "$(field_mean 205 535 100 10)" 0.05 || fail "the high-score panel shows before Escape"
press Escape
wait_until 10 panel_shown || fail "Escape did not show the high-score panel"
note "Escape shows the high-score panel"

focus_window "$WIN"
press alt+F4
wait_for_exit 20 || fail "closing the window did not end the game"
[ "$GAME_STATUS" = 0 ] || fail "closing the window ended the game with status $GAME_STATUS"
note "closing the window ends the game with status 0"
