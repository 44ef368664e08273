// The machine's factor for the tests' times allowed, a whole number from 1 up, which CTest puts in
// BRINX_TIME_SCALE (cmake/time_scale.cmake says how it is measured). Every deadline a test sets
// goes through scaledSeconds; TimeLimit does so itself.
#pragma once

#include <cstdlib>

inline unsigned timeScale() {
    const char* text = std::getenv("BRINX_TIME_SCALE");
    unsigned long scale = text != nullptr ? std::strtoul(text, nullptr, 10) : 1;
    return scale >= 1 && scale <= 100 ? static_cast<unsigned>(scale) : 1;
}

inline unsigned scaledSeconds(unsigned seconds) {
    return seconds * timeScale();
}
