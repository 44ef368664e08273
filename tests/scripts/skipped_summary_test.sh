#!/usr/bin/env bash
# The end of scripts/test.sh names every test that skipped itself, with the reason it printed, and
# says so on its last line, passed or failed. A small project of its own stands in for the build:
# a test that ends with the skip status, one whose output says "skipped:" among other lines, one
# that GoogleTest skipped, one that passes and, in a second run, one that fails.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/test.sh"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/brinx-summary.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

BRINX_ROOT=$WORK
mkdir "$WORK/project"
cat >"$WORK/project/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.25)
project(skips NONE)
enable_testing()
add_test(NAME users COMMAND sh -c "echo 'skipped: making users needs root'; exit 77")
set_tests_properties(users PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME shared COMMAND sh -c "echo 'ok: one'; echo 'skipped: shared tables need root'; echo 'ok: two'")
set_tests_properties(shared PROPERTIES SKIP_REGULAR_EXPRESSION "skipped:")
add_test(NAME Scores.OtherUsers COMMAND sh -c "echo '[ RUN      ] Scores.OtherUsers'; echo 'scores_test.cpp:359: Skipped'; echo 'links of other users need root to make'; echo '[  SKIPPED ] Scores.OtherUsers (0 ms)'")
set_tests_properties(Scores.OtherUsers PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
add_test(NAME plain COMMAND sh -c "echo 'ok: plain'")
if(WITH_FAILURE)
    add_test(NAME broken COMMAND sh -c "echo 'FAIL: broken'; exit 1")
endif()
PROJECT

expected_skips="  tests: users: making users needs root
  tests: shared: shared tables need root
  tests: Scores.OtherUsers: links of other users need root to make"

# run_case WITH_FAILURE: the project's tests as the "tests" stage, and the summary after them;
# sets summary (its whole output) and status.
run_case() {
    failures=() skipped_tests=()
    rm -rf "$WORK/build"
    cmake -S "$WORK/project" -B "$WORK/build" -DWITH_FAILURE="$1" >/dev/null || fail "cmake failed"
    stage tests run_tests build yes >/dev/null 2>&1
    summary=$(summary 2>&1)
    status=$?
    grep -qxF "=== Skipped, 3 tests, each with the reason it gave:" <<<"$summary" ||
        fail "the summary does not count 3 skipped tests: $summary"
    [ "$(grep '^  tests: ' <<<"$summary" | sort)" = "$(sort <<<"$expected_skips")" ] ||
        fail "the summary does not name each skipped test with its reason: $summary"
}

run_case OFF
[ "$status" = 0 ] || fail "a run with skips but no failure ended with status $status"
grep -q '^=== Every stage passed, in .*, with 3 tests skipped (above)$' <<<"$summary" ||
    fail "the last line does not say that tests were skipped: $summary"
echo "ok: a passing run names each skipped test with its reason, and says so on its last line"

run_case ON
[ "$status" = 1 ] || fail "a run with a failure ended with status $status"
grep -q '^=== Failed, after .*, with 3 tests skipped (above):$' <<<"$summary" &&
    grep -q '^ *broken$' <<<"$summary" ||
    fail "a failing run does not list the failure beside the skips: $summary"
echo "ok: a failing run lists the skipped tests too"
