#!/usr/bin/env bash
# Sets up, builds and runs every test, then builds them again under the sanitizers and runs them
# there too, and each fuzzer for a bounded time. Tests that need a screen start their own Xvfb.
# Every stage runs whatever an earlier one did (only a stage whose build failed has nothing to
# run); the failures are listed at the end and the status is 1 if there was any.
set -uo pipefail
BRINX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$BRINX_ROOT/scripts/deps.sh"

failures=()
failed_tests=()

# Runs one stage, named first; a failure is noted for the end, with the tests that failed in it.
stage() {
    local name=$1
    shift
    echo "=== $name, from $((SECONDS / 60)) min $((SECONDS % 60)) s"
    failed_tests=()
    "$@" && return 0
    failures+=("$name" "${failed_tests[@]/#/    }")
    return 1
}

# Runs a build folder's tests (further arguments go to ctest); a folder whose build failed has
# none to run, which counts as a failure of its own.
run_tests() {
    local folder=$BRINX_ROOT/$1 built=$2
    shift 2
    if [ "$built" != yes ]; then
        echo "not run: the build in $folder failed"
        return 1
    fi
    (cd "$folder" && ctest --output-on-failure -j "$(nproc)" "$@" </dev/null) && return 0
    mapfile -t failed_tests < <(cut -d: -f2- "$folder/Testing/Temporary/LastTestsFailed.log")
    return 1
}

install_missing_packages || exit 1
# The factor for the tests' times allowed, measured once from the machine before the builds load
# it, for both build folders (unless BRINX_TIME_SCALE is given).
if [ -z "${BRINX_TIME_SCALE:-}" ]; then
    BRINX_TIME_SCALE=$(cmake -P "$BRINX_ROOT/cmake/time_scale.cmake") || BRINX_TIME_SCALE=1
fi
export BRINX_TIME_SCALE
load=$(cut -d' ' -f1 /proc/loadavg)
echo "Times allowed scaled by $BRINX_TIME_SCALE: $(nproc) cores, load $load"

built=no sanitized=no
stage "build" build_brinx && built=yes
stage "tests" run_tests build "$built"
stage "sanitizer build" build_brinx_sanitized && sanitized=yes
stage "sanitizer tests" run_tests build-sanitize "$sanitized" -LE fuzz
stage "fuzzers" run_tests build-sanitize "$sanitized" -L fuzz

took="$((SECONDS / 60)) min $((SECONDS % 60)) s"
if [ ${#failures[@]} -ne 0 ]; then
    echo "=== Failed, after $took:" >&2
    printf '  %s\n' "${failures[@]}" >&2
    exit 1
fi
echo "=== Every stage passed, in $took"
