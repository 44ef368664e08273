#!/usr/bin/env bash
# Makes the throwaway Wine prefixes of the Windows tests, unless they are there already: the
# prefix the console tests share, and copies of it for the tests that need a Wine session of
# their own. All programs of one prefix share one Wine server and one desktop, whose display is
# fixed by the program that starts it, so the game's window under Xvfb gets a prefix to itself.
# Run as root (as CI runs the tests), a copy owned by "nobody" is made for the sessions that act
# as an ordinary user: Wine refuses a prefix that belongs to someone else. That copy lies in the
# temporary folder, which every user can reach, unlike a build folder in root's home.
# Usage: wine_prefix.sh <wine> <prefix folder> <user prefix base>
#        (copies: <prefix>-window, <user prefix base>-65534)
set -euo pipefail
wine=$1
prefix=$2
users=$3
export WINEDEBUG=-all WINEPREFIX=$prefix

# copy_prefix COPY [OWNER]
copy_prefix() {
    local copy="$1"
    [ -d "$copy" ] && return 0
    rm -rf "$copy.tmp"
    # Hard links: a prefix holds hundreds of megabytes of system files that Wine only reads, and
    # the files it does write it replaces whole. Across file systems it is copied whole.
    cp -al "$prefix" "$copy.tmp" 2>/dev/null || { rm -rf "$copy.tmp" && cp -a "$prefix" "$copy.tmp"; }
    # Debian's Wine notes in the prefix where its server's private folder is; the copy gets a
    # server and folder of its own.
    rm -f "$copy.tmp/wineserver"
    [ -n "${2:-}" ] && chown -R "$2:$2" "$copy.tmp"
    mv "$copy.tmp" "$copy"
}

if [ ! -f "$prefix/system.reg" ]; then
    rm -rf "$prefix" "$prefix"-* "$users"-*
    # Without a display Wine makes the prefix without asking anything on screen.
    env -u DISPLAY "$wine" wineboot --init </dev/null >/dev/null 2>&1
    # The registry reaches the disk when the server ends: wait for that.
    server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
    "$server" -w
fi
copy_prefix "$prefix-window"
[ "$(id -u)" = 0 ] && copy_prefix "$users-65534" 65534
echo "ok: Wine prefix $prefix"
