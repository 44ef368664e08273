#!/usr/bin/env bash
# `brinx --help` and `brinx --version` print their text and end with status 0, with no window
# (there is no display to open one on) and no file made: the folder they run in and the home
# folder stay empty, and the update-check settings are not written. With standard output
# closed for writing (/dev/full) the status is 1.
# Usage: information_options.sh <brinx executable>
set -uo pipefail
BRINX=$(realpath "$1")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brinx-options.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

mkdir "$WORK/here" "$WORK/home"
for option in --help --version; do
    output=$(cd "$WORK/here" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$WORK/home" \
        XDG_DATA_HOME="$WORK/home/data" XDG_CONFIG_HOME="$WORK/home/config" \
        XDG_CACHE_HOME="$WORK/home/cache" "$BRINX" "$option" </dev/null 2>"$WORK/stderr")
    status=$?
    [ "$status" = 0 ] || fail "brinx $option ended with status $status: $(cat "$WORK/stderr")"
    [ ! -s "$WORK/stderr" ] || fail "brinx $option wrote to standard error: $(cat "$WORK/stderr")"
    [ -z "$(ls -A "$WORK/here")" ] && [ -z "$(ls -A "$WORK/home")" ] ||
        fail "brinx $option left files: $(ls -AR "$WORK/here" "$WORK/home")"
    case $option in
    --help) grep -q '^Usage: brinx \[--data-folder\]$' <<<"$output" ||
        fail "no usage line in: $output" ;;
    --version) [ "$output" = "brinx 1.0" ] || fail "the version is \"$output\"" ;;
    esac
    echo "ok: brinx $option printed, ended with 0 and left both folders empty"

    (cd "$WORK/here" && "$BRINX" "$option" >/dev/full 2>/dev/null)
    [ $? = 1 ] || fail "brinx $option into a full device did not end with status 1"
done
echo "ok: a text that cannot be written ends with status 1"
