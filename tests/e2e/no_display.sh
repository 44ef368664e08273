#!/usr/bin/env bash
# Without a display no window can be made: the game says why on standard error and ends with
# status 1 instead of crashing.
# Usage: no_display.sh <brinx executable>
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/waits.sh"
BRINX=$(realpath "$1")
dir=$(mktemp -d "${TMPDIR:-/tmp}/brinx-nodisplay.XXXXXX")
trap 'rm -rf "$dir"' EXIT
printf 0 >"$dir/check_for_updates.txt"

(cd "$dir" && within 30 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    "$BRINX" </dev/null >"$dir/stdout.log" 2>"$dir/stderr.log")
status=$?
if [ "$status" != 1 ]; then
    echo "FAIL: ended with status $status, not 1" >&2
    cat "$dir/stderr.log" >&2
    exit 1
fi
grep -q 'Brinx: cannot open a window' "$dir/stderr.log" || {
    echo "FAIL: no reason on standard error:" >&2
    cat "$dir/stderr.log" >&2
    exit 1
}
echo "ok: without a display: '$(grep -m1 Brinx: "$dir/stderr.log")', status 1"
