#!/usr/bin/env bash
# The Windows update check under Wine: update_probe.exe stands for the game. It runs
# checkForUpdates with its message boxes on standard output, and the check starts it again as the
# update script's process, which loads the python3.dll beside it: the stand-in of
# fake_python3.cpp, the stand-in that cannot start, something that is no Python runtime, or none;
# with none there, the stand-in in the folder of a Python registered in the registry. The
# stand-ins log into python.log beside themselves what the script's process did. Each case
# compares those logs and the probe's output whole: which runtime was loaded, where and with what
# home and environment the interpreter was started, where the script was found, what the user was
# told, and that every reference was released before the interpreter stopped, when it had stopped
# before the game ended: the script's process ends when the game does, whatever it is doing.
# Usage: update_check.sh <wine> <folder of the Windows test programs>  (WINEPREFIX: the prefix)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/waits.sh"
WINE=$1
PROGRAMS=$(realpath "$2")
export WINEDEBUG=-all
root=$(mktemp -d "${TMPDIR:-/tmp}/brinx-update-windows.XXXXXX")
trap 'rm -rf "$root"' EXIT

home="python: home the game folder"
started="python: start in the game folder with PYTHONDONTWRITEBYTECODE=1 PYTHONNOUSERSITE=1"
imported="python: import checkpy3 from the game folder"
not_found="python: no checkpy3 on the search path"
called="python: checkVersion('brinx', '1.0')"
stopped="python: stop with 0 objects alive"
cannot_start="python: Fatal Python error: failed to get the Python codec of the filesystem encoding"
missing="box: Warning: The file 'checkpy3.py' is missing. Update checking cannot continue."
tampered="box: Warning: The file 'checkpy3.py' has been tampered with. Update checking cannot continue."
required="box: Update Required: You need to update the program."
over="update check over"

# A Windows name for a Linux path, through Wine's drive Z:.
windows_path() {
    local path=$1
    echo "Z:${path//\//\\}"
}

# The processes still running the program of a case's game folder, the script's among them: Wine
# names a Windows program's process by the program's path, the Linux or the Windows one.
processes_of() {
    local cmdline
    for cmdline in /proc/[0-9]*/cmdline; do
        tr '\0' '\n' 2>/dev/null <"$cmdline" |
            grep -qixF -e "$1/update_probe.exe" -e "$(windows_path "$1/update_probe.exe")" &&
            echo "${cmdline//[^0-9]/}"
    done
}

# The lines of a log without the interpreter's stop as it comes when every reference was released,
# which the script's process may not have reached when the game ended.
without_stop() {
    awk -v stop="$stopped" 'substr($0, length($0) - length(stop) + 1) != stop'
}

failures=0
cases=0
# Set by a case before it calls check: variables for the probe's environment, a command run in
# the case's folder ($case) before the probe starts, and the Pythons registered for it.
environment=()
prepare=:
registered=()

# register HIVE VERSION NAME RUNTIME: for the next case, a Python VERSION registered under HIVE
# (HKCU or HKLM) as installed in the folder registered/NAME, holding the stand-in (RUNTIME "yes")
# or no python3.dll at all ("no").
register() {
    registered+=("$*")
}

install_registered() {
    local entry hive version name runtime
    for entry in "${registered[@]}"; do
        read -r hive version name runtime <<<"$entry"
        mkdir -p "$case/registered/$name"
        [ "$runtime" = yes ] && cp "$PROGRAMS/python3.dll" "$case/registered/$name/"
        "$WINE" reg add "$hive\\Software\\Python\\PythonCore\\$version\\InstallPath" /ve /f \
            /d "$(windows_path "$case/registered/$name")\\" >/dev/null 2>&1 ||
            echo "could not register $entry" >&2
    done
}

forget_registered() {
    local hive
    for hive in HKCU HKLM; do
        "$WINE" reg delete "$hive\\Software\\Python" /f >/dev/null 2>&1
    done
    registered=()
}
# No Python of an earlier run stays registered.
forget_registered

