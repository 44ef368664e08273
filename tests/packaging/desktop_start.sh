#!/usr/bin/env bash
# The installed game started as the desktop menu starts it: its desktop entry's command line, run
# from another folder with a fresh home, makes ~/.local/share/brinx with private folders and keeps
# every file there. The first-start question and the Python folder warning are answered Yes, so
# the installed update script runs (found beside the real game, through the bin/ link); a game
# played to the wall and submitted writes the table there too.
# Usage: desktop_start.sh <cmake> <build folder>
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
CMAKE=$1
BUILD=$2

PREFIX="$E2E_DIR/prefix"
"$CMAKE" --install "$BUILD" --prefix "$PREFIX" >/dev/null || fail "cmake --install failed"
ENTRY="$PREFIX/share/applications/org.brinx.brinx.desktop"
EXEC=$(sed -n 's/^Exec=//p' "$ENTRY")
[ -n "$EXEC" ] || fail "the desktop entry has no Exec line"

PLAYER_HOME="$E2E_DIR/home"
DATA="$PLAYER_HOME/.local/share/brinx"
mkdir -p "$PLAYER_HOME"
make_game_folder none

xsession_start
# The folder the game is started from holds only the logs start_game writes.
# shellcheck disable=SC2086 # the Exec line is split into words as the desktop splits it
start_game env -u XDG_DATA_HOME HOME="$PLAYER_HOME" PATH="$PREFIX/bin:$PATH" $EXEC
answer_box "Check For Updates" Return
answer_box Warning Return
WIN=$(wait_for_window Brinx) || fail "no Brinx window"
focus_window "$WIN"
wait_until 20 head_is_grey || fail "the game did not start: no grey head at (400, 300)"
! find_window Warning >/dev/null || fail "a warning after the Python folder warning: no update script?"
note "started through \"$EXEC\"; the installed update script ran"
# The menu entry owns the window (its icon in a dock or task list) only when the two agree.
CLASS=$(sed -n 's/^StartupWMClass=//p' "$ENTRY")
xprop -id "$WIN" WM_CLASS | grep -q "\"$CLASS\"\$" ||
    fail "the window's class, $(xprop -id "$WIN" WM_CLASS), is not the entry's \"$CLASS\""
note "the window's class is the entry's StartupWMClass"

[ "$(cat "$DATA/check_for_updates.txt" 2>/dev/null)" = 1 ] ||
    fail "no check_for_updates.txt holding 1 in $DATA"
[ -f "$DATA/dirCheckFile.txt" ] || fail "no dirCheckFile.txt in $DATA"
for folder in .local .local/share .local/share/brinx; do
    [ "$(stat -c %a "$PLAYER_HOME/$folder")" = 700 ] || fail "~/$folder is not private"
done
note "the settings files are in ~/.local/share/brinx, made with mode 0700"

# Up takes the head to the wall in under a second; the game-over panel comes up with Submit
# selected, and Enter submits.
press_until Up eval '! head_is_grey' || fail "Up did not start the crawler"
game_over_band() { mean_between "$WIN" 255 415 70 80 0.95 1; }
wait_until 10 game_over_band || fail "the wall did not end the game"
type_text ab || fail "the typed name does not show"
press_until Return test -s "$DATA/highscores.dat" || fail "Submit wrote no highscores.dat in $DATA"
note "Submit writes highscores.dat there too"

press alt+F4
wait_for_exit 10 || fail "the close request did not end the program"
[ "$GAME_STATUS" = 0 ] || fail "closing ended the program with status $GAME_STATUS"
diff <(printf '%s\n' stderr.log stdout.log) <(ls "$GAME_DIR") >/dev/null ||
    fail "files left in the folder the game was started from: $(ls "$GAME_DIR")"
diff <(echo .local) <(ls -A "$PLAYER_HOME") >/dev/null ||
    fail "files left loose in the home folder: $(ls -A "$PLAYER_HOME")"
note "nothing in the starting folder or loose in the home folder"
