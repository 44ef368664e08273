#!/usr/bin/env bash
# The table's file under Wine: tallyvex.exe loads and saves a table behind the user's own links,
# and writes only into the folder its load read from. The saves that the system fails are the
# file layer's contract (tests/files), run under Wine as windows_files_contract.
# Wine makes no Windows links (CreateSymbolicLinkW reports success and makes nothing, and so does
# mklink) and shows a Linux link as what it leads to. The programs take a name that led elsewhere
# than its folder for a link whose maker they cannot tell, which only its folder can vouch for:
# the links here are Linux links, followed in a folder only the user may write and refused in
# one that anyone may write. Another user's Windows link, and the rule on its owner, cannot be
# shown to Wine's programs.
# Usage: table_file.sh <wine> <tallyvex.exe>
#        (WINEPREFIX: the prefix)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/waits.sh"
WINE=$1
TALLYVEX=$(realpath "$2")
export WINEDEBUG=-all
root=$(mktemp -d "${TMPDIR:-/tmp}/brinx-table-windows.XXXXXX")
trap 'rm -rf "$root"' EXIT

# table NAME...: a table's 320 bytes, with the names in its first entries.
table() {
    python3 -c '
import sys
names = [name.encode() for name in sys.argv[1:]]
sys.stdout.buffer.write(b"".join(name.ljust(32, b"\0") for name in names).ljust(320, b"\0"))' "$@"
}
table alice bob >"$root/old.dat"
table bob >"$root/new.dat"

failures=0
cases=0
fail() {
    echo "FAIL: $1: $2"
    failures=$((failures + 1))
}

# Links, a row a case: what the case is | the name given to Tallyvex | the links, made in the
# case's folder, which holds elsewhere/scores.dat | the link that must stay a link (none: no
# link) | whether the table behind them is saved ("new") or cannot be opened ("old"). Tallyvex
# removes entry 0 and saves; a saved table is a new file (replaced, never written in place), and
# nothing may be left beside it.
while IFS='|' read -r what name links link expected; do
    case=$root/link-$((++cases))
    mkdir -p "$case/elsewhere"
    cp "$root/old.dat" "$case/elsewhere/scores.dat"
    (cd "$case" && eval "$links")
    before=$(stat -c %i "$case/elsewhere/scores.dat")
    output=$(cd "$case" && printf '1\n0\n' | "$WINE" "$TALLYVEX" "$name" 2>&1)
    status=$?
    if [ $status -ne "$([ "$expected" = new ] && echo 0 || echo 1)" ]; then
        fail "$what" "status $status, after this output: '$output'"
    elif ! cmp -s "$case/elsewhere/scores.dat" "$root/$expected.dat"; then
        fail "$what" "the table behind the link does not hold the $expected table"
    elif [ "$expected" = new ] && [ "$(stat -c %i "$case/elsewhere/scores.dat")" = "$before" ]; then
        fail "$what" "the table was written in place, not replaced"
    elif [ -n "$link" ] && [ ! -L "$case/$link" ]; then
        fail "$what" "$link is no longer a link"
    elif leftovers=$(find "$case" -name '*.save-*') && [ -n "$leftovers" ]; then
        fail "$what" "left beside it: $leftovers"
    else
        echo "ok: $what"
    fi
done <<'EOF'
a table with no link on its way|elsewhere/scores.dat|:||new
the table's own name is a link|scores.dat|ln -s elsewhere/scores.dat scores.dat|scores.dat|new
a folder on the way is a link|team/scores.dat|ln -s elsewhere team|team|new
a link leads to another link|scores.dat|ln -s hop.dat scores.dat && ln -s elsewhere/scores.dat hop.dat|hop.dat|new
a link in a folder anyone may write|shared/scores.dat|mkdir -m 777 shared && ln -s ../elsewhere/scores.dat shared/scores.dat|shared/scores.dat|old
EOF

# The save writes where the load read: once Tallyvex has listed team/scores.dat, the folder team
# is put aside and another with a table of its own takes its name. The save must fail, with
# neither table changed.
case=$root/swap
mkdir -p "$case/team"
cp "$root/old.dat" "$case/team/scores.dat"
mkfifo "$case/typed"
(cd "$case" && "$WINE" "$TALLYVEX" team/scores.dat <typed >output 2>&1; echo $? >status) &
exec {typed}>"$case/typed"
wait_until 60 grep -q 'Quit' "$case/output" 2>/dev/null
mv "$case/team" "$case/loaded"
mkdir "$case/team"
cp "$root/old.dat" "$case/team/scores.dat"
printf '1\n0\n' >&$typed
exec {typed}>&-
wait
what="a folder put in place of the one the load read from"
if [ "$(cat "$case/status")" != 1 ] || ! grep -q 'Could not write file: team/scores.dat' "$case/output"; then
    fail "$what" "status $(cat "$case/status"): $(tail -c 200 "$case/output")"
elif ! cmp -s "$case/team/scores.dat" "$root/old.dat" || ! cmp -s "$case/loaded/scores.dat" "$root/old.dat"; then
    fail "$what" "a table was written"
else
    echo "ok: $what"
fi

exit $((failures > 0))
