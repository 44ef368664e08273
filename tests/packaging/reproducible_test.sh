#!/usr/bin/env bash
# Two builds of this source tree make the same packages byte for byte: the .deb, its -dbgsym
# package, the Windows .zip and the Windows installer (.msi). The builds differ in all a builder
# could leave in a package: the folder, the time, the umask, the time zone and, run as root, the
# user: the second build is a throwaway user's, made with useradd and removed at the end (run by
# anyone else, or where that user cannot read the source, both builds are this user's). Each build
# is fresh and leaves the tests out, so this takes a few minutes.
# Usage: reproducible_test.sh <cmake> <source folder>
source "$(dirname "${BASH_SOURCE[0]}")/package_checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/retry.sh"
CMAKE=$1
SOURCE=$2
JOBS=$(($(nproc) > 4 ? $(nproc) / 2 : 2))

# The builder of the second build: a throwaway user when this runs as root, else this user.
BUILDER=""
as_builder() { "$@"; }
if [ "$(id -u)" = 0 ]; then
    BUILDER=brinxpack$$
    trap 'rm -rf "$WORK"; retry userdel "$BUILDER"' EXIT
    retry useradd --no-create-home --user-group "$BUILDER" || fail "useradd failed"
    if setpriv --reuid "$BUILDER" --regid "$BUILDER" --init-groups test -r "$SOURCE/CMakeLists.txt"; then
        as_builder() {
            setpriv --reuid "$BUILDER" --regid "$BUILDER" --init-groups \
                env HOME="$WORK/builder-home" USER="$BUILDER" LOGNAME="$BUILDER" "$@"
        }
        chmod 755 "$WORK"
        mkdir -m 700 "$WORK/builder-home"
        chown "$BUILDER:$BUILDER" "$WORK/builder-home"
    else
        echo "note: $BUILDER cannot read $SOURCE; both builds are root's"
        BUILDER=""
    fi
else
    echo "note: both builds are this user's; a build as another user needs root"
fi

build_packages() {
    local folder=$1
    "$CMAKE" -S "$SOURCE" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINX_BUILD_TESTS=OFF \
        >"$folder.log" 2>&1 &&
        "$CMAKE" --build "$folder" --target packages -j "$JOBS" >>"$folder.log" 2>&1 ||
        fail "the packages of $folder were not made: $(tail -n 30 "$folder.log")"
}

(umask 022 && build_packages "$WORK/one") || exit 1
mkdir -p "$WORK/elsewhere/deeper"
[ -z "$BUILDER" ] || chown "$BUILDER:$BUILDER" "$WORK/elsewhere" "$WORK/elsewhere/deeper"
# The second build as the builder, in a time zone half a day away: the same function, given to
# a shell of the builder's own.
(umask 077 && export TZ=XYZ-13 && as_builder bash -c "$(declare -f fail build_packages)
    CMAKE=\$1; SOURCE=\$2; JOBS=\$3; build_packages \"\$4\"" - "$CMAKE" "$SOURCE" "$JOBS" \
    "$WORK/elsewhere/deeper/two") || exit 1

packages=$(cd "$WORK/one/packages" && ls -- *.deb *.ddeb *.zip *.msi 2>/dev/null)
[ "$(wc -w <<<"$packages")" -ge 2 ] || fail "too few packages made: $packages"
! grep -q '\.zip$' <<<"$packages" || grep -q '\.msi$' <<<"$packages" ||
    fail "no Windows installer beside the .zip: $packages"
for package in $packages; do
    cmp "$WORK/one/packages/$package" "$WORK/elsewhere/deeper/two/packages/$package" ||
        fail "$package differs between the two builds"
done
note "the same bytes from both builds${BUILDER:+, root's and $BUILDER's}: $(echo $packages)"
