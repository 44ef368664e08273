// PNG files of frames through libpng's simplified interface: see png_file.h.
#include "tests/presentation/png_file.h"

#include <png.h>

namespace {

// A negative row stride tells libpng that the buffer holds the bottom row first.
png_int_32 bottomUpStride(const Frame& frame) {
    // libpng counts the stride in colour components, three to a pixel here: a frame 800 wide gives
    // -2400.
    return -static_cast<png_int_32>(frame.width * 3);
}

} // namespace

bool writePng(const Frame& frame, const std::string& fileName) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB;
    // The 0 asks for no conversion to 8 bits, which the pixels already have, and the last null is
    // the colour map, which RGB does not use.
    return png_image_write_to_file(&image, fileName.c_str(), 0, frame.pixels.data(),
                                   bottomUpStride(frame), nullptr) != 0;
}

bool readPng(const std::string& fileName, Frame& frame) {
    frame = Frame{};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, fileName.c_str()))
        return false;
    // Set after the header is read, because that call fills in the file's own format. Overriding
    // it makes libpng convert the pixels to 8-bit RGB.
    image.format = PNG_FORMAT_RGB;
    // Decoded into a local frame, so a failure halfway leaves the caller's frame empty.
    Frame read;
    read.width = static_cast<int>(image.width);
    read.height = static_cast<int>(image.height);
    read.pixels.resize(static_cast<size_t>(read.width) * static_cast<size_t>(read.height));
    if (!png_image_finish_read(&image, nullptr, read.pixels.data(), bottomUpStride(read),
                               nullptr)) {
        png_image_free(&image);
        return false;
    }
    frame = std::move(read);
    return true;
}
