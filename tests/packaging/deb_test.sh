#!/usr/bin/env bash
# The .deb that CPack makes of this build: it holds what `cmake --install` puts, under /usr, with
# the commands in /usr/games and Debian's copyright file and changelog; it depends on the
# packages of the libraries its programs link and on the GL library and the font the game needs,
# no more, and it recommends the Python library, which the game loads only at run time. Its
# programs are hardened and stripped, with their debug symbols in the -dbgsym package beside it
# when the build has them, and lintian, run as an ordinary user, finds no error or warning in
# either package and notes only what packaging/debian/lintian-notes.txt lists. They are packed
# under umask 0000, which must leave nothing in them writable by other users.
# Usage: deb_test.sh <cpack> <CPackConfig.cmake of the build>
source "$(dirname "${BASH_SOURCE[0]}")/package_checks.sh"
umask 0000
make_package "$1" "$2" deb
umask 0022
DEB=$PACKAGE
check_modes "the .deb's data under umask 0000" < <(dpkg-deb -c "$DEB" | awk '{ print $1, $6 }')

dpkg-deb -x "$DEB" "$WORK/root" || fail "dpkg-deb cannot unpack $DEB"
[ "$(ls -A "$WORK/root")" = usr ] || fail "the package puts files outside /usr: $(ls -A "$WORK/root")"
check_installed_tree "$WORK/root/usr" games share/doc/brinx/changelog.Debian.gz \
    share/doc/brinx/copyright share/lintian/overrides/brinx
PROGRAMS=(usr/libexec/brinx/brinx usr/games/tallyvex)

field() {
    dpkg-deb -f "$DEB" "$1"
}
# The package names of a relation field, one a line, sorted, without versions.
names() {
    tr ',|' '\n\n' | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$' | LC_ALL=C sort -u
}
# "package soname" for each library named, from the packages of this machine's architecture;
# one dpkg call, since each reads the whole package database.
library_packages() {
    local multiarch
    multiarch=$(gcc -print-multiarch)
    dpkg -S "${@/#/*/$multiarch/}" 2>/dev/null |
        sed -n 's|^\([^:,]*\)[^ ]*: .*/\([^/]*\)$|\1 \2|p' | LC_ALL=C sort -u
}

[ "$(field Package)" = brinx ] && [ "$(field Section)" = games ] ||
    fail "not package brinx in section games: $(field Package), $(field Section)"

