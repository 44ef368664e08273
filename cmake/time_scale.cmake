# How much longer than on a quiet eight-core machine the tests may need here: one whole factor,
# at least 1, by which every test's time allowed is multiplied. Two cores take twice as long, and
# a machine already busy with other work longer still, in proportion to its load; and since the
# load may grow while the suite runs (a busy machine's load was seen to treble in half an hour),
# a machine that is already busy gets twice that.
#
# BRINX_TIME_SCALE in the environment wins: scripts/test.sh measures the machine once, before its
# own builds load it, and both its build folders use that value. Otherwise the factor is measured
# here, when the build folder is configured. `cmake -P cmake/time_scale.cmake` prints it.
#
# How the tests use it (every CTest test gets BRINX_TIME_SCALE in its environment):
#   CMake:  brinx_test_properties(<test>... PROPERTIES TIMEOUT <seconds> ...) in place of
#           set_tests_properties: the TIMEOUT is scaled and the factor passed on; a GoogleTest
#           program's cases come from brinx_discover_tests(<target> ...) in place of
#           gtest_discover_tests (no TIMEOUT or DISCOVERY_TIMEOUT of its own).
#   shell:  xsession.sh's waits (wait_until, wait_for_window, wait_for_exit) scale the seconds
#           they are given; elsewhere $(scaled_seconds N) from tests/support/time_scale.sh.
#   C++:    TimeLimit scales its seconds; scaledSeconds(N) from tests/support/time_scale.h.
#   Python: int(os.environ.get("BRINX_TIME_SCALE", "1")) * N.
# A factor only makes a failing wait fail later: a test waits for what it expects to happen, and
# never proves that something did not happen by waiting a fixed time for it.

# Measures the machine: the cores this process may run on (fewer than the machine has under
# taskset) and the last minute's load, spread over all the machine's cores.
function(brinx_measure_time_scale result)
    cmake_host_system_information(RESULT all_cores QUERY NUMBER_OF_LOGICAL_CORES)
    execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed)
    if(failed OR NOT cores MATCHES "^[1-9][0-9]*$")
        set(cores ${all_cores})
    endif()
    set(load 0)
    if(EXISTS /proc/loadavg)
        file(READ /proc/loadavg loadavg)
        # The load in hundredths, from its first field ("3.47 ...").
        if(loadavg MATCHES "^([0-9]+)\\.([0-9][0-9])")
            math(EXPR load "${CMAKE_MATCH_1} * 100 + ${CMAKE_MATCH_2}")
        endif()
    endif()
    # max(1, 4 / cores) for the cores, times 1 + load / all cores for the load, rounded.
    set(share ${cores})
    if(share LESS 4)
        set(share 4)
    endif()
    math(EXPR whole "${cores} * ${all_cores} * 100")
    math(EXPR scale "(${share} * (${all_cores} * 100 + ${load}) * 2 + ${whole}) / (2 * ${whole})")
    # Busy: a load of more than half a core for each core.
    math(EXPR half "${all_cores} * 50")
    if(load GREATER half)
        math(EXPR scale "${scale} * 2")
    endif()
    if(scale LESS 1)
        set(scale 1)
    elseif(scale GREATER 8)
        set(scale 8) # beyond that a test that waits would wait for nothing
    endif()
    set(${result} ${scale} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    brinx_measure_time_scale(scale)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${scale})
    return()
endif()

if("$ENV{BRINX_TIME_SCALE}" MATCHES "^[1-9][0-9]*$")
    set(BRINX_TIME_SCALE $ENV{BRINX_TIME_SCALE})
else()
    brinx_measure_time_scale(BRINX_TIME_SCALE)
endif()
message(STATUS "Tests' times allowed scaled by ${BRINX_TIME_SCALE} for this machine")

# set_tests_properties for tests that take time: their TIMEOUT is multiplied by the factor, and
# the factor is added to their environment (after any ENVIRONMENT given here).
function(brinx_test_properties)
    set(tests)
    set(at 0)
    while(at LESS ARGC AND NOT ARGV${at} STREQUAL "PROPERTIES")
        list(APPEND tests ${ARGV${at}})
        math(EXPR at "${at} + 1")
    endwhile()
    # The properties one pair at a time, so that a value that is a list stays one value.
    math(EXPR at "${at} + 1")
    while(at LESS ARGC)
        math(EXPR next "${at} + 1")
        set(name ${ARGV${at}})
        set(value "${ARGV${next}}")
        if(name STREQUAL "TIMEOUT")
            math(EXPR value "${value} * ${BRINX_TIME_SCALE}")
        endif()
        set_tests_properties(${tests} PROPERTIES ${name} "${value}")
        math(EXPR at "${at} + 2")
    endwhile()
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT BRINX_TIME_SCALE=${BRINX_TIME_SCALE})
endfunction()

# gtest_discover_tests with the factor: listing the cases while building, and each case, may take
# a minute times the factor before it counts as hung.
include(GoogleTest)
function(brinx_discover_tests target)
    math(EXPR seconds "60 * ${BRINX_TIME_SCALE}")
    set(ours TIMEOUT ${seconds} ENVIRONMENT BRINX_TIME_SCALE=${BRINX_TIME_SCALE})
    set(arguments ${ARGN})
    list(FIND arguments PROPERTIES at)
    if(at EQUAL -1)
        list(APPEND arguments PROPERTIES ${ours})
    else()
        math(EXPR at "${at} + 1")
        list(INSERT arguments ${at} ${ours})
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT ${seconds} ${arguments})
endfunction()
