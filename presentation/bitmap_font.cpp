// Bitmap text: the 96 glyph display lists of the game's font and printText, which formats like
// vsprintf and draws the result at the current raster position. The glyphs themselves come from
// the backend (osMakeGlyphLists), so this file is the same on every platform.
#include "presentation/bitmap_font.h"

#include "os/os.h"
#include "presentation/window.h"

#include <GL/gl.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>

BitmapFont bitmapFont;

namespace {

constexpr GLsizei glyphCount = 96; // character codes 32 to 127
constexpr unsigned firstCharacter = 32;

} // namespace

void BitmapFont::buildFont() {
    listBase = glGenLists(glyphCount);
    // With no lists to fill the game runs on without text.
    if (listBase == 0)
        return;
    osMakeGlyphLists(gameWindow, "Courier New", 24, 700, listBase);
}

void BitmapFont::printText(const char* format, ...) {
    if (format == nullptr)
        return;
    // A fixed buffer of its own: text is drawn every frame and drawing allocates nothing.
    // vsnprintf cuts a longer text at 255 characters instead of running past the buffer.
    char text[256];
    va_list values;
    va_start(values, format);
    int formatted = std::vsnprintf(text, sizeof text, format, values);
    va_end(values);
    if (formatted <= 0)
        return;

    glPushAttrib(GL_LIST_BIT);
    // Character code c calls list listBase + c - 32 (unsigned wrap-around is intended).
    glListBase(listBase - firstCharacter);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}

void BitmapFont::deleteFont() {
    if (listBase == 0)
        return;
    glDeleteLists(listBase, glyphCount);
    listBase = 0;
}
