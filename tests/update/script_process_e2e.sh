#!/usr/bin/env bash
# The real game with a script beside it that uses the process it runs in, case by case from the
# table both systems share (script_process_cases.tsv): a script that reads its standard input
# reads nothing, and the check goes on; a script that starts a helper holding every descriptor its
# process has and then ends its process without answering is "missing" at once; one that starts
# such a helper and answers 1 is "Update Required". Each time the game plays once the box is
# answered, and a helper still runs after the game has ended: it is the script's own.
# Usage: script_process_e2e.sh <brinx executable> <table of cases>
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/xsession.sh"
BRINX=$(realpath "$1")
CASES=$(realpath "$2")

# The helper the case's script started, ended however the test ends.
end_helper() {
    if [ -n "$GAME_DIR" ] && [ -s "$GAME_DIR/helper.pid" ]; then
        kill "$(cat "$GAME_DIR/helper.pid")" 2>/dev/null
    fi
    return 0
}
trap 'end_helper; xsession_cleanup' EXIT

# What every case's script starts with: helper() starts `sleep 3600` with every descriptor of the
# script's process passed on to it, and writes its id into helper.pid.
# shellcheck disable=SC2016
PREAMBLE='import os, subprocess, sys
def helper():
    held = []
    for name in os.listdir("/proc/self/fd"):
        try:
            os.fstat(int(name))
            held.append(int(name))
        except OSError:
            pass
    process = subprocess.Popen(["sleep", "3600"], pass_fds=[fd for fd in held if fd > 2])
    with open("helper.pid", "w") as file:
        file.write(str(process.pid))
'

# box_of OUTCOME: the title of the box the outcome shows, none for "field".
box_of() {
    case $1 in
    missing) echo Warning ;;
    required) echo "Update Required" ;;
    esac
}

xsession_start
cases=0
while IFS=$'\t' read -r name outcome source; do
    [[ -z $name || $name == \#* ]] && continue
    cases=$((cases + 1))
    rm -rf "$E2E_DIR/game"
    make_game_folder 1
    mkdir -p "$GAME_DIR/Lib" "$GAME_DIR/DLLs"
    cp "$BRINX" "$GAME_DIR/brinx"
    printf '%s%s\n' "$PREAMBLE" "$source" >"$GAME_DIR/checkpy3.py"
    start_game "$GAME_DIR/brinx"
    title=$(box_of "$outcome")
    if [ -n "$title" ]; then
        wait_for_window "$title" 20 >/dev/null || fail "$name: no \"$title\" box"
        answer_box "$title" Return
    fi
    WIN=$(wait_for_window Brinx) || fail "$name: no Brinx window"
    wait_until 20 head_is_grey || fail "$name: the game did not start: no grey head at (400, 300)"
    for other in Warning "Update Required"; do
        [ "$other" = "$title" ] || ! find_window "$other" >/dev/null ||
            fail "$name: a \"$other\" box"
    done
    game_running || fail "$name: the game ended"
    stop_game
    if [ -f "$GAME_DIR/helper.pid" ]; then
        kill -0 "$(cat "$GAME_DIR/helper.pid")" 2>/dev/null ||
            fail "$name: the helper did not outlive the game"
        end_helper
    fi
    note "$name: ${title:-no box}, then the game played"
done <"$CASES"
[ "$cases" -gt 0 ] || fail "no cases in $CASES"
