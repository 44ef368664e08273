#!/usr/bin/env bash
# brinx.exe under Wine on a private Xvfb with openbox, through the real-window harness of
# tests/e2e: the program asks for no elevation; the window "Brinx" appears with the class, styles,
# place, icon and pixel format the game sets up; the field is drawn the right way up and its
# texts read as GDI draws them in the game's font, spaces included; Escape shows the high-score
# panel; the wall ends the game and the game-over panel's lines read right; closing the window
# ends the game with status 0.
# Usage: brinx_window.sh <wine> <brinx.exe> <folder of the Windows test programs> <Wine prefix
#                       to copy>
set -uo pipefail
WINE=$1
BRINX_EXE=$(realpath "$2")
PROGRAMS=$(realpath "$3")
BASE_PREFIX=$4
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
source "$(dirname "${BASH_SOURCE[0]}")/fresh_prefix.sh"

# The manifest is stored in the program as written: the game runs at its caller's level.
level=$(grep -ao 'requestedExecutionLevel level="[A-Za-z]*"' "$BRINX_EXE")
[ "$level" = 'requestedExecutionLevel level="asInvoker"' ] || fail "the manifest asks for: $level"
note "the manifest asks for no elevation"

wine_session_start "$BASE_PREFIX"
make_game_folder 0
start_windows_game "$BRINX_EXE"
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

# The window as Wine reports it. The outer size and the client's offset follow this system's
# frame, which the probe reports as the rectangle AdjustWindowRectEx makes of (0, 0, 800, 600).
# The probe is given a minute; its own limit, far longer, only makes sure it ends. Its lines go
# to a file, not a pipe, which Wine's background programs could hold open after it ends.
within 60 "$WINE" "$PROGRAMS/window_probe.exe" Brinx 3600 </dev/null >"$E2E_DIR/probe.txt" 2>/dev/null
status=$?
[ "$status" != 124 ] || fail "the window probe had no report from the game after 60 s"
[ "$status" = 0 ] || fail "the window probe: $(tr -d '\r' <"$E2E_DIR/probe.txt" | tail -n 1)"
probe=$(tr -d '\r' <"$E2E_DIR/probe.txt")
read -r left top right bottom < <(sed -n 's/^frame of 800x600: //p' <<<"$probe" | tr ',' ' ')
[ -n "${bottom:-}" ] || fail "no frame from the window probe: $probe"
# Class style CS_OWNDC | CS_HREDRAW | CS_VREDRAW; style WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS |
# WS_CLIPCHILDREN | WS_VISIBLE; extended style WS_EX_APPWINDOW | WS_EX_WINDOWEDGE.
expected="title: Brinx
class: OpenGL
class style: 0x23
style: 0x16cf0000
extended style: 0x40100
window: 0,0 $((right - left))x$((bottom - top))
client: 800x600 at $((-left)),$((-top))
frame of 800x600: $left,$top,$right,$bottom
icon: 32x32, resource 101 of the program"
[ "$(head -n 9 <<<"$probe")" = "$expected" ] ||
    fail "the window's properties differ: $(diff <(echo "$expected") <(head -n 9 <<<"$probe"))"
# Double-buffered RGBA for a window with OpenGL (flags 0x25 at least), 32 colour bits and a
# depth buffer of 16 bits or more, on the main plane.
format=$(sed -n 's/^pixel format: //p' <<<"$probe")
read -r _ flags _ type _ _ colour _ _ depth _ layer <<<"${format//,/}"
[ -n "${layer:-}" ] && [ $((flags & 0x25)) = $((0x25)) ] && [ "$type" = 0 ] &&
    [ "$colour" = 32 ] && [ "$depth" -ge 16 ] && [ "$layer" = 0 ] ||
    fail "the pixel format is: $format"
note "class, styles, place, icon and pixel format as the game sets them up"

