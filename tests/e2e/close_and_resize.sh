#!/usr/bin/env bash
# The window's own events in the real window: Alt-keys are not game keys, a resized window keeps
# the scene at one unit per pixel from the bottom-left corner, a minimised and restored window
# draws again, losing the focus clears no key, and the close request (Alt+F4 through the window manager) ends with status 0.
# Usage: close_and_resize.sh <brinx executable>
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
BRINX=$(realpath "$1")

xsession_start
open_field "$BRINX"

# With Alt held the arrow is a system key: the crawler must not start.
press alt+Up
sleep 0.5
head_is_grey || fail "Alt+Up started the crawler"
note "Alt+Up is not an arrow press"

# A larger window shows the same scene anchored bottom-left, black space to the right and above.
xdotool windowsize --sync "$WIN" 1000 700
FIELD_HEIGHT=700
wait_until 10 head_is_grey || fail "the head moved off (400, 300) after resizing to 1000x700"
at_least "$(field_max 18 100 5 400)" 0.95 || fail "the left wall moved after resizing"
at_most "$(field_max 800 0 200 700)" 0.05 || fail "the space right of the field is not black"
note "resizing keeps the scene's size and bottom-left anchor"
xdotool windowsize --sync "$WIN" 800 600
FIELD_HEIGHT=600
wait_until 10 head_is_grey || fail "the head is not at (400, 300) back at 800x600"

# Minimising delivers a 0 x 0 size; restoring must bring back the real one.
xdotool windowminimize --sync "$WIN"
focus_window "$WIN"
wait_until 10 head_is_grey || fail "the field is not drawn again after restoring"
read -r width height _ < <(window_geometry "$WIN")
[ "$width" = 800 ] && [ "$height" = 600 ] || fail "restored to ${width}x${height}"
note "minimise and restore"

# A key held while the focus moves to another window stays down: Escape, held when the focus
# leaves and released elsewhere, is still latched when the focus comes back, so its next press
# in the game window does nothing, and the press after that closes the panel.
panel_open() { mean_between "$WIN" 300 520 200 20 0.6 1.0; }
xdotool keydown Escape
wait_until 10 panel_open || fail "Escape did not open the high-score panel"
xmessage -name other "another window" &
OTHER=$!
wait_until 10 eval '[ "$(xdotool getactivewindow 2>/dev/null)" != "$(printf %d "$WIN")" ]' ||
    fail "the other window did not take the focus"
xdotool keyup Escape
sleep 0.3
kill "$OTHER"
wait "$OTHER" 2>/dev/null
focus_window "$WIN"
press Escape
sleep 0.3
panel_open || fail "losing the focus cleared the held Escape"
press_until Escape eval '! panel_open' || fail "a fresh Escape did not close the panel"
note "losing the focus clears no key"

# The close request comes from the window manager's Alt+F4 (a real key press, not a synthetic
# event, so openbox sees it), as a player closes the window.
focus_window "$WIN"
press alt+F4
wait_for_exit 10 || fail "the close request did not end the program"
[ "$GAME_STATUS" = 0 ] || fail "closing ended the program with status $GAME_STATUS"
note "the close request ends the program with status 0"
