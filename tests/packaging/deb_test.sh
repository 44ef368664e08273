#!/usr/bin/env bash
# The .deb that CPack makes of this build: it holds exactly what `cmake --install` puts, under
# /usr; it depends on the packages of the libraries its programs link and on the GL library and
# the font the game needs, no more, and it recommends the Python library, which the game loads
# only at run time. It is packed under umask 0000, which must leave nothing in it writable by
# other users.
# Usage: deb_test.sh <cpack> <CPackConfig.cmake of the build>
source "$(dirname "${BASH_SOURCE[0]}")/package_checks.sh"
umask 0000
make_package "$1" "$2" deb
umask 0022
DEB=$PACKAGE
check_modes "the .deb's data" < <(dpkg-deb -c "$DEB" | awk '{ print $1, $6 }')

dpkg-deb -x "$DEB" "$WORK/root" || fail "dpkg-deb cannot unpack $DEB"
[ "$(ls -A "$WORK/root")" = usr ] || fail "the package puts files outside /usr: $(ls -A "$WORK/root")"
check_installed_tree "$WORK/root/usr"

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
for program in usr/lib/brinx/brinx usr/bin/tallyvex; do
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
