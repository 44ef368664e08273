#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the programs, the icon, the desktop entry, the
# metainfo and the man pages in their standard places, checked by package_checks.sh. It installs
# under umask 077 and under umask 000: every folder it makes, the prefix included, is 0755, every
# program 0755 and every other file 0644, and a folder that was there before keeps its mode.
# Removing it as the README says leaves none of its files, nor an empty folder.
# Usage: install_test.sh <cmake> <build folder> <source folder>
source "$(dirname "${BASH_SOURCE[0]}")/package_checks.sh"
CMAKE=$1
BUILD=$2
SOURCE=$3

for mask in 077 000; do
    prefix="$WORK/umask-$mask/prefix"
    # A private folder of the user's where the install puts folders of its own.
    mkdir -p "$WORK/private/$mask" && chmod 0700 "$WORK/private/$mask"
    (umask $mask && "$CMAKE" --install "$BUILD" --prefix "$prefix" >/dev/null &&
        "$CMAKE" --install "$BUILD" --prefix "$WORK/private/$mask" >/dev/null) ||
        fail "cmake --install under umask $mask failed"
    check_installed_tree "$prefix"
    check_modes "the tree installed under umask $mask" < <(find "$WORK/umask-$mask" -printf '%M %p\n')
    [ "$(stat -c %a "$WORK/private/$mask")" = 700 ] ||
        fail "under umask $mask the install changed a folder it did not make"
    note "a folder that was there keeps its mode under umask $mask"
done

# install_manifest.txt names the files of the last install, the one into the private folder.
# The README's two commands for ~/.local, run on that folder, leave nothing of it, no empty folder
# either, where nothing was before.
removal=$(grep -F -x -A1 "xargs -d '\n' rm -f -- < build/install_manifest.txt" "$SOURCE/README.md" |
    sed -e "s|build/install_manifest.txt|$BUILD/install_manifest.txt|" -e "s|~/.local|$WORK/private/000|")
[ "$(wc -l <<<"$removal")" = 2 ] || fail "no commands in the README that remove an install"
bash -ec "$removal" || fail "the installed files could not be removed as the README says"
left=$(find "$WORK/private/000" -mindepth 1)
[ -z "$left" ] || fail "left after removing the install as the README says: $left"
note "removing the install as the README says leaves nothing in the prefix, no empty folder either"
