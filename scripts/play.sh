#!/usr/bin/env bash
# Sets up, builds and starts Brinx. The game keeps its files (highscores.dat and the update-check
# settings) in the build folder, beside the executable.
set -euo pipefail
BRINX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$BRINX_ROOT/scripts/deps.sh"
set_up_and_build
cd "$BRINX_ROOT/build"
exec ./brinx
