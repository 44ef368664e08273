# Shared by the install and package tests; source it from a bash test script:
#
#   WORK                              a temporary folder, removed when the script ends
#   fail MESSAGE / note MESSAGE       end the test failed / report a check passed
#   make_package CPACK CONFIG EXT     packs with CPack into $WORK/out; PACKAGE is the one .EXT made
#   check_installed_tree PREFIX [COMMANDS [FILE...]]
#                                     the files `cmake --install` puts under PREFIX, checked, with
#                                     the commands in COMMANDS (bin unless given) and FILE... more
#   check_modes WHAT                  lines "MODE PATH" on standard input (MODE as ls shows it):
#                                     folders and programs rwxr-xr-x, other files rw-r--r--

set -uo pipefail
INSTALLED_FILES="$(dirname "${BASH_SOURCE[0]}")/installed_files.txt"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brinx-packaging.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

note() {
    echo "ok: $*"
}

make_package() {
    local cpack=$1 config=$2 extension=$3 made
    "$cpack" --config "$config" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 ||
        fail "cpack failed: $(cat "$WORK/cpack.log")"
    made=("$WORK"/out/*."$extension")
    [ ${#made[@]} = 1 ] && [ -f "${made[0]}" ] || fail "cpack made no single .$extension: ${made[*]}"
    PACKAGE=${made[0]}
}

check_modes() {
    local wrong
    wrong=$(awk '$1 ~ /^l/ { next }
        $1 ~ /^d/ { if ($1 != "drwxr-xr-x") print; next }
        $2 ~ /(^|\/)((bin|games)\/tallyvex|libexec\/brinx\/brinx)$/ { if ($1 != "-rwxr-xr-x") print; next }
        $1 != "-rw-r--r--" { print }')
    [ -z "$wrong" ] || fail "$1 has other modes than 0755 and 0644:"$'\n'"$wrong"
    note "$1: folders and programs 0755, data 0644, nothing writable by others"
}

check_installed_tree() {
    local prefix=$1 commands=${2:-bin} size file
    shift $(($# < 2 ? $# : 2))
    diff -u <({
        sed "s|^bin/|$commands/|" "$INSTALLED_FILES"
        for file in "$@"; do echo "$file"; done
    } | LC_ALL=C sort) <(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) ||
        fail "the installed files differ from the list"
    note "every file in its place and no other"

    # The command is a relative link to the game in its own folder, beside the update script.
    [ "$(readlink "$prefix/$commands/brinx")" = ../libexec/brinx/brinx ] ||
        fail "$commands/brinx is not a link to ../libexec/brinx/brinx: $(readlink "$prefix/$commands/brinx")"
    [ -x "$prefix/$commands/brinx" ] && [ -x "$prefix/$commands/tallyvex" ] ||
        fail "a program is not executable"
    grep -q '^def checkVersion(' "$prefix/libexec/brinx/checkpy3.py" ||
        fail "the update script has no checkVersion"
    note "$commands/brinx links to libexec/brinx/brinx, beside checkpy3.py"

    for size in 16 32 48 64 128 256; do
        [ "$(identify -format '%m %wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/brinx.png")" = \
            "PNG ${size}x${size}" ] || fail "the ${size}x${size} icon is not a PNG of that size"
    done
    note "hicolor icons of every size"

    desktop-file-validate "$prefix/share/applications/org.brinx.brinx.desktop" ||
        fail "desktop-file-validate rejects the desktop entry"
    grep -qx 'Categories=Game;ArcadeGame;' "$prefix/share/applications/org.brinx.brinx.desktop" ||
        fail "the desktop entry is not in Game;ArcadeGame;"
    appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.brinx.brinx.metainfo.xml" ||
        fail "appstreamcli rejects the metainfo"
    note "the desktop entry and the metainfo pass Debian's validators"

    # man's own check, as lintian runs it: any warning from troff is a fault in the page.
    local page warnings
    for page in brinx tallyvex; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
            "$prefix/share/man/man6/$page.6.gz" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man warns about $page.6: $warnings"
    done
    note "both man pages format without warnings"
}
