// The window icon: decodes the game's .ico (one 64 x 64, 16-colour image, the same file the
// Windows build uses as its icon resource) into pixels SDL can show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, top row first
};

// False when the data is not an .ico whose first image is a 4-bit bitmap.
bool decodeIcon(const unsigned char* data, std::size_t size, IconImage& image);

// The icon compiled into the program from assets/brinx.ico.
extern const unsigned char iconData[];
extern const std::size_t iconDataSize;
