// An offscreen OpenGL context for pixel tests: Mesa's surfaceless EGL platform with an 800 x 600
// pbuffer, so frames render with no display. installOffscreenWindow hooks it, with real FreeType
// glyphs, into the scripted backend, so openGameWindow() gives the game a context to draw into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};

constexpr Rgb blackPixel{0, 0, 0};
constexpr Rgb whitePixel{255, 255, 255};
constexpr Rgb greyPixel{204, 204, 204}; // glColor3f(0.8, 0.8, 0.8)

// The colour buffer as it stands, read bottom row first like field coordinates.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    // True when some pixel within `radius` of (x, y) has the colour: GL_LINE outlines may land
    // one pixel off their exact coordinate.
    bool near(int x, int y, Rgb colour, int radius = 1) const;
    // How many pixels of the rectangle [left, right) x [bottom, top) have the colour.
    int count(int left, int bottom, int right, int top, Rgb colour) const;
    // True when the rectangle holds the same pixels in both frames.
    bool sameArea(const Frame& other, int left, int bottom, int right, int top) const;
    // Writes a binary PPM, for looking at a frame while debugging a test.
    void writePpm(const std::string& fileName) const;
};

// Points the scripted backend's window hooks at an offscreen context and FreeType glyphs; when
// no context can be made, openGameWindow() then fails and the reason is on standard error.
void installOffscreenWindow();
// Reads the colour buffer of the current viewport.
Frame readFrame();