# The game's texts next to GDI's drawing of them in the font the game asks for (under Wine a
# stand-in for "Courier New"): text_reference.exe writes each text as <n>.pgm with the column of
# its origin and the row of its baseline. The rows that hold ink are compared, and the columns
# from the left margin to the end of the text's advance, so a text that ends in a space proves
# that space is there.
REFERENCES="$E2E_DIR/references"
mkdir -p "$REFERENCES"
# reference[TEXT]: "<file> <width> <origin column> <baseline row> <ink rows> <first ink row>"
declare -A reference
make_references() {
    local texts=("$@") n=0 file width height originX baseline
    declare -A ink
    while read -r file width height originX baseline; do
        reference[${texts[n++]}]="$file $width $originX $baseline"
    done < <(cd "$REFERENCES" && "$WINE" "$PROGRAMS/text_reference.exe" "$@" </dev/null 2>/dev/null |
        tr -d '\r')
    [ "$n" = $# ] || fail "text_reference.exe drew $n of $# texts"
    # The ink's bounding box of every reference: "<file> <width>x<height>+<x>+<y>".
    while read -r file box; do
        ink[$file]=$(sed 's/^[0-9]*x\([0-9]*\)+[0-9]*+\([0-9]*\)$/\1 \2/' <<<"$box")
    done < <(cd "$REFERENCES" && identify -format '%f %@\n' ./*.pgm)
    for file in "${texts[@]}"; do
        reference[$file]+=" ${ink[${reference[$file]%% *}]}"
    done
}

# text_reads X Y TEXT [white|black]: the text drawn at raster position (X, Y) of the last capture
# is GDI's drawing of it, pixel for pixel but for at most 4.
text_reads() {
    local x=$1 y=$2 text=$3 ink=${4:-white}
    local file width originX baseline height skip
    read -r file width originX baseline height skip <<<"${reference[$text]}"
    # The reference's row r is the capture's row r - baseline + 600 - y; the part outside the
    # client area is not compared.
    local top=$((skip - baseline + FIELD_HEIGHT - y))
    [ "$top" -lt 0 ] && skip=$((skip - top)) && height=$((height + top)) && top=0
    [ $((top + height)) -gt "$FIELD_HEIGHT" ] && height=$((FIELD_HEIGHT - top))
    width=$((width - originX))
    local negate=""
    [ "$ink" = black ] && negate=-negate
    # The wall's top and bottom lines (capture rows 18 to 20 and 578 to 580) may cross the ink
    # of the title and the status line; those rows are left out of both images.
    local differing
    differing=$(convert "$REFERENCES/$file" -crop "${width}x${height}+0+${skip}" +repage \
        \( "$SHOT" -crop "${width}x${height}+$((x - originX))+${top}" +repage -colorspace Gray \
        $negate \) -threshold 50% -fill black \
        -draw "rectangle 0,$((18 - top)) $width,$((20 - top))" \
        -draw "rectangle 0,$((578 - top)) $width,$((580 - top))" \
        -compose Difference -composite -format '%[fx:round(mean * w * h)]' info: 2>&1)
    [ "$differing" -le 4 ] 2>/dev/null || {
        echo "\"$text\" at ($x, $y): $differing pixels differ" >&2
        return 1
    }
}

# Ink within the first 14 columns after TEXT drawn at (X, Y): the number that follows it.
followed_by_ink() {
    local x=$1 y=$2 text=$3 file width originX
    read -r file width originX _ <<<"${reference[$text]}"
    at_least "$(field_max $((x + width - 2 * originX)) "$y" 14 17)" 0.9
}

make_references "Brinx" "Score: 0" "Peak: 0" "Lives: 3" "Game Over" "Final Score: " \
    "Peak Score: " "Lives Left: 3" "Enter Your Username:" "New Game" "Submit" \
    "View Highscores" "Quit"
capture "$WIN"
text_reads 366 584 "Brinx" || fail "the title does not read \"Brinx\""
text_reads 25 4 "Score: 0" && text_reads 200 4 "Peak: 0" && text_reads 664 4 "Lives: 3" ||
    fail "the status line does not read \"Score: 0\", \"Peak: 0\", \"Lives: 3\""
note "the title and the status line read right, with a space after \"Score:\""

# The high-score panel's white header band.
panel_shown() {
    mean_between "$WIN" 205 535 100 10 0.95 1
}
at_most "$(field_mean 205 535 100 10)" 0.05 || fail "the high-score panel shows before Escape"
press_until Escape panel_shown || fail "Escape did not show the high-score panel"
note "Escape shows the high-score panel"
press_until Escape mean_between "$WIN" 205 535 100 10 0 0.05 || fail "Escape did not close the panel"

# Up takes the head to the top wall. The score depends on the food met on the way, so its lines
# are compared up to the number, which must follow at once.
press_until Up eval '! head_is_grey' || fail "Up did not start the crawler"
game_over_band() { mean_between "$WIN" 255 415 70 80 0.95 1; }
wait_until 10 game_over_band || fail "the wall did not end the game"
sleep 0.3
capture "$WIN"
text_reads 337 450 "Game Over" black || fail "the panel's title does not read \"Game Over\""
for line in "260 380 Final Score: " "260 350 Peak Score: "; do
    read -r x y text <<<"$line"
    text_reads "$x" "$y" "$text " && followed_by_ink "$x" "$y" "$text " ||
        fail "the panel does not read \"$text \" and a number"
done
text_reads 260 320 "Lives Left: 3" && text_reads 260 280 "Enter Your Username:" ||
    fail "the panel does not read \"Lives Left: 3\" and \"Enter Your Username:\""
# The menu at the first game over: Submit selected (black on its white box), the others not.
text_reads 270 193 "New Game" && text_reads 434 193 "Submit" black &&
    text_reads 295 153 "View Highscores" && text_reads 372 113 "Quit" ||
    fail "the game-over menu does not read right"
note "the game-over panel reads right"

focus_window "$WIN"
press alt+F4
wait_for_windows_exit 20 || fail "closing the window did not end the game"
[ "$GAME_STATUS" = 0 ] || fail "closing the window ended the game with status $GAME_STATUS"
note "closing the window ends the game with status 0"
