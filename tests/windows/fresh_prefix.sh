# Sourced by the Windows tests that need a Wine prefix of their own to change: fresh_prefix BASE
# COPY makes COPY a fresh copy of the prefix BASE. The copy links the files of BASE, which Wine
# only reads, except the registry and the user's profile: Wine writes a registry file that has
# more than one link in place, and programs write into the profile's files, so those are copied.
fresh_prefix() {
    local base=$1 copy=$2 file
    rm -rf "$copy"
    if cp -al "$base" "$copy" 2>/dev/null; then
        for file in "$copy"/*.reg; do
            cp --remove-destination "$base/$(basename "$file")" "$file" || return 1
        done
        rm -rf "$copy/drive_c/users" && cp -a "$base/drive_c/users" "$copy/drive_c/users" || return 1
    else
        rm -rf "$copy" && cp -a "$base" "$copy" || return 1
    fi
    # Debian's Wine notes in the prefix where its server's private folder is; the copy gets a
    # server and folder of its own.
    rm -f "$copy/wineserver"
}

# The start of a test with a Wine prefix of its own (a fresh copy of BASE) whose programs use the
# test's private X session: wine_session_start BASE, after xsession.sh is sourced. Wine's menu
# builder would copy Start-menu entries into the desktop menu of the user who runs the tests: off.
# One server for the whole test (a program started while the last one's server shuts down may find
# no server to talk to), and so one desktop, whose display the first program fixes: the private X
# session comes first. The server and the session end with the test.
wine_session_start() {
    export WINEDEBUG=-all WINEPREFIX=$E2E_DIR/prefix WINEDLLOVERRIDES=winemenubuilder.exe=d
    SERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
    trap '"$SERVER" -k 2>/dev/null; xsession_cleanup' EXIT
    xsession_start
    fresh_prefix "$1" "$WINEPREFIX" || fail "cannot copy the Wine prefix $1"
    "$SERVER" -p
}
