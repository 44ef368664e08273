#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the programs, the icon, the desktop entry, the
# metainfo and the man pages in their standard places, checked by package_checks.sh. It installs
# under umask 0000, which must leave no folder or file writable by other users.
# Usage: install_test.sh <cmake> <build folder>
source "$(dirname "${BASH_SOURCE[0]}")/package_checks.sh"
CMAKE=$1
BUILD=$2

(umask 0000 && "$CMAKE" --install "$BUILD" --prefix "$WORK/prefix" >/dev/null) ||
    fail "cmake --install failed"
check_installed_tree "$WORK/prefix"
check_modes "the installed tree" < <(find "$WORK/prefix" -printf '%M %p\n')
