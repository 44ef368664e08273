#!/usr/bin/env bash
# Takes the README's pictures with the real-window harness: the field at the start of a game and
# the game-over panel with a name typed. Not a test; run it by hand after a visible change.
# Usage: take_screenshots.sh <brinx executable> <folder for field.png and game-over.png>
source "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
BRINX=$(realpath "$1")
OUT=$(realpath "$2")

xsession_start
open_field "$BRINX"
press_until Right eval '! head_is_grey' || fail "Right did not start the crawler"
sleep 0.4
capture "$WIN" && cp "$SHOT" "$OUT/field.png"

game_over_band() { mean_between "$WIN" 255 415 70 80 0.95 1; }
wait_until 10 game_over_band || fail "no game over"
type_text "ACE" || fail "the typed name does not show"
capture "$WIN" && cp "$SHOT" "$OUT/game-over.png"
note "wrote $OUT/field.png and $OUT/game-over.png"
