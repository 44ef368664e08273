#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh copy of the Wine prefix, as a player meets it:
# msiexec installs the .msi quietly for the user into %LOCALAPPDATA%\Programs\Brinx; the
# Start-menu entry "Brinx" starts brinx.exe --data-folder with the game's icon; Apps & features
# lists Brinx with its version, publisher and icon; the game started through the entry keeps its
# files in %LOCALAPPDATA%\Brinx and writes nothing into the install folder; the installer of a
# later version replaces the earlier one; uninstalling removes the programs and the entry and
# keeps the player's high-score table.
# Usage: installer.sh <wine> <cmake> <wixl> <msiinfo> <make_msi.cmake> <Windows build folder>
#                     <brinx.wxs> <brinx.ico> <version> <Wine prefix to copy>
set -uo pipefail
WINE=$1
CMAKE=$2
WIXL=$3
MSIINFO=$4
MAKE_MSI=$5
WINDOWS_DIR=$6
WXS=$7
ICON=$8
VERSION=$9
BASE_PREFIX=${10}
HERE=$(dirname "${BASH_SOURCE[0]}")
source "$HERE/../e2e/xsession.sh"
source "$HERE/fresh_prefix.sh"
WORK=$E2E_DIR

# The installers: this version's, and one of a later version made of the same files.
IFS=. read -r major minor patch _ <<<"$VERSION"
LATER="$major.${minor:-0}.$((${patch:-0} + 1))"
for version in "$VERSION" "$LATER"; do
    "$CMAKE" -D WIXL="$WIXL" -D WINDOWS_DIR="$WINDOWS_DIR" -D WXS="$WXS" -D ICON="$ICON" \
        -D VERSION="$version" -D OUTPUT="$WORK/brinx-$version.msi" -P "$MAKE_MSI" \
        >"$WORK/msi.log" 2>&1 || fail "cannot make the installer of $version: $(cat "$WORK/msi.log")"
done

