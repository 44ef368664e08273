#!/usr/bin/env bash
# Sets up, builds and starts Brinx. It sets up and builds only what the game needs: the game, its
# update script beside it, and Tallyvex; the tests, the Windows programs and the packages, and the
# tools they need, are left to scripts/test.sh and a plain `cmake -S . -B build`, which set up
# everything again in the same folder and build on what play.sh built. The build says one line a
# step; its own output goes to build/play.log, whose end is shown when a step fails. The game keeps
# its files (highscores.dat and the update-check settings) in the build folder, beside the
# executable.
set -euo pipefail
BRINX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$BRINX_ROOT/scripts/deps.sh"
LOG=$BRINX_ROOT/build/play.log

# Runs one step of the build, named first, with its output in the log.
step() {
    local what=$1
    shift
    echo "$what"
    "$@" >>"$LOG" 2>&1 && return 0
    echo "That failed. The end of its output (all of it is in build/play.log):" >&2
    tail -n 25 "$LOG" >&2
    exit 1
}

install_missing_packages
mkdir -p "$BRINX_ROOT/build"
: >"$LOG"
step "Configuring the build in build/" configure_brinx_in build -DBRINX_PROGRAMS_ONLY=ON
step "Building the game and Tallyvex" \
    cmake --build "$BRINX_ROOT/build" --target brinx tallyvex -j "$(nproc)"
echo "Starting build/brinx"
cd "$BRINX_ROOT/build"
exec ./brinx
