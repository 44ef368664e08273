#!/usr/bin/env bash
# `brinx --help` (or -h) and `brinx --version` print their text and end with status 0, with no
# window (there is no display to open one on) and no file made: the folder they run in and the
# home folder stay empty, and the update-check settings are not written. With standard output
# closed for writing (/dev/full) the status is 1. An argument the game does not know prints the
# usage on standard error, naming the argument, and ends with status 2, just as quietly.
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
# run ARGUMENT...: the game in the empty folder with no display and an empty home; sets output
# (standard output), errors (standard error) and status.
run() {
    output=$(cd "$WORK/here" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$WORK/home" \
        XDG_DATA_HOME="$WORK/home/data" XDG_CONFIG_HOME="$WORK/home/config" \
        XDG_CACHE_HOME="$WORK/home/cache" "$BRINX" "$@" </dev/null 2>"$WORK/stderr")
    status=$?
    errors=$(cat "$WORK/stderr")
}

for option in --help -h --version; do
    run "$option"
    [ "$status" = 0 ] || fail "brinx $option ended with status $status: $(cat "$WORK/stderr")"
    [ ! -s "$WORK/stderr" ] || fail "brinx $option wrote to standard error: $(cat "$WORK/stderr")"
    [ -z "$(ls -A "$WORK/here")" ] && [ -z "$(ls -A "$WORK/home")" ] ||
        fail "brinx $option left files: $(ls -AR "$WORK/here" "$WORK/home")"
    case $option in
    --help) grep -q '^Usage: brinx \[--data-folder\]$' <<<"$output" ||
        fail "no usage line in: $output" ;;
    -h) [ "$output" = "$("$BRINX" --help)" ] || fail "brinx -h printed other than --help: $output" ;;
    --version) [ "$output" = "brinx 1.0" ] || fail "the version is \"$output\"" ;;
    esac
    echo "ok: brinx $option printed, ended with 0 and left both folders empty"

    (cd "$WORK/here" && "$BRINX" "$option" >/dev/full 2>/dev/null)
    [ $? = 1 ] || fail "brinx $option into a full device did not end with status 1"
done
echo "ok: a text that cannot be written ends with status 1"

# Arguments the game does not know, alone or beside ones it knows, and the argument named.
while IFS='|' read -r arguments named; do
    read -ra words <<<"$arguments"
    run "${words[@]}"
    [ "$status" = 2 ] || fail "brinx $arguments ended with status $status, not 2"
    [ -z "$output" ] || fail "brinx $arguments printed on standard output: $output"
    grep -q "^brinx: .*'$named'$" <<<"$errors" && grep -q '^Usage: brinx \[--data-folder\]$' <<<"$errors" ||
        fail "brinx $arguments did not name '$named' and print the usage on standard error: $errors"
    [ -z "$(ls -A "$WORK/here")" ] && [ -z "$(ls -A "$WORK/home")" ] ||
        fail "brinx $arguments left files: $(ls -AR "$WORK/here" "$WORK/home")"
done <<'CASES'
--bogus|--bogus
-x|-x
highscores.dat|highscores.dat
--data-folder --bogus|--bogus
--help --bogus|--bogus
--version extra|extra
CASES
echo "ok: unknown arguments print the usage on standard error and end with status 2, leaving nothing"
