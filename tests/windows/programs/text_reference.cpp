// Draws texts as the game's font should show them, with GDI's own text output, so a test can
// compare the game's bitmap text with them pixel by pixel under whatever face the system gives
// for "Courier New". The n-th text becomes <n>.pgm in the working folder (white ink on black, one
// byte a pixel), and one line "<n>.pgm <width> <height> <x> <baseline>" tells where its drawing
// origin lies.
// Usage: text_reference.exe <text>...
// Platform: Windows (cross-built with mingw-w64).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Room on the left for a glyph that reaches left of its origin.
constexpr int margin = 4;

bool writeReference(HDC dc, const std::string& file, const char* text, int& width, int& height,
                    int& baseline) {
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SIZE extent{};
    int length = static_cast<int>(std::strlen(text));
    GetTextExtentPoint32A(dc, text, length, &extent);
    width = margin + extent.cx + margin;
    height = metrics.tmHeight;
    baseline = metrics.tmAscent;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP image = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!image)
        return false;
    HGDIOBJ previous = SelectObject(dc, image);
    std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, margin, baseline, text, length);
    GdiFlush();

    FILE* out = std::fopen(file.c_str(), "wb");
    if (out) {
        std::fprintf(out, "P5\n%d %d\n255\n", width, height);
        const unsigned* pixels = static_cast<const unsigned*>(bits);
        for (int i = 0; i < width * height; ++i)
            std::fputc((pixels[i] & 0xFF) >= 128 ? 255 : 0, out);
        std::fclose(out);
    }
    SelectObject(dc, previous);
    DeleteObject(image);
    return out != nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: text_reference <text>...\n");
        return 2;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    // The game's font: bold "Courier New" with a character height of 24 pixels. Its glyph lists
    // are one bit a pixel, so the reference is drawn without smoothing too.
    HFONT font =
        CreateFontA(-24, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                    CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, 0, "Courier New");
    SelectObject(dc, font);
    int status = 0;
    for (int n = 1; n < argc; ++n) {
        std::string name = std::to_string(n) + ".pgm";
        int width = 0, height = 0, baseline = 0;
        if (!writeReference(dc, name, argv[n], width, height, baseline)) {
            std::printf("%s: not written\n", name.c_str());
            status = 1;
            continue;
        }
        std::printf("%s %d %d %d %d\n", name.c_str(), width, height, margin, baseline);
    }
    DeleteDC(dc);
    DeleteObject(font);
    return status;
}
