#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the programs, the icon, the desktop entry, the
# metainfo and the man pages in their standard places, checked by package_checks.sh.
# Usage: install_test.sh <cmake> <build folder>
source "$(dirname "${BASH_SOURCE[0]}")/package_checks.sh"
CMAKE=$1
BUILD=$2

"$CMAKE" --install "$BUILD" --prefix "$WORK/prefix" >/dev/null || fail "cmake --install failed"
check_installed_tree "$WORK/prefix"