# check NAME RUNTIME SCRIPT EXPECTED-LINE...: RUNTIME is "yes" for the stand-in beside the game,
# "broken" for the stand-in that cannot start, "foreign" for a python3.dll that is no Python
# runtime, "no" for none; SCRIPT is the first word of the game folder's checkpy3.py, "" for no
# script. The check is on and the Python folders are present, so the runtime is asked for at once.
check() {
    local name=$1 runtime=$2 script=$3
    shift 3
    case="$root/case$((++cases))"
    local game="$case/game" work="$case/work"
    mkdir -p "$game" "$work/Lib" "$work/DLLs"
    printf 1 >"$work/check_for_updates.txt"
    cp "$PROGRAMS/update_probe.exe" "$game/"
    case $runtime in
    yes) cp "$PROGRAMS/python3.dll" "$game/" ;;
    broken) cp "$PROGRAMS/broken/python3.dll" "$game/" ;;
    foreign) cp "$PROGRAMS/update_probe.exe" "$game/python3.dll" ;;
    esac
    [ -n "$script" ] && printf '%s\n' "$script" >"$game/checkpy3.py"
    install_registered
    "$prepare"
    local expected actual
    expected=$(printf '%s\n' "$@")
    # The Windows C runtime ends lines with "\r\n"; the texts are compared without it.
    actual=$(cd "$work" && env "${environment[@]}" "$WINE" "$game/update_probe.exe" </dev/null \
        2>/dev/null | tr -d '\r')
    [ -f "$game/python.log" ] && actual="$(tr -d '\r' <"$game/python.log")"$'\n'"$actual"
    # What a registered runtime logged comes first, named after its folder.
    local log
    for log in "$case"/registered/*/python.log; do
        [ -f "$log" ] || continue
        actual="$(tr -d '\r' <"$log" | sed "s|^|$(basename "$(dirname "$log")") |")"$'\n'"$actual"
    done
    expected=$(without_stop <<<"$expected")
    actual=$(without_stop <<<"$actual")
    if ! wait_until 10 eval '[ -z "$(processes_of "$game")" ]'; then
        echo "FAIL: $name: the script's process outlived the game: $(processes_of "$game")"
        failures=$((failures + 1))
    elif [ "$actual" = "$expected" ]; then
        echo "ok: $name"
    else
        echo "FAIL: $name"
        diff <(echo "$expected") <(echo "$actual")
        failures=$((failures + 1))
    fi
    environment=()
    prepare=:
    [ ${#registered[@]} -gt 0 ] && forget_registered
}

check "no runtime beside the game: the script counts as missing" \
    no 1 "$missing" "$over"
check "a python3.dll that is no Python runtime: missing" \
    foreign 1 "$missing" "$over"
check "a runtime that cannot start ends only the script's process: missing" \
    broken 1 "$home" "$cannot_start" "$missing" "$over"
check "no script: missing" \
    yes "" "$home" "$started" "$not_found" "$stopped" "$missing" "$over"
check "no callable checkVersion: tampered with" \
    yes nofunction "$home" "$started" "$imported" "$stopped" "$tampered" "$over"
check "checkVersion answers 1: update required" \
    yes 1 "$home" "$started" "$imported" "$called" "$stopped" "$required" "$over"
check "checkVersion answers 2: nothing to tell" \
    yes 2 "$home" "$started" "$imported" "$called" "$stopped" "$over"
check "checkVersion raises: nothing to tell, the error cleared" \
    yes raise "$home" "$started" "$imported" "$called" "$stopped" "$over"
check "checkVersion crashes the script's process: missing, and the game goes on" \
    yes crash "$home" "$started" "$imported" "$called" "$missing" "$over"
check "checkVersion ends its process with status 80 without answering: missing" \
    yes exit80 "$home" "$started" "$imported" "$called" "$missing" "$over"

# A folder with a script that asks for an update, which the environment points the runtime at; a
# home there has no standard library, so a runtime that read it could not start.
plant_in_environment() {
    mkdir -p "$case/planted"
    printf '1\n' >"$case/planted/checkpy3.py"
    local planted
    planted=$(windows_path "$case/planted")
    # Windows' variable names are case-blind: "PythonHome" is PYTHONHOME to the runtime.
    environment=(PYTHONPATH="$planted" PythonHome="$planted"
        PYTHONSTARTUP="$planted\\checkpy3.py" PYTHONUSERBASE="$planted")
}
prepare=plant_in_environment
check "hostile PYTHON* variables change nothing" \
    yes "" "$home" "$started" "$not_found" "$stopped" "$missing" "$over"

# Scripts in the working folder and in its Lib folder, where a runtime that finds no home of its
# own looks, relative to the folder it works in.
plant_in_working_folder() {
    printf '1\n' >"$case/work/checkpy3.py"
    printf '1\n' >"$case/work/Lib/checkpy3.py"
}
prepare=plant_in_working_folder
check "a script planted in the working folder never runs" \
    yes "" "$home" "$started" "$not_found" "$stopped" "$missing" "$over"

# Installed Pythons, used when no runtime lies beside the game.
# registered_run NAME: the log of a whole run of the script by the runtime in registered/NAME.
registered_run() {
    local name=$1
    run=("$name python: home the runtime folder" "$name $started" "$name $imported"
        "$name $called" "$name $stopped")
}
for hive in HKCU HKLM; do
    register "$hive" 3.11 installed yes
    registered_run installed
    check "a Python registered under $hive runs the script" \
        no 1 "${run[@]}" "$required" "$over"
done

register HKCU 3.11 installed yes
check "a runtime beside the game comes before a registered one" \
    yes 1 "$home" "$started" "$imported" "$called" "$stopped" "$required" "$over"

register HKCU 3.11 empty no
check "a registered folder without python3.dll: missing, and the game goes on" \
    no 1 "$missing" "$over"

# The user's Pythons before the machine's, the newest first; a folder without the runtime is
# passed over.
register HKCU 3.8 old yes
register HKCU 3.12 newest no
register HKCU 3.10 newer yes
register HKLM 3.13 machine yes
registered_run newer
check "the newest Python of the user's that has a runtime runs the script" \
    no 1 "${run[@]}" "$required" "$over"

# The script's process, case by case from the table that the Linux test of the real game shares:
# the stand-in runtime does what each case's name says. A helper that a case's script starts holds
# every handle its process could pass on; it still runs once the probe has ended, since it is the
# script's own, and is ended here.
# helpers FOLDER: the process ids of the helpers started from a python3.dll under FOLDER.
helpers() {
    local folder cmdline
    folder="$(windows_path "$1")\\"
    for cmdline in /proc/[0-9]*/cmdline; do
        [[ $(tr '\0' ' ' 2>/dev/null <"$cmdline") == *"$folder"*"python3.dll,HelperSleep"* ]] &&
            basename "$(dirname "$cmdline")"
    done
}
end_helpers() {
    local pids
    mapfile -t pids < <(helpers "$1")
    [ ${#pids[@]} = 0 ] || kill "${pids[@]}" 2>/dev/null
}
trap 'end_helpers "$root"; rm -rf "$root"' EXIT

declare -A outcome_lines=(
    [field]="$stopped"
    [missing]="$missing"
    [required]="$stopped"$'\n'"$required"
)
while IFS=$'\t' read -r name outcome _; do
    [[ -z $name || $name == \#* ]] && continue
    mapfile -t shown <<<"${outcome_lines[$outcome]}"
    check "the script's process: $name" yes "$name" "$home" "$started" "$imported" "$called" \
        "${shown[@]}" "$over"
    if [[ $name == helper-* ]]; then
        [ -n "$(helpers "$case/game")" ] || {
            echo "FAIL: the script's process: $name: the helper did not outlive the probe"
            failures=$((failures + 1))
        }
        end_helpers "$case/game"
    fi
done <"$(dirname "${BASH_SOURCE[0]}")/../update/script_process_cases.tsv"

[ "$failures" = 0 ]
