#!/usr/bin/env bash
# The Wine prefixes of the tests and their servers: the shared prefix has one server kept for the
# whole run, the same one before, between and after two programs (a server that ends when the
# last program does may be ending just as the next one connects, which then ends without a word);
# and a copy of a prefix shares no file that Wine writes with it (a registry written through the
# copy stays out of the prefix's, and only programs, libraries and tables are linked).
# Usage: wine_servers.sh <wine>   (WINEPREFIX: the shared prefix, TMPDIR: its server's folder)
set -uo pipefail
WINE=$1
source "$(dirname "${BASH_SOURCE[0]}")/fresh_prefix.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/waits.sh"
export WINEDEBUG=-all
SERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The process id of the server of WINEPREFIX: the server works in its folder in TMPDIR.
server_of_prefix() {
    local pid
    for pid in $(pgrep -x wineserver64; pgrep -x wineserver32; pgrep -x wineserver); do
        [[ $(readlink "/proc/$pid/cwd") == "$TMPDIR"/* ]] && echo "$pid" && return 0
    done
    return 1
}
run_program() {
    within 60 "$WINE" cmd /c exit </dev/null >/dev/null 2>&1
}

first=$(server_of_prefix) || fail "no server is kept for the prefix before its first program"
run_program || fail "a program in the prefix failed"
between=$(server_of_prefix) || fail "the prefix's server ended with its program"
run_program || fail "a second program in the prefix failed"
after=$(server_of_prefix)
[ -n "$first" ] && [ "$first" = "$between" ] && [ "$between" = "$after" ] &&
    echo "ok: one server kept for the prefix across two programs" ||
    fail "the prefix's server changed: ${first:-none}, ${between:-none}, ${after:-none}"

# A copy with a server of its own writes its registry; the prefix's stays as it was.
work=$(mktemp -d "$TMPDIR/copy.XXXXXX")
trap 'WINEPREFIX=$work/prefix TMPDIR=$work/tmp "$SERVER" -k 2>/dev/null; rm -rf "$work"' EXIT
copy_prefix "$WINEPREFIX" "$work/prefix" || fail "cannot copy the prefix"
mkdir "$work/tmp"
WINEPREFIX=$work/prefix TMPDIR=$work/tmp within 60 "$WINE" reg add \
    'HKCU\Software\Brinx test' /v copy /d yes /f </dev/null >/dev/null 2>&1 ||
    fail "cannot write the copy's registry"
# -w returns once the copy's server has saved its registry and ended.
WINEPREFIX=$work/prefix TMPDIR=$work/tmp within 60 "$SERVER" -w
grep -q 'Brinx test' "$work/prefix/user.reg" || fail "the copy's registry was not saved"
# The prefix's own server may save its registry meanwhile: what matters is the copy's key.
! grep -q 'Brinx test' "$WINEPREFIX"/*.reg || fail "writing the copy's registry wrote the prefix's"
shared=$(cd "$work/prefix" && find . -type f -links +1 ! \( -name '*.dll' -o -name '*.exe' \
    -o -name '*.nls' -o -name '*.sys' -o -name '*.drv' \) | head -n 5)
[ -z "$shared" ] || fail "the copy shares with the prefix: $shared"
[ $failures = 0 ] && echo "ok: a copy of the prefix shares no file Wine writes with it"
exit $((failures > 0))
