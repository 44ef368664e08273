#!/usr/bin/env bash
# Makes the throwaway Wine prefix the console tests share, unless it is there already, and keeps a
# Wine server running for it until wine_prefix_end.sh ends it: a program started while the last
# one's server shuts down may connect to it just before it ends, and then ends at once without a
# word. Run as root (as CI runs the tests), a copy owned by "nobody", with a server of its own, is
# made for the sessions that act as an ordinary user: Wine refuses a prefix that belongs to
# someone else. That copy lies in the temporary folder, which every user can reach, unlike a
# build folder in root's home; wine_prefix_end.sh removes it. Tests that need a Wine session of
# their own copy the prefix (fresh_prefix.sh).
# Usage: wine_prefix.sh <wine> <prefix folder> <user prefix base>   (the copy: <base>-65534)
set -euo pipefail
wine=$1
prefix=$2
users=$3
source "$(dirname "${BASH_SOURCE[0]}")/fresh_prefix.sh"
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEDEBUG=-all

# keep_server PREFIX [COMMAND PREFIX...]: a server for PREFIX that stays until it is told to end,
# started by the command given (the user's), in the background and without this script's output,
# which CTest waits for. Any server of an interrupted run ends first: it may be on its way out.
keep_server() {
    local folder=$1
    shift
    mkdir -p "$(wine_temp_folder "$folder")"
    [ $# = 0 ] || chown "$(stat -c %u:%g "$folder")" "$(wine_temp_folder "$folder")"
    local user=("$@" env WINEPREFIX="$folder" TMPDIR="$(wine_temp_folder "$folder")")
    "${user[@]}" "$server" -k >/dev/null 2>&1 || true
    "${user[@]}" "$server" -w >/dev/null 2>&1 || true
    start_services "$wine" "$server" "${user[@]}"
}

if [ ! -f "$prefix/system.reg" ]; then
    rm -rf "$prefix" "$(wine_temp_folder "$prefix")"
    mkdir -p "$(wine_temp_folder "$prefix")"
    # Without a display Wine makes the prefix without asking anything on screen. Wine's menu
    # builder would add its own entries to the desktop menu: off.
    TMPDIR=$(wine_temp_folder "$prefix") WINEPREFIX=$prefix WINEDLLOVERRIDES=winemenubuilder.exe=d \
        env -u DISPLAY "$wine" wineboot --init </dev/null >/dev/null 2>&1
    # The registry reaches the disk when the server ends: wait for that.
    TMPDIR=$(wine_temp_folder "$prefix") WINEPREFIX=$prefix "$server" -w
fi
keep_server "$prefix"
if [ "$(id -u)" = 0 ]; then
    copy_prefix "$prefix" "$users-65534"
    chown -R 65534:65534 "$users-65534"
    keep_server "$users-65534" setpriv --reuid=65534 --regid=65534 --clear-groups
fi
echo "ok: Wine prefix $prefix, with its server"