sonames=()
for program in "${PROGRAMS[@]}"; do
    sonames+=($(readelf -d "$WORK/root/$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'))
done
holders=$(library_packages "${sonames[@]}")
for soname in "${sonames[@]}"; do
    grep -q " $soname\$" <<<"$holders" || fail "no installed package holds $soname"
done
expected=(fonts-liberation2 libgl1 $(cut -d' ' -f1 <<<"$holders"))
diff -u <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort -u) <(field Depends | names) ||
    fail "Depends is not the linked libraries' packages with the font and libgl1: $(field Depends)"
note "Depends: the packages of the linked libraries, fonts-liberation2 and libgl1"

python=$(python3 -c 'import sys; print("libpython%d.%d" % sys.version_info[:2])')
field Recommends | names | grep -qx "$python" ||
    fail "Recommends does not name $python: $(field Recommends)"
! field Depends | names | grep -q '^libpython' ||
    fail "Depends names Python, which the game loads only at run time: $(field Depends)"
note "Recommends: $python, which Depends does not name"

# Debian's machine-readable copyright file: the holder and the year, and no licence granted.
COPYRIGHT="$WORK/root/usr/share/doc/brinx/copyright"
head -n1 "$COPYRIGHT" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
grep -Eqx 'Copyright: [0-9]{4} The Brinx developers' "$COPYRIGHT" &&
    grep -q 'No licence is granted' "$COPYRIGHT" ||
    fail "the copyright file does not name the holder and year and say that no licence is granted"
zcat "$WORK/root/usr/share/doc/brinx/changelog.Debian.gz" | head -n1 |
    grep -q "^brinx ($(field Version)) " || fail "the changelog's first entry is not this version"
note "copyright in Debian's format, changelog of version $(field Version)"

README="$(dirname "${BASH_SOURCE[0]}")/../../README.md"
grep -qF "./build/packages/$(basename "$DEB")" "$README" ||
    fail "the README does not name the package $(basename "$DEB")"
note "the README names $(basename "$DEB")"

# Hardened as Debian's own programs are. Control-flow protection is left out: Debian 12's C
# runtime start files carry none, so no program built on it has it. The sanitizer build checks
# buffer calls with AddressSanitizer in place of the fortified functions (and lintian notes so).
HARDENING_SKIPS=(--nocfprotection)
[ -n "${BRINX_SANITIZED:-}" ] && HARDENING_SKIPS+=(--nofortify)
hardening-check "${HARDENING_SKIPS[@]}" "${PROGRAMS[@]/#/$WORK/root/}" >"$WORK/hardening.log" ||
    fail "hardening-check: $(cat "$WORK/hardening.log")"
note "hardening-check passes both programs"

# Stripped, with the symbols in the -dbgsym package under the program's build id; a build
# without debug symbols (BRINX_DEBUG_SYMBOLS=OFF, as in a Release build) makes no -dbgsym package.
DBGSYM=("$WORK"/out/brinx-dbgsym_*.ddeb)
[ -f "${DBGSYM[0]}" ] || DBGSYM=()
for program in "${PROGRAMS[@]}"; do
    ! readelf -S "$WORK/root/$program" | grep -Eq '\.debug_info|\.symtab' ||
        fail "$program is not stripped"
done
if [ "${BRINX_DEBUG_SYMBOLS:-ON}" = OFF ]; then
    [ ${#DBGSYM[@]} = 0 ] || fail "a build without debug symbols made ${DBGSYM[*]}"
    note "both programs stripped, and no -dbgsym package from a build without debug symbols"
else
    [ ${#DBGSYM[@]} = 1 ] || fail "no -dbgsym package beside the .deb"
    check_modes "the -dbgsym package's data under umask 0000" \
        < <(dpkg-deb -c "${DBGSYM[0]}" | awk '{ print $1, $6 }')
    dpkg-deb -x "${DBGSYM[0]}" "$WORK/dbgsym" || fail "dpkg-deb cannot unpack ${DBGSYM[0]}"
    for program in "${PROGRAMS[@]}"; do
        id=$(readelf -n "$WORK/root/$program" | sed -n 's/.*Build ID: //p')
        symbols="$WORK/dbgsym/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
        readelf -S "$symbols" 2>/dev/null | grep -q '\.debug_info' ||
            fail "no debug symbols of $program in the -dbgsym package"
    done
    [ "$(readlink "$WORK/dbgsym/usr/share/doc/brinx-dbgsym")" = brinx ] ||
        fail "the -dbgsym package's documentation is not a link to brinx's"
    note "both programs stripped, their debug symbols in $(basename "${DBGSYM[0]}")"
fi

# lintian on both packages, as an ordinary user (it refuses nothing as root, but a distribution
# runs it so).
NOTES="$(dirname "${BASH_SOURCE[0]}")/../../packaging/debian/lintian-notes.txt"
chmod a+rx "$WORK" "$WORK/out" && chmod a+r "$DEB" "${DBGSYM[@]}"
mkdir -m 1777 "$WORK/lint"
lint=(lintian --pedantic --display-info --show-overrides --fail-on none "$DEB" "${DBGSYM[@]}")
if [ "$(id -u)" = 0 ]; then
    lint=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$WORK/lint" "${lint[@]}")
fi
(cd "$WORK/lint" && TMPDIR="$WORK/lint" "${lint[@]}") >"$WORK/lintian.log" 2>&1 ||
    fail "lintian failed: $(cat "$WORK/lintian.log")"
! grep -q '^[EW]: ' "$WORK/lintian.log" || fail "lintian finds errors or warnings: $(cat "$WORK/lintian.log")"
# The package's one override shows that lintian looked at it.
grep -q '^O: brinx: initial-upload-closes-no-bugs' "$WORK/lintian.log" ||
    fail "lintian did not check the package: $(cat "$WORK/lintian.log")"
for tag in $(sed -n 's/^[IOPX]: brinx\(-dbgsym\)\?: \([^ ]*\).*/\2/p' "$WORK/lintian.log" | sort -u); do
    [ -n "${BRINX_SANITIZED:-}" ] && [ "$tag" = hardening-no-fortify-functions ] && continue
    grep -q "^$tag" "$NOTES" ||
        fail "lintian notes $tag, which lintian-notes.txt does not list: $(cat "$WORK/lintian.log")"
done
note "lintian: no error or warning, and only the notes lintian-notes.txt lists"
