#!/usr/bin/env bash
# Makes the throwaway Wine prefix that the Windows tests share, unless it is there already. Run
# as root (as CI runs the tests), it also makes a copy owned by "nobody" for the sessions that
# act as an ordinary user: Wine refuses a prefix that belongs to someone else.
# Usage: wine_prefix.sh <wine> <prefix folder>
set -euo pipefail
wine=$1
prefix=$2
export WINEDEBUG=-all WINEPREFIX=$prefix

if [ ! -f "$prefix/system.reg" ]; then
    rm -rf "$prefix" "$prefix-65534"
    # Without a display Wine makes the prefix without asking anything on screen.
    env -u DISPLAY "$wine" wineboot --init </dev/null >/dev/null 2>&1
    # The registry reaches the disk when the server ends: wait for that.
    server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
    "$server" -w
fi
if [ "$(id -u)" = 0 ] && [ ! -d "$prefix-65534" ]; then
    cp -a "$prefix" "$prefix-65534.tmp"
    # Debian's Wine notes in the prefix where its server's private folder is; the copy's user
    # gets a server and folder of their own.
    rm -f "$prefix-65534.tmp/wineserver"
    chown -R 65534:65534 "$prefix-65534.tmp"
    mv "$prefix-65534.tmp" "$prefix-65534"
fi
echo "ok: Wine prefix $prefix"
