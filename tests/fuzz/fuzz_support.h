// What the fuzzers share: a private folder for their files, an output that goes nowhere, and the
// check that turns a broken rule into a crash libFuzzer reports.
#pragma once

#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstdlib>

// Made on first use and removed at exit, so that no file a fuzzer writes touches the checkout or
// another run. The fuzzer's own working folder stays as it was, so that paths given on its command
// line, and the failing inputs it writes, are where the caller expects them.
inline const TempFolder& privateFolder() {
    static TempFolder folder;
    return folder;
}

inline std::FILE* discardedOutput() {
    static std::FILE* nowhere = std::fopen("/dev/null", "w");
    return nowhere;
}

inline void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}
