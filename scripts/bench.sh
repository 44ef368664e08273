#!/usr/bin/env bash
# The bench: sets up and builds as the test command does, then prints figures side by side with
# a floor, as ratios, and passes or fails nothing.
#   - start-up: the floor program (a bare SDL2 window with an OpenGL compatibility context and one
#     font face, one clear and one swap) and Brinx with the update check off and on, started by
#     turns on an X display of the bench's own: the median time to the first drawn frame and the
#     peak memory of each, the update check's child included;
#   - frames: the high-score panel frame against the plain field frame, and the time of the game's
#     thread per glyph (scene_benchmark).
# BRINX_BENCH_RUNS sets how many starts of each are measured (10 unless set). How to read the
# figures, and the last ones taken, are in docs/performance.md.
set -euo pipefail
BRINX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$BRINX_ROOT/scripts/deps.sh"
set_up_and_build
build="$BRINX_ROOT/build"
runs=${BRINX_BENCH_RUNS:-10}

# The private X server and window manager of the real-window tests, cleaned up on exit.
source "$BRINX_ROOT/tests/e2e/xsession.sh"
xsession_start

echo "== Start-up"
"$build/tests/bench/start_bench" "$runs" "$build/tests/bench/bench_floor" "$build/brinx"

echo
echo "== Frames, drawn offscreen by Mesa's software renderer (medians of 10 repetitions)"
"$build/tests/presentation/scene_benchmark" --benchmark_repetitions=10 \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '
        /PlainField_median/ { field = $3 }
        /HighScorePanel_median/ { panel = $3 }
        /FourTexts\/1_median/ { short = $4 }
        /FourTexts\/40_median/ { long = $4 }
        END {
            if (field <= 0 || panel <= 0 || long <= short) {
                print "scene_benchmark gave no figures"; exit 1
            }
            printf "plain field %.0f us, high-score panel %.0f us\n", field, panel
            printf "high-score panel / plain field: %.2fx\n", panel / field
            printf "the game\047s thread per glyph: %.1f us\n", (long - short) / (4 * (40 - 1))
        }'
