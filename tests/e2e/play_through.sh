#!/usr/bin/env bash
# A whole game in the real window, as a player plays it: the field, the high-score panel on
# Escape, the first arrow starting the crawler, the wall ending the game, a name typed and
# submitted into highscores.dat, the table viewed, and Quit ending the program with status 0.
# Usage: play_through.sh <brinx executable>
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
BRINX=$(realpath "$1")

xsession_start
open_field "$BRINX"

read -r width height left top < <(window_geometry "$WIN")
[ "$width" = 800 ] && [ "$height" = 600 ] || fail "client area is ${width}x${height}, not 800x600"
[ "$left" -le 10 ] && [ "$top" -le 40 ] || fail "window not at the top-left: client at $left,$top"
# The icon as the window manager sees it: width, height, then ARGB pixels, top row first. A
# transparent corner, the navy frame at the top and the yellow head at (22, 16) show that the
# image was decoded the right way up with its own palette and mask.
icon=($(xprop -id "$WIN" -notype 32c _NET_WM_ICON | tr -d ',' | cut -d= -f2))
[ "${icon[0]:-}" = 64 ] && [ "${icon[1]:-}" = 64 ] || fail "no 64 x 64 window icon"
icon_pixel() { echo "${icon[$((2 + $2 * 64 + $1))]}"; }
[ "$(icon_pixel 0 0)" -lt $((0x01000000)) ] && [ "$(icon_pixel 32 1)" = $((0xFF000080)) ] &&
    [ "$(icon_pixel 22 16)" = $((0xFFFFFF00)) ] || fail "the window icon is not the crawler icon"
note "window: 800x600 client at $left,$top with the crawler icon"

# Regions in field coordinates. Food never lies left of x 35, so the strip inside the left wall
# is always black.
for wall in "18 100 5 400" "778 100 5 400" "320 18 300 5" "100 578 250 5"; do
    # shellcheck disable=SC2086
    at_least "$(field_max $wall)" 0.95 || fail "wall line missing near ($wall)"
done
at_most "$(field_max 24 100 8 400)" 0.05 || fail "the inside of the left wall is not black"
at_least "$(field_max 366 584 60 14)" 0.95 || fail "no title above the field"
note "field: wall outline, title and grey head at (400, 300)"

sleep 0.5
head_is_grey || fail "the crawler moved before the first arrow"
note "the crawler waits for the first arrow"

# Escape opens and closes the high-score panel; its white header band spans y 500 to 550.
scores_band() { mean_between "$WIN" 205 505 110 40 "$1" "$2"; }
press_until Escape scores_band 0.95 1 || fail "Escape did not open the high-score panel"
note "Escape opens the high-score panel"
press_until Escape scores_band 0 0.3 || fail "Escape did not close the high-score panel"
head_is_grey || fail "the crawler moved while the panel was open"
note "Escape closes it again"

# Up takes the head to the wall in 14 steps, under a second.
head_left_start() { mean_between "$WIN" 397 297 6 6 0 0.1; }
press_until Up head_left_start || fail "the first arrow did not start the crawler"
note "the first arrow starts the crawler"
game_over_band() { mean_between "$WIN" 255 415 70 80 0.95 1; }
wait_until 10 game_over_band || fail "the wall did not end the game"
note "the wall ends the game: game-over panel shown"

# The name field (y 220 to 260) holds only the cursor until a name is typed.
name_typed() {
    capture "$WIN" && at_least "$(field_max 276 226 60 28)" 0.9
}
name_typed && fail "the name field is not empty at the first game over"
# Shift does not change a letter's key; a keypad digit types nothing, a main-row digit does.
type_text Ace && press KP_5 && type_text 7 || fail "the typed name does not show"
name_typed || fail "the typed name does not show"
note "typing shows the name"

# Submit is selected at the first game over: a filled white box that turns grey once used.
submit_box() { mean_between "$WIN" 515 183 30 6 "$1" "$2"; }
submit_box 0.95 1 || fail "Submit is not selected at the first game over"
press_until Return submit_box 0.7 0.9 || fail "the Submit box did not turn grey"
wait_until 10 test -s "$GAME_DIR/highscores.dat" || fail "Submit wrote no highscores.dat"

file="$GAME_DIR/highscores.dat"
[ "$(stat -c %s "$file")" = 320 ] || fail "highscores.dat is $(stat -c %s "$file") bytes, not 320"
name=$(head -c 20 "$file" | tr -d '\0')
[ "$name" = ACE7 ] || fail "entry 0 holds the name '$name', not ACE7"
[ "$(head -c 20 "$file" | od -An -tx1 | tr -d ' \n')" = "41434537000000000000000000000000""00000000" ] ||
    fail "the name field is not ACE7 followed by zero bytes"
read -r score peak lives < <(od -An -td4 -j20 -N12 "$file")
[ "$lives" = 3 ] || fail "entry 0 has $lives lives, not 3 (the wall takes none)"
[ "$score" = "$peak" ] && [ "$score" -ge 0 ] && [ "$score" -le 14 ] ||
    fail "entry 0 has score $score and peak $peak"
cmp -s <(tail -c 288 "$file") <(head -c 288 /dev/zero) || fail "entries 1 to 9 are not empty"
note "Submit writes highscores.dat: ACE7, score $score, peak $peak, lives 3"

# Down selects View Highscores; the table shows ACE7 on its first row and "-" below. The
# selected menu item is a filled white box; these strips hold no text.
view_selected() { mean_between "$WIN" 258 147 30 6 0.95 1; }
quit_selected() { mean_between "$WIN" 258 107 30 6 0.95 1; }
press_until Down view_selected || fail "Down did not select View Highscores"
press_until Return scores_band 0.95 1 || fail "View Highscores did not show the high-score panel"
at_least "$(field_max 210 447 40 20)" 0.9 || fail "the first row shows no name"
at_least "$(field_max 210 407 12 20)" 0.9 || fail "the second row shows no '-'"
at_most "$(field_max 225 407 40 20)" 0.1 || fail "the second row shows more than '-'"
note "View Highscores shows the table"
press_until Escape game_over_band || fail "Escape did not bring back the game-over panel"

# Down selects Quit.
press_until Down quit_selected || fail "Down did not select Quit"
press_until Return eval '! game_running' || fail "Quit did not end the program"
wait_for_exit 10 || fail "Quit did not end the program"
[ "$GAME_STATUS" = 0 ] || fail "Quit ended the program with status $GAME_STATUS"
note "Quit ends the program with status 0"