# Installed for the user alone, which Windows does without asking for elevation: the package's
# word count says that it needs none (bit 8), and it sets no ALLUSERS.
word_count=$("$MSIINFO" suminfo "$WORK/brinx-$VERSION.msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p')
[ -n "$word_count" ] && [ $((word_count & 8)) = 8 ] || fail "the installer asks for elevation: $word_count"
"$MSIINFO" export "$WORK/brinx-$VERSION.msi" Property | grep -q '^ALLUSERS' &&
    fail "the installer sets ALLUSERS"
note "a per-user installer that needs no elevation"

# A fresh prefix of the test's own, with its server and X session.
wine_session_start "$BASE_PREFIX"

msiexec() {
    within 120 "$WINE" msiexec "$@" /qn </dev/null >"$WORK/msiexec.log" 2>&1
}
# The Unix path of a folder named by a Windows environment variable.
windows_folder() {
    local folder
    folder=$(within 60 "$WINE" cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r')
    within 60 "$WINE" winepath -u "$folder" 2>/dev/null
}
# The Apps & features entries named Brinx, one line each: "<version>|<publisher>".
uninstall_entries() {
    local root
    for root in HKLM HKCU; do
        within 60 "$WINE" reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s \
            </dev/null 2>/dev/null | tr -d '\r'
    done | awk -F '    ' '/^HKEY_/ { if (name == "Brinx") print version "|" publisher
                                        name = version = publisher = "" }
        $2 == "DisplayName" { name = $4 } $2 == "DisplayVersion" { version = $4 }
        $2 == "Publisher" { publisher = $4 }
        END { if (name == "Brinx") print version "|" publisher }'
}
# The icon that Apps & features shows for the product.
product_icon() {
    within 60 "$WINE" reg query 'HKCU\Software\Microsoft\Installer\Products' /s </dev/null 2>/dev/null |
        tr -d '\r' | awk -F '    ' '$2 == "ProductIcon" { print $4 }'
}
# The files in a folder, one relative name a line, sorted.
files_in() {
    (cd "$1" 2>/dev/null && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
}

msiexec /i "$WORK/brinx-$VERSION.msi" || fail "msiexec /i failed: $(cat "$WORK/msiexec.log")"
LOCAL=$(windows_folder LOCALAPPDATA)
ROAMING=$(windows_folder APPDATA)
[ -d "$LOCAL" ] && [ -d "$ROAMING" ] || fail "no user folders: '$LOCAL', '$ROAMING'"
PROGRAMS="$LOCAL/Programs/Brinx"
DATA="$LOCAL/Brinx"
SHORTCUT="$ROAMING/Microsoft/Windows/Start Menu/Programs/Brinx.lnk"
INSTALLED=$(printf '%s\n' brinx.exe checkpy3.py readme.txt tallyvex.exe)
[ "$(files_in "$PROGRAMS")" = "$INSTALLED" ] ||
    fail "%LOCALAPPDATA%\\Programs\\Brinx holds: $(files_in "$PROGRAMS" | tr '\n' ' ')"
[ ! -e "$DATA" ] || fail "installing made the data folder"
note "msiexec /i installs the programs, the update script and the readme into %LOCALAPPDATA%\\Programs\\Brinx"

[ -f "$SHORTCUT" ] || fail "no Start-menu entry Brinx.lnk"
shortcut=$(python3 "$HERE/read_shortcut.py" "$SHORTCUT") || fail "cannot read Brinx.lnk"
target=$(sed -n 's/^target: //p' <<<"$shortcut")
# The entry names the installed program, however Wine spells its Unix path; what winepath said,
# and its status, go into the message when it does not.
target_path=$(within 60 "$WINE" winepath -u "$target" 2>"$WORK/winepath.log")
status=$?
[ "$status" = 0 ] && [ -f "$target_path" ] && [ "$target_path" -ef "$PROGRAMS/brinx.exe" ] &&
    grep -qx 'arguments: --data-folder' <<<"$shortcut" ||
    fail "the Start-menu entry starts: $shortcut (winepath -u: '$target_path', status $status, $(cat "$WORK/winepath.log"))"
icon=$(sed -n 's/^icon: //p' <<<"$shortcut")
cmp -s "$ICON" "$(within 60 "$WINE" winepath -u "$icon" 2>/dev/null)" && grep -qx 'icon index: 0' <<<"$shortcut" ||
    fail "the Start-menu entry's icon is not the game's: $shortcut"
note "the Start-menu entry \"Brinx\" starts brinx.exe --data-folder, with the game's icon"

[ "$(uninstall_entries)" = "$VERSION|The Brinx developers" ] ||
    fail "Apps & features lists: $(uninstall_entries)"
cmp -s "$ICON" "$(within 60 "$WINE" winepath -u "$(product_icon)" 2>/dev/null)" ||
    fail "Apps & features shows another icon: $(product_icon)"
note "Apps & features lists Brinx $VERSION by The Brinx developers, with the game's icon"

# The game through its Start-menu entry, started from another folder: the first-start question
# answered No, the window closed. Its process is found among this prefix's.
game_ended() {
    local pid
    for pid in $(pgrep -f 'brinx\.exe --data-folder'); do
        grep -qzx "WINEPREFIX=$WINEPREFIX" "/proc/$pid/environ" 2>/dev/null && return 1
    done
    return 0
}
mkdir -p "$WORK/elsewhere"
start_from_menu() {
    (cd "$WORK/elsewhere" && exec "$WINE" start /unix "$SHORTCUT" </dev/null >/dev/null 2>&1)
}

# A file in the data folder's place: the game says so and ends before its window opens.
touch "$DATA"
start_from_menu
answer_box "Fatal Error" Return
wait_until 30 game_ended || fail "the game did not end after its \"Fatal Error\" box"
[ -z "$(find_window Brinx)" ] || fail "the game opened its window without its data folder"
rm "$DATA"
note "a file in the data folder's place: \"Fatal Error\", and the game ends"

start_from_menu
answer_box "Check For Updates" Escape
WIN=$(wait_for_window Brinx 60) || fail "no window \"Brinx\""
game_ended && fail "the game's window shows, but no brinx.exe --data-folder runs"
focus_window "$WIN"
press alt+F4
wait_until 30 game_ended || fail "closing the window did not end the game"
[ "$(cat "$DATA/check_for_updates.txt" 2>/dev/null)" = 0 ] ||
    fail "no answer in %LOCALAPPDATA%\\Brinx: $(files_in "$DATA" | tr '\n' ' ')"
[ "$(files_in "$PROGRAMS")" = "$INSTALLED" ] && [ -z "$(files_in "$WORK/elsewhere")" ] ||
    fail "the game wrote elsewhere: $(files_in "$PROGRAMS" | tr '\n' ' ')$(files_in "$WORK/elsewhere")"
note "the game started through the entry keeps its files in %LOCALAPPDATA%\\Brinx, made for it"

# A player's table, which neither the upgrade nor the uninstaller may touch.
head -c 320 /dev/urandom >"$WORK/highscores.dat"
cp "$WORK/highscores.dat" "$DATA/highscores.dat"

msiexec /i "$WORK/brinx-$LATER.msi" || fail "msiexec /i of $LATER failed: $(cat "$WORK/msiexec.log")"
[ "$(uninstall_entries)" = "$LATER|The Brinx developers" ] ||
    fail "after the upgrade Apps & features lists: $(uninstall_entries | tr '\n' ' ')"
[ "$(files_in "$PROGRAMS")" = "$INSTALLED" ] && [ -f "$SHORTCUT" ] ||
    fail "after the upgrade: $(files_in "$PROGRAMS" | tr '\n' ' ')"
cmp -s "$WORK/highscores.dat" "$DATA/highscores.dat" || fail "the upgrade changed the table"
note "the installer of $LATER replaces $VERSION: one entry in Apps & features, the table kept"

msiexec /x "$WORK/brinx-$LATER.msi" || fail "msiexec /x failed: $(cat "$WORK/msiexec.log")"
[ ! -e "$PROGRAMS" ] && [ ! -e "$SHORTCUT" ] ||
    fail "uninstalling left: $(files_in "$PROGRAMS" | tr '\n' ' ') $(ls "$SHORTCUT" 2>/dev/null)"
[ -z "$(uninstall_entries)" ] || fail "Apps & features still lists: $(uninstall_entries)"
cmp -s "$WORK/highscores.dat" "$DATA/highscores.dat" && [ -f "$DATA/check_for_updates.txt" ] ||
    fail "uninstalling touched the data folder: $(files_in "$DATA" | tr '\n' ' ')"
note "msiexec /x removes the programs, the entry and the listing, and keeps the player's table"
