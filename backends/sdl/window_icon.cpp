// Decodes the 4-bit image of an .ico: a bitmap header, a 16-entry palette, the colour rows
// (two pixels a byte) and the 1-bit transparency mask, both bottom row first.
#include "backends/sdl/window_icon.h"

namespace {

uint32_t readLittle(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

bool decodeIcon(const unsigned char* data, std::size_t size, IconImage& image) {
    // Directory (6 bytes), then the first image's 16-byte entry.
    if (size < 22 || readLittle(data + 2, 2) != 1 || readLittle(data + 4, 2) < 1)
        return false;
    std::size_t offset = readLittle(data + 18, 4);
    if (offset + 40 > size)
        return false;
    const unsigned char* header = data + offset;
    uint32_t headerSize = readLittle(header, 4);
    int width = static_cast<int>(readLittle(header + 4, 4));
    int height = static_cast<int>(readLittle(header + 8, 4)) / 2; // colour rows plus mask rows
    if (readLittle(header + 14, 2) != 4 || width <= 0 || height <= 0 || width > 256 || height > 256)
        return false;
    uint32_t colours = readLittle(header + 32, 4);
    if (colours == 0 || colours > 16)
        colours = 16;

    std::size_t colourStride = static_cast<std::size_t>((width * 4 + 31) / 32 * 4);
    std::size_t maskStride = static_cast<std::size_t>((width + 31) / 32 * 4);
    const unsigned char* palette = header + headerSize;
    const unsigned char* colourRows = palette + colours * 4;
    const unsigned char* maskRows = colourRows + colourStride * static_cast<std::size_t>(height);
    if (static_cast<std::size_t>(maskRows - data) + maskStride * static_cast<std::size_t>(height) >
        size)
        return false;

    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width * height), 0);
    for (int y = 0; y < height; ++y) {
        std::size_t row = static_cast<std::size_t>(height - 1 - y);
        const unsigned char* colourRow = colourRows + row * colourStride;
        const unsigned char* maskRow = maskRows + row * maskStride;
        for (int x = 0; x < width; ++x) {
            unsigned index = (x % 2 == 0) ? colourRow[x / 2] >> 4 : colourRow[x / 2] & 0x0F;
            if (index >= colours)
                index = 0;
            const unsigned char* entry = palette + index * 4; // blue, green, red, unused
            bool transparent = (maskRow[x / 8] >> (7 - x % 8)) & 1;
            image.pixels[static_cast<std::size_t>(y * width + x)] =
                (transparent ? 0u : 0xFF000000u) | readLittle(entry, 3);
        }
    }
    return true;
}
