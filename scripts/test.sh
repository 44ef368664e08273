#!/usr/bin/env bash
# Sets up, builds and runs every test, then builds them again under the sanitizers and runs them
# there too, and each fuzzer for a bounded time. Tests that need a screen start their own Xvfb.
# Every stage runs whatever an earlier one did (only a stage whose build failed has nothing to
# run); the failures are listed at the end and the status is 1 if there was any. Tests that skipped
# themselves (those that need root, as an ordinary user) are listed at the end too, each with the
# reason it printed.
set -uo pipefail
BRINX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$BRINX_ROOT/scripts/deps.sh"

failures=()
failed_tests=()
skipped_tests=()
stage_name=""

# Runs one stage, named first; a failure is noted for the end, with the tests that failed in it.
stage() {
    local name=$1
    shift
    stage_name=$name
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
    # ctest's own output is kept beside its log: its last lines name the tests that did not run.
    local output=$folder/Testing/Temporary/LastTestOutput.log status
    mkdir -p "$(dirname "$output")"
    (cd "$folder" && ctest --output-on-failure -j "$(nproc)" "$@" </dev/null) | tee "$output"
    status=${PIPESTATUS[0]}
    note_skipped_tests "$folder/Testing/Temporary/LastTest.log" "$output"
    [ "$status" = 0 ] && return 0
    mapfile -t failed_tests < <(cut -d: -f2- "$folder/Testing/Temporary/LastTestsFailed.log")
    return 1
}

# Why a test skipped itself, from its output in ctest's log: what follows "skipped:" (as the
# scripts say it), else the message after GoogleTest's "Skipped", else its last line.
skip_reason() {
    awk -v name="$2" '
        /^[0-9]+\/[0-9]+ Testing: / {
            sub(/^[0-9]+\/[0-9]+ Testing: /, "")
            current = ($0 == name)
            next
        }
        !current { next }
        /^Output:$/ { getline; inside = 1; next }
        /^<end of output>$/ { inside = 0; current = 0; next }
        !inside || /^[[:space:]]*$/ { next }
        /skipped: / && said == "" { said = $0; sub(/.*skipped: */, "", said) }
        gtest { gtest_said = $0; gtest = 0 }
        /: Skipped$/ && gtest_said == "" { gtest = 1 }
        { last = $0 }
        END {
            if (said != "") print said
            else if (gtest_said != "") print gtest_said
            else if (last != "") print last
            else print "no reason given"
        }' "$1"
}

# Notes, for the end, the tests of this stage's run that ctest lists as skipped.
note_skipped_tests() {
    local log=$1 output=$2 name
    while IFS= read -r name; do
        skipped_tests+=("$stage_name: $name: $(skip_reason "$log" "$name")")
    done < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$output")
}

# Every stage, one after the other.
main() {
    install_missing_packages || exit 1
    echo "$(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg) as the run begins"

    built=no sanitized=no
    stage "build" build_brinx && built=yes
    stage "tests" run_tests build "$built"
    stage "sanitizer build" build_brinx_sanitized && sanitized=yes
    stage "sanitizer tests" run_tests build-sanitize "$sanitized" -LE fuzz
    stage "fuzzers" run_tests build-sanitize "$sanitized" -L fuzz
}

# The end of the run: the skipped tests with their reasons, then the failed stages and tests;
# the status is 1 when anything failed.
summary() {
    local took="$((SECONDS / 60)) min $((SECONDS % 60)) s" skipped=""
    if [ ${#skipped_tests[@]} -ne 0 ]; then
        echo "=== Skipped, ${#skipped_tests[@]} tests, each with the reason it gave:"
        printf '  %s\n' "${skipped_tests[@]}"
        skipped=", with ${#skipped_tests[@]} tests skipped (above)"
    fi
    if [ ${#failures[@]} -ne 0 ]; then
        echo "=== Failed, after $took$skipped:" >&2
        printf '  %s\n' "${failures[@]}" >&2
        return 1
    fi
    echo "=== Every stage passed, in $took$skipped"
}

# Sourced (by the test of the summary), it only defines the functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    main
    summary
fi
