#!/usr/bin/env bash
# Tries to break the high-score saves of the built programs, the way docs/reliability.md tells:
# saves killed at random moments, pairs of saves at once, files of every size, pipes, tables
# shared between users, a full disk, and the game's real window with a pipe for its table. Each
# check prints one line "ok: ..." or "FAIL: ..."; the exit status is the number of failures.
# Not part of the test command: some checks take minutes, and the last three need root (other
# users, a small tmpfs) or a display server.
#
# Usage: saves.sh <build folder> [check...]
#   checks: kills [count]  pairs [count]  sizes  pipe  shared  full-disk  game-pipe
#   (all of them, with 2000 kills and 2000 pairs, when none is named)
set -uo pipefail
BUILD=$(realpath "$1")
shift
TALLYVEX=$BUILD/tallyvex
BRINX=$BUILD/brinx
# Every user may enter the work folder, so that the checks can run the program as other users.
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brinx-saves.XXXXXX")
chmod 755 "$WORK"
cp "$TALLYVEX" "$WORK/tallyvex"
TALLYVEX=$WORK/tallyvex
FAILURES=0
trap 'mountpoint -q "$WORK/disk" && umount "$WORK/disk"; rm -rf "$WORK"' EXIT

ok() { echo "ok: $*"; }
failed() {
    echo "FAIL: $*"
    FAILURES=$((FAILURES + 1))
}

# The same 700 bytes in every run, so that a failure can be replayed.
BLOB=$WORK/blob
seq -f '%04g' 0 174 | tr -d '\n' >"$BLOB"

# table FILE: a 320-byte table from the blob
table() { head -c 320 "$BLOB" >"$1"; }

# whole_table FILE ORIGINAL: FILE is ORIGINAL with at most entry 0's score (bytes 20..23) changed.
whole_table() {
    [ "$(stat -c %s "$1")" = 320 ] &&
        cmp -s <(head -c 20 "$1") <(head -c 20 "$2") &&
        cmp -s <(tail -c 296 "$1") <(tail -c 296 "$2")
}

# score FILE: entry 0's score as a number
score() { od -An -t d4 -j 20 -N 4 "$1" | tr -d ' '; }

# set_score FILE SCORE [USER...]: Tallyvex changes entry 0's score; prints its exit status
set_score() {
    local file=$1 value=$2
    shift 2
    printf '2\n0\n2\n%s\n' "$value" | "$@" "$TALLYVEX" "$file" >/dev/null 2>&1
    echo $?
}

leftovers() { find "$(dirname "$1")" -maxdepth 1 -name "$(basename "$1").save-*" | wc -l; }

check_kills() {
    local count=${1:-2000} file=$WORK/kills/highscores.dat killed=0 torn=0 left=0 most=0
    mkdir -p "$WORK/kills"
    table "$file"
    cp "$file" "$WORK/kills.original"
    for i in $(seq 1 "$count"); do
        printf '2\n0\n2\n%s\n' "$i" | "$TALLYVEX" "$file" >/dev/null 2>&1 &
        local pid=$!
        sleep "0.00$((RANDOM % 6))"
        kill -9 "$pid" 2>/dev/null
        # The shell's note of the killed job goes nowhere.
        { wait "$pid"; } 2>/dev/null
        [ $? = 137 ] && killed=$((killed + 1))
        whole_table "$file" "$WORK/kills.original" || torn=$((torn + 1))
        left=$(leftovers "$file")
        [ "$left" -gt "$most" ] && most=$left
    done
    set_score "$file" 1 >/dev/null
    left=$(leftovers "$file")
    local summary="$count saves, $killed killed mid-run, $torn torn files, at most $most leftover(s) at once, $left after the next save"
    if [ "$torn" = 0 ] && [ "$left" = 0 ]; then ok "kill -9: $summary"; else failed "kill -9: $summary"; fi
}

check_pairs() {
    local count=${1:-2000} file=$WORK/pairs/highscores.dat bad=0
    mkdir -p "$WORK/pairs"
    table "$file"
    cp "$file" "$WORK/pairs.original"
    for i in $(seq 1 "$count"); do
        set_score "$file" "$i" >"$WORK/pairs/a" &
        set_score "$file" "-$i" >"$WORK/pairs/b" &
        wait
        local value
        value=$(score "$file")
        if [ "$(cat "$WORK/pairs/a")$(cat "$WORK/pairs/b")" != 00 ] ||
            ! whole_table "$file" "$WORK/pairs.original" ||
            { [ "$value" != "$i" ] && [ "$value" != "-$i" ]; } || [ "$(leftovers "$file")" != 0 ]; then
            bad=$((bad + 1))
        fi
    done
    if [ "$bad" = 0 ]; then ok "concurrent saves: $count pairs, each left one whole table of the two and nothing beside"; else failed "concurrent saves: $bad of $count pairs went wrong"; fi
}

check_sizes() {
    local file=$WORK/sizes.dat expected=$WORK/sizes.expected bad=""
    for size in $(seq 0 700); do
        head -c "$size" "$BLOB" >"$file"
        local kept=$((size < 320 ? size : 320))
        { head -c "$kept" "$BLOB"; head -c $((320 - kept)) /dev/zero; } >"$expected"
        printf '\x07\x00\x00\x00' | dd of="$expected" bs=1 seek=20 conv=notrunc status=none
        if [ "$(set_score "$file" 7)" != 0 ] || ! cmp -s "$file" "$expected"; then
            bad="$bad $size"
        fi
    done
    if [ -z "$bad" ]; then ok "file sizes 0..700: each loaded as far as it goes and saved as exactly 320 bytes"; else failed "file sizes:$bad"; fi
}

