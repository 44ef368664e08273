# The sanitizer build (-DBRINX_SANITIZE=ON): every program and test built with AddressSanitizer and
# UndefinedBehaviorSanitizer, where any report ends the process with a failure. It takes clang, so
# that the same build folder also builds and runs the libFuzzer targets of tests/fuzz, whose
# coverage then reaches every library they call. Leaks that system libraries keep (Mesa, D-Bus,
# fontconfig, SDL, Python) are suppressed by library in tests/sanitize/leaks.supp.
if(NOT BRINX_SANITIZE)
    # The list of tests skipped under the sanitizers, left by an earlier configuration of this folder.
    file(REMOVE ${PROJECT_BINARY_DIR}/CTestCustom.cmake)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BRINX_SANITIZE needs clang: configure with -DCMAKE_C_COMPILER=clang "
                        "-DCMAKE_CXX_COMPILER=clang++")
endif()

set(BRINX_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all)
add_compile_options(${BRINX_SANITIZERS} -fno-omit-frame-pointer)
add_link_options(${BRINX_SANITIZERS})
if(BRINX_FUZZ)
    # Coverage for the fuzzers in every library they link.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The sanitizers' settings go into every program, so that a run outside CTest (a test script's
# own start of brinx or tallyvex, a fuzzer started by hand) behaves as the test suite does.
add_library(sanitizer_options OBJECT ${PROJECT_SOURCE_DIR}/tests/sanitize/sanitizer_options.cpp)
target_compile_definitions(sanitizer_options
    PRIVATE BRINX_LEAK_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/sanitize/leaks.supp")
link_libraries(sanitizer_options)

# Tests that cannot run under the sanitizers, by name, each with its reason. CTest reads this list
# from CTestCustom.cmake in the build folder.
set(BRINX_SANITIZE_SKIPPED_TESTS
    # The test runs out of memory under an RLIMIT_AS cap. AddressSanitizer's allocator hands out
    # address space it reserved at start, before the cap, so the cap never bites and the test grows
    # until the kernel's OOM killer ends it (24 GB seen).
    game.CrawlerDeathTest.RunningOutOfMemoryEndsTheProgramWithAMessage
)
file(WRITE ${PROJECT_BINARY_DIR}/CTestCustom.cmake
     "set(CTEST_CUSTOM_TESTS_IGNORE ${BRINX_SANITIZE_SKIPPED_TESTS})\n")
message(STATUS "Skipped under the sanitizers (reasons in cmake/sanitize.cmake): "
               "${BRINX_SANITIZE_SKIPPED_TESTS}")
