#!/usr/bin/env bash
# Sets up, builds and runs every test, then builds them again under the sanitizers and runs them
# there too, with each fuzzer for a bounded time. Tests that need a screen start their own Xvfb.
set -euo pipefail
BRINX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$BRINX_ROOT/scripts/deps.sh"
set_up_and_build
cd "$BRINX_ROOT/build"
ctest --output-on-failure -j "$(nproc)" </dev/null
build_brinx_sanitized
cd "$BRINX_ROOT/build-sanitize"
ctest --output-on-failure -j "$(nproc)" </dev/null
