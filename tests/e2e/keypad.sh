#!/usr/bin/env bash
# The keypad in the real window, as on Windows: with NumLock off its 8, 2, 4 and 6 are the arrow
# keys, steering the crawler and moving the game-over menu, and its Enter is Enter.
# Usage: keypad.sh <brinx executable>
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
BRINX=$(realpath "$1")

game_over_band() { mean_between "$WIN" 255 415 70 80 0.95 1; }
scores_band() { mean_between "$WIN" 205 505 110 40 0.95 1; }
# The head stays on the wall line that ended the game.
head_at() { mean_between "$WIN" $(($1 - 3)) $(($2 - 3)) 6 6 0.7 0.9; }
# The selected menu item is a filled white box; these strips hold no text.
submit_selected() { mean_between "$WIN" 515 183 30 6 0.95 1; }
new_game_selected() { mean_between "$WIN" 258 183 12 6 0.95 1; }
view_selected() { mean_between "$WIN" 258 147 30 6 0.95 1; }
quit_selected() { mean_between "$WIN" 258 107 30 6 0.95 1; }

# A fresh X server starts with NumLock off.
xsession_start
open_field "$BRINX"

# Keypad 4 starts the crawler to the left: it ends the game on the left wall. The key is held
# only until the head leaves its start cell: held on once the game is over it would move the menu.
head_left_start() { ! head_is_grey; }
press_until KP_Left head_left_start || fail "keypad 4 did not start the crawler"
wait_until 30 game_over_band || fail "keypad 4 did not end a game on a wall"
head_at 20 300 || fail "keypad 4 did not take the crawler to the left wall"
note "keypad 4 steers the crawler left"

# Submit is selected; keypad 4 selects New Game and keypad Enter starts it.
submit_selected || fail "Submit is not selected at the first game over"
press_until KP_Left new_game_selected || fail "keypad 4 did not select New Game"
press_until KP_Enter head_is_grey || fail "keypad Enter did not start a new game"
note "keypad 4 and Enter choose New Game"

# Keypad 8 takes the crawler up to the top wall.
press_until KP_Up head_left_start || fail "keypad 8 did not start the crawler"
wait_until 30 game_over_band || fail "keypad 8 did not end a game on a wall"
head_at 400 580 || fail "keypad 8 did not take the crawler to the top wall"
note "keypad 8 steers the crawler up"

# From New Game, keypad 6 selects Submit.
new_game_selected || fail "New Game is not selected after a New Game"
press_until KP_Right submit_selected || fail "keypad 6 did not select Submit"
note "keypad 6 moves the menu right"

# With NumLock on the keypad's digits are keys of their own: they move nothing and type nothing.
# Given keysyms, xdotool would switch NumLock off to type them, so the keypad's 4, 2 and 5 are
# pressed by their key codes in the X server's standard keymap.
press Num_Lock 83 88 84 Num_Lock
sleep 0.3
submit_selected || fail "keypad digits with NumLock on moved the menu"
capture "$WIN" && at_most "$(field_max 276 226 60 28)" 0.9 || fail "keypad digits typed a name"
note "with NumLock on, keypad digits move and type nothing"

# Keypad 2 selects View Highscores and keypad Enter shows the table.
press_until KP_Down view_selected || fail "keypad 2 did not select View Highscores"
press_until KP_Enter scores_band || fail "keypad Enter did not show the high scores"
note "keypad 2 and Enter choose View Highscores"

press_until Escape game_over_band || fail "Escape did not bring back the game-over panel"
press_until KP_Down quit_selected || fail "keypad 2 did not select Quit"
press_until KP_Enter eval '! game_running' || fail "keypad Enter did not choose Quit"
wait_for_exit 10 || fail "keypad 2 and Enter did not choose Quit"
[ "$GAME_STATUS" = 0 ] || fail "Quit ended the program with status $GAME_STATUS"
note "keypad 2 and Enter choose Quit"
