#!/usr/bin/env bash
# Sets up, builds and runs every test. Tests that need a screen start their own Xvfb.
set -euo pipefail
BRINX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$BRINX_ROOT/scripts/deps.sh"
set_up_and_build
cd "$BRINX_ROOT/build"
ctest --output-on-failure -j "$(nproc)" </dev/null
