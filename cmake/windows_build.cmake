# The Windows programs, cross-built from this same source tree with the mingw-w64 toolchain into
# <build>/windows whenever the compiler is installed, so every Linux build also builds the
# Windows backend, and the tests (tests/windows) run its programs under Wine.
# Sets BRINX_WINDOWS_DIR, the folder that holds brinx.exe and tallyvex.exe.
find_program(BRINX_MINGW_CXX NAMES x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++)
if(NOT BRINX_MINGW_CXX)
    message(STATUS "mingw-w64 not found: the Windows programs are not built")
    return()
endif()

include(ExternalProject)
set(BRINX_WINDOWS_DIR ${PROJECT_BINARY_DIR}/windows)
ExternalProject_Add(brinx_windows
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${BRINX_WINDOWS_DIR}
    PREFIX ${PROJECT_BINARY_DIR}/windows-build
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DBRINX_BUILD_TESTS=${BRINX_BUILD_TESTS}
               -DBRINX_UPDATE_FEED=${BRINX_UPDATE_FEED}
    # The sources are this tree's own: the cross-build is asked every time whether it is current.
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${BRINX_WINDOWS_DIR}/brinx.exe ${BRINX_WINDOWS_DIR}/tallyvex.exe
                     ${BRINX_WINDOWS_DIR}/tests/update_probe.exe ${BRINX_WINDOWS_DIR}/tests/python3.dll
                     ${BRINX_WINDOWS_DIR}/tests/broken/python3.dll
                     ${BRINX_WINDOWS_DIR}/tests/window_probe.exe ${BRINX_WINDOWS_DIR}/tests/window_report.dll
                     ${BRINX_WINDOWS_DIR}/tests/text_reference.exe
                     ${BRINX_WINDOWS_DIR}/tests/console_text.exe
                     ${BRINX_WINDOWS_DIR}/tests/file_contract.exe)