check_pipe() {
    local fifo=$WORK/pipe.dat output status
    mkfifo "$fifo"
    output=$(timeout 10 "$TALLYVEX" "$fifo" </dev/null)
    status=$?
    if [ "$status" = 1 ] && [ "$output" = "Could not open file: $fifo" ] && [ -p "$fifo" ]; then
        ok "pipe: Tallyvex says it cannot open it and ends at once"
    else
        failed "pipe: Tallyvex ended with $status (124: still waiting after 10 s), said '$output'"
    fi
}

# shared_case WHAT FOLDER-MODE FOLDER-GROUP OWNER:GROUP MODE LINK SAVER-SETPRIV EXPECTED-STATUS
shared_case() {
    local what=$1 folder=$WORK/shared-$RANDOM
    mkdir "$folder"
    chown "0:$3" "$folder"
    chmod "$2" "$folder"
    table "$folder/highscores.dat"
    cp "$folder/highscores.dat" "$WORK/shared.original"
    chown "$4" "$folder/highscores.dat"
    chmod "$5" "$folder/highscores.dat"
    [ "$6" = link ] && ln "$folder/highscores.dat" "$folder/other.dat"
    local before status after
    before=$(stat -c '%u:%g %a' "$folder/highscores.dat")
    # shellcheck disable=SC2086
    status=$(set_score "$folder/highscores.dat" 42 setpriv $7)
    after=$(stat -c '%u:%g %a' "$folder/highscores.dat")
    local content=changed
    cmp -s "$folder/highscores.dat" "$WORK/shared.original" && content=unchanged
    [ "$6" = link ] && ! cmp -s "$folder/highscores.dat" "$folder/other.dat" && content="$content, other name differs"
    local summary="$what: status $status, $before -> $after, table $content, $(leftovers "$folder/highscores.dat") leftover(s)"
    local wanted=unchanged
    [ "$8" = 0 ] && wanted=changed
    if [ "$status" = "$8" ] && [ "$before" = "$after" ] && [ "$content" = "$wanted" ] &&
        [ "$(leftovers "$folder/highscores.dat")" = 0 ]; then
        ok "$summary"
    else
        failed "$summary"
    fi
}

check_shared() {
    [ "$(id -u)" = 0 ] || { echo "skipped: shared tables need root"; return; }
    local ann='--reuid 1001 --regid 1001' ben='--reuid 1002 --regid 1002'
    shared_case "group member's save in a group folder" 2770 2000 1001:2000 660 - "$ben --groups 2000" 0
    shared_case "owner's save keeps the group" 770 2000 1001:2000 640 - "$ann --groups 2000" 0
    shared_case "another user's world-writable table in a sticky folder" 1777 0 1001:1001 666 - "$ben --clear-groups" 0
    shared_case "table with a second name" 777 0 1001:1001 644 link "$ann --clear-groups" 0
    shared_case "write-only table" 777 0 1001:1001 200 - "$ann --clear-groups" 1
}

check_full_disk() {
    [ "$(id -u)" = 0 ] || { echo "skipped: a full disk needs root to mount a small tmpfs"; return; }
    local disk=$WORK/disk
    mkdir "$disk"
    mount -t tmpfs -o size=64k,mode=755 tmpfs "$disk" || { failed "full disk: cannot mount a tmpfs"; return; }
    table "$disk/plain.dat"
    table "$disk/linked.dat"
    ln "$disk/linked.dat" "$disk/other.dat"
    cp "$disk/plain.dat" "$WORK/disk.original"
    head -c 1M /dev/zero >"$disk/filler" 2>/dev/null
    local plain linked
    plain=$(set_score "$disk/plain.dat" 5)
    linked=$(set_score "$disk/linked.dat" 6)
    local summary="replaced table: status $plain, $(cmp -s "$disk/plain.dat" "$WORK/disk.original" && echo unchanged || echo changed); in-place table (two names): status $linked, score $(score "$disk/linked.dat"); $(ls "$disk" | grep -c save-) leftover(s)"
    if [ "$plain" = 1 ] && cmp -s "$disk/plain.dat" "$WORK/disk.original" && [ "$linked" = 0 ] &&
        [ "$(score "$disk/linked.dat")" = 6 ] && ! ls "$disk" | grep -q save-; then
        ok "full disk: $summary"
    else
        failed "full disk: $summary"
    fi
    umount "$disk"
}

check_game_pipe() {
    command -v Xvfb >/dev/null || { echo "skipped: the game's window needs Xvfb"; return; }
    (
        # shellcheck source=../e2e/xsession.sh
        source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
        xsession_start
        make_game_folder 0
        mkfifo "$GAME_DIR/highscores.dat"
        start_game "$BRINX"
        WIN=$(wait_for_window Brinx) || fail "no Brinx window with a pipe for its table"
        focus_window "$WIN"
        wait_until 20 head_is_grey || fail "the field is not drawn"
        press alt+F4
        wait_for_exit 10 || fail "the close request did not end the game"
        [ "$GAME_STATUS" = 0 ] || fail "the game ended with $GAME_STATUS"
    ) >"$WORK/game.log" 2>&1
    if [ $? = 0 ]; then ok "game with a pipe for its table: window drawn, closed with status 0"; else failed "game with a pipe: $(grep FAIL "$WORK/game.log")"; fi
}

[ $# = 0 ] && set -- kills pairs sizes pipe shared full-disk game-pipe
while [ $# -gt 0 ]; do
    check=$1
    shift
    count=""
    if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
        count=$1
        shift
    fi
    case $check in
    kills) check_kills $count ;;
    pairs) check_pairs $count ;;
    sizes) check_sizes ;;
    pipe) check_pipe ;;
    shared) check_shared ;;
    full-disk) check_full_disk ;;
    game-pipe) check_game_pipe ;;
    *) failed "no check named $check" ;;
    esac
done
exit "$FAILURES"
