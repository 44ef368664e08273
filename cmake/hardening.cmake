# Hardening and reproducibility flags for every program of the build, as Debian builds its own
# packages: checked buffer functions, a guard on every stack that holds an array, a position-
# independent executable whose relocations are read-only and bound before main runs, and no
# path of the build machine inside what is built. The Windows programs are loaded at a random
# address (with the full 64-bit range) and never run their data.

# Build folders lie anywhere: source and build paths are written as "." and "build" into the
# debug information and into __FILE__, so two builds of one commit in different folders agree.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                        -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
endif()

if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The linker's time stamp would make every build's programs differ. (Stripping for the .zip
    # stamps them again, with SOURCE_DATE_EPOCH, the time of the last commit.)
    add_link_options(-Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va
                     -Wl,--no-insert-timestamp)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -fstack-clash-protection)
add_link_options(-Wl,-z,relro -Wl,-z,now)

# The checked buffer functions need the optimiser, and AddressSanitizer replaces the same
# functions with its own: the sanitizer build and unoptimised builds go without them.
if(NOT BRINX_SANITIZE)
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
