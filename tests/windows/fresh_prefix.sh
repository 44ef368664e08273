# Sourced by the Windows tests and by wine_prefix.sh: copies of a Wine prefix, Wine's private
# folders, and the start of a test with a prefix of its own.

# Wine's server keeps its socket and lock in a folder it makes in TMPDIR and never removes: every
# program of a prefix names the same one, <prefix>-tmp beside it, which goes with the prefix.
# wine_temp_folder PREFIX prints it.
wine_temp_folder() {
    echo "$1-tmp"
}

# copy_prefix BASE COPY makes COPY a copy of the prefix BASE that shares no file Wine writes. The
# programs, libraries and code-page tables (nearly all of a prefix's 700 MB) are hard links: Wine
# only maps or reads them. Everything else is copied: Wine saves a registry file that has other
# links in place, so a linked one would be read half-written by the other prefix's server, and
# programs write their settings files in place too.
PREFIX_PROGRAMS=(dll exe nls sys drv)
copy_prefix() {
    local base=$1 copy=$2 suffix excluded=() named=()
    for suffix in "${PREFIX_PROGRAMS[@]}"; do
        excluded+=("--exclude=*.$suffix")
        named+=(${named[0]:+-o} -name "*.$suffix")
    done
    rm -rf "$copy" && mkdir -p "$copy" && copy=$(realpath "$copy") || return 1
    # Debian's Wine notes in the prefix where its server's private folder is; the copy gets a
    # server and folder of its own.
    tar -C "$base" --exclude=./wineserver "${excluded[@]}" -cf - . | tar -C "$copy" -xf - ||
        return 1
    # Across file systems the programs are copied whole.
    (cd "$base" && find . -type f \( "${named[@]}" \) -print0 |
        xargs -0 -r cp -l --parents -t "$copy" 2>/dev/null) ||
        (cd "$base" && find . -type f \( "${named[@]}" \) -print0 |
            xargs -0 -r cp -a --parents -t "$copy")
}

# The start of a test with a Wine prefix of its own (a fresh copy of BASE) whose programs use the
# test's private X session: wine_session_start BASE, after xsession.sh is sourced, with WINE the
# wine program. Wine's menu
# builder would copy Start-menu entries into the desktop menu of the user who runs the tests: off.
# One server, kept for the whole test: a program started while the last one's server shuts down
# may connect to it just before it ends, and then ends at once without a word. One server also
# means one desktop, whose display the first program fixes: the private X session comes first.
# The server and the session end with the test, and the prefix with the session's folder.
wine_session_start() {
    export WINEDEBUG=-all WINEPREFIX=$E2E_DIR/prefix WINEDLLOVERRIDES=winemenubuilder.exe=d
    export TMPDIR
    TMPDIR=$(wine_temp_folder "$WINEPREFIX")
    SERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
    trap '"$SERVER" -k 2>/dev/null; "$SERVER" -w 2>/dev/null; xsession_cleanup' EXIT
    xsession_start
    copy_prefix "$1" "$WINEPREFIX" && mkdir -p "$TMPDIR" || fail "cannot copy the Wine prefix $1"
    start_services "$WINE" "$SERVER"
}

# start_services WINE SERVER [COMMAND PREFIX...]: starts the kept server of WINEPREFIX and Wine's
# background programs (services.exe and those it starts), which live as long as the server. They
# take on the output of the program that starts them, and a test that reads a program's output
# through a pipe would wait for them to close it: they are started here, with no output at all.
start_services() {
    local wine=$1 server=$2
    shift 2
    "$@" "$server" -p </dev/null >/dev/null 2>&1
    "$@" "$wine" cmd /c exit </dev/null >/dev/null 2>&1
}

# start_windows_game PROGRAM [ARGUMENT...]: start_game for a Windows program (arguments without
# spaces), through exit_code.exe of $PROGRAMS, which writes the code Windows gives at the
# program's end; wait_for_windows_exit SECONDS then waits as wait_for_exit does and sets
# GAME_STATUS to that code. A program's Linux status under Wine is not always its code: see
# exit_code.cpp.
start_windows_game() {
    local program code_file
    program=$(within 60 "$WINE" winepath -w "$1" 2>/dev/null | tr -d '\r')
    code_file=$(within 60 "$WINE" winepath -w "$E2E_DIR/exit_code" 2>/dev/null | tr -d '\r')
    shift
    rm -f "$E2E_DIR/exit_code"
    start_game "$WINE" "$PROGRAMS/exit_code.exe" "$code_file" "$program" "$@"
}
wait_for_windows_exit() {
    wait_for_exit "$1" || return 1
    if [ -s "$E2E_DIR/exit_code" ]; then
        GAME_STATUS=$(tr -d '\r\n' <"$E2E_DIR/exit_code")
    else
        GAME_STATUS="unknown (exit_code.exe ended with status $GAME_STATUS)"
    fi
}
