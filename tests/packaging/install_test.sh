#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the programs, the icon, the desktop entry, the
# metainfo and the man pages in their standard places, checked by installed_tree.sh.
# Usage: install_test.sh <cmake> <build folder>
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/installed_tree.sh"
CMAKE=$1
BUILD=$2

PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/brinx-install.XXXXXX")
trap 'rm -rf "$PREFIX"' EXIT
"$CMAKE" --install "$BUILD" --prefix "$PREFIX" >/dev/null || fail "cmake --install failed"
check_installed_tree "$PREFIX"
