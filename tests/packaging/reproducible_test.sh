#!/usr/bin/env bash
# Two builds of this source tree, in different folders, at different times and under different
# umasks, make the same packages byte for byte: the .deb, its -dbgsym package, the Windows .zip
# and the Windows installer (.msi). Each build is fresh and leaves the tests out, so this takes a
# few minutes.
# Usage: reproducible_test.sh <cmake> <source folder>
source "$(dirname "${BASH_SOURCE[0]}")/package_checks.sh"
CMAKE=$1
SOURCE=$2
JOBS=$(($(nproc) > 4 ? $(nproc) / 2 : 2))

build_packages() {
    local folder=$1
    "$CMAKE" -S "$SOURCE" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINX_BUILD_TESTS=OFF \
        >"$folder.log" 2>&1 &&
        "$CMAKE" --build "$folder" --target packages -j "$JOBS" >>"$folder.log" 2>&1 ||
        fail "the packages of $folder were not made: $(tail -n 30 "$folder.log")"
}

(umask 022 && build_packages "$WORK/one") || exit 1
mkdir -p "$WORK/elsewhere/deeper"
(umask 077 && build_packages "$WORK/elsewhere/deeper/two") || exit 1

packages=$(cd "$WORK/one/packages" && ls -- *.deb *.ddeb *.zip *.msi 2>/dev/null)
[ "$(wc -w <<<"$packages")" -ge 2 ] || fail "too few packages made: $packages"
! grep -q '\.zip$' <<<"$packages" || grep -q '\.msi$' <<<"$packages" ||
    fail "no Windows installer beside the .zip: $packages"
for package in $packages; do
    cmp "$WORK/one/packages/$package" "$WORK/elsewhere/deeper/two/packages/$package" ||
        fail "$package differs between the two builds"
done
note "the same bytes from both builds: $(echo $packages)"
