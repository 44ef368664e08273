#!/usr/bin/env bash
# `brinx --help` (or -h) and `brinx --version` print their text and end with status 0, with no
# window (there is no display to open one on) and no file made: the folder they run in and the
# home folder stay empty, and the update-check settings are not written. With standard output
# closed for writing (/dev/full) the status is 1. Any other argument, alone or beside the options,
# is ignored: one line on standard error names it, and the game goes on as it would without it;
# with no display to open its window on, the game starting shows as its own reason for ending
# ("cannot open a window", status 1).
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
    output=$(cd "$WORK/here" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
        HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_CONFIG_HOME="$WORK/home/config" \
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

# Arguments the game does not know, alone or beside ones it knows: the line that names them, then
# what the known ones ask for. "game" is the game starting in this folder, "data folder" in its
# own data folder, which it makes.
while IFS='|' read -r arguments asks named; do
    read -ra words <<<"$arguments"
    rm -rf "${WORK:?}/here/"* "$WORK/home/"*
    run "${words[@]}"
    [ "$(head -n 1 "$WORK/stderr")" = "$named" ] ||
        fail "brinx $arguments did not name what it ignored first on standard error: $errors"
    case $asks in
    help | version)
        [ "$status" = 0 ] && [ "$output" = "$("$BRINX" "--$asks")" ] ||
            fail "brinx $arguments ended with status $status, printing: $output"
        [ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "brinx $arguments wrote more: $errors" ;;
    *)
        [ "$status" = 1 ] && grep -q '^Brinx: cannot open a window' "$WORK/stderr" ||
            fail "brinx $arguments did not start the game (status $status): $errors"
        [ -z "$output" ] || fail "brinx $arguments printed on standard output: $output" ;;
    esac
    made=$(cd "$WORK" && find here home -mindepth 1 | sort | tr '\n' ' ')
    expected_files=""
    [ "$asks" = "data folder" ] && expected_files="home/data home/data/brinx "
    [ "$made" = "$expected_files" ] || fail "brinx $arguments left: $made"
done <<'CASES'
--bogus|game|brinx: argument ignored: '--bogus'
-x|game|brinx: argument ignored: '-x'
highscores.dat|game|brinx: argument ignored: 'highscores.dat'
--data-folder --bogus|data folder|brinx: argument ignored: '--bogus'
scores.dat --data-folder -x|data folder|brinx: arguments ignored: 'scores.dat' '-x'
--run-update-script extra|game|brinx: arguments ignored: '--run-update-script' 'extra'
--help --bogus|help|brinx: argument ignored: '--bogus'
--version extra|version|brinx: argument ignored: 'extra'
CASES
echo "ok: other arguments are named on standard error and ignored: the game starts, or prints what it was asked"
