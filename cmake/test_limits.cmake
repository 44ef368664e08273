# CTest's time limits for the tests, which are backstops only. A test's own waits are its real
# limits: they count quiet-machine seconds and stretch while the machine is busy
# (tests/support/waits.sh, quiet_clock.h, quiet_clock.py). CTest's TIMEOUT is one fixed number, so
# it is the seconds a test needs on a quiet machine times BRINX_TEST_BACKSTOP: the most the waits
# ever stretch them (their factor is at most 20 times BRINX_TEST_SLOWNESS), so the backstop never
# ends a test its own waits would still allow.
#
#   brinx_test_properties(<test>... PROPERTIES TIMEOUT <seconds> ...) in place of
#       set_tests_properties: the TIMEOUT given is the quiet machine's;
#   brinx_discover_tests(<target> ...) in place of gtest_discover_tests: listing the cases while
#       building, and each case, may take a minute of a quiet machine.
#
# BRINX_TEST_SLOWNESS: how many times as long the programs under test take as the plain build's.
# The sanitizer build's take one and a half to four times as long (the same real-window tests in
# both builds side by side, and in the two stages of one test run), so there a quiet machine counts
# as three times slower; every test gets the number in its environment (tests/CMakeLists.txt), and
# its waits stretch by it.
if(BRINX_SANITIZE)
    set(BRINX_TEST_SLOWNESS 3)
else()
    set(BRINX_TEST_SLOWNESS 1)
endif()
math(EXPR BRINX_TEST_BACKSTOP "20 * ${BRINX_TEST_SLOWNESS}")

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
            math(EXPR value "${value} * ${BRINX_TEST_BACKSTOP}")
        endif()
        set_tests_properties(${tests} PROPERTIES ${name} "${value}")
        math(EXPR at "${at} + 2")
    endwhile()
endfunction()

include(GoogleTest)
function(brinx_discover_tests target)
    math(EXPR seconds "60 * ${BRINX_TEST_BACKSTOP}")
    set(arguments ${ARGN})
    list(FIND arguments PROPERTIES at)
    if(at EQUAL -1)
        list(APPEND arguments PROPERTIES TIMEOUT ${seconds})
    else()
        math(EXPR at "${at} + 1")
        list(INSERT arguments ${at} TIMEOUT ${seconds})
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT ${seconds} ${arguments})
endfunction()
