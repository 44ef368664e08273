#!/usr/bin/env bash
# The Windows update check under Wine: update_probe.exe runs checkForUpdates with its message
# boxes on standard output, with the stand-in python3.dll of fake_python3.cpp beside it, or
# none. Each case compares the whole output: how the interpreter was started, where the script
# was looked for, what the user was told, and that every reference was released before the
# interpreter stopped.
# Usage: update_check.sh <wine> <folder of the Windows test programs>  (WINEPREFIX: the prefix)
set -uo pipefail
WINE=$1
PROGRAMS=$(realpath "$2")
export WINEDEBUG=-all
root=$(mktemp -d "${TMPDIR:-/tmp}/brinx-update-windows.XXXXXX")
trap 'rm -rf "$root"' EXIT

started="python: start isolated=1 ignore-environment=1 no-user-site=1 no-bytecode=1 signal-handlers=0"
imported="python: import checkpy3 from the game folder"
called="python: checkVersion('brinx', '1.0')"
stopped="python: stop with 0 objects alive"
missing="box: Warning: The file 'checkpy3.py' is missing. Update checking cannot continue."
tampered="box: Warning: The file 'checkpy3.py' has been tampered with. Update checking cannot continue."
required="box: Update Required: You need to update the program."
over="update check over"

failures=0
# check NAME RUNTIME SCRIPT EXPECTED-LINE...: with RUNTIME "yes" python3.dll lies beside the
# game; SCRIPT is the first word of the game folder's checkpy3.py, "" for no script. The check
# is on and the Python folders are present, so the interpreter is asked for at once.
check() {
    local name=$1 runtime=$2 script=$3
    shift 3
    local case="$root/case$((++cases))"
    local game="$case/game" work="$case/work"
    mkdir -p "$game" "$work/Lib" "$work/DLLs"
    printf 1 >"$work/check_for_updates.txt"
    cp "$PROGRAMS/update_probe.exe" "$game/"
    [ "$runtime" = yes ] && cp "$PROGRAMS/python3.dll" "$game/"
    [ -n "$script" ] && printf '%s\n' "$script" >"$game/checkpy3.py"
    local expected actual
    expected=$(printf '%s\n' "$@")
    # The Windows C runtime ends lines with "\r\n"; the texts are compared without it.
    actual=$(cd "$work" && "$WINE" "$game/update_probe.exe" </dev/null 2>/dev/null | tr -d '\r')
    if [ "$actual" = "$expected" ]; then
        echo "ok: $name"
    else
        echo "FAIL: $name"
        diff <(echo "$expected") <(echo "$actual")
        failures=$((failures + 1))
    fi
}
cases=0

check "no runtime beside the game: the script counts as missing" \
    no 1 "$missing" "$over"
check "no script: missing" \
    yes "" "$started" "$imported" "$missing" "$stopped" "$over"
check "no callable checkVersion: tampered with" \
    yes nofunction "$started" "$imported" "$tampered" "$stopped" "$over"
check "checkVersion answers 1: update required" \
    yes 1 "$started" "$imported" "$called" "$required" "$stopped" "$over"
check "checkVersion answers 2: nothing to tell" \
    yes 2 "$started" "$imported" "$called" "$stopped" "$over"
check "checkVersion raises: nothing to tell, the error cleared" \
    yes raise "$started" "$imported" "$called" "$stopped" "$over"

[ "$failures" = 0 ]
