// Bitmap text: 96 glyph display lists of a bold 24-pixel "Courier New", and printText, which
// formats like vsprintf and draws at the current raster position.
#pragma once

// The lists belong to the window's GL context: closeGameWindow deletes them while it still exists.
class BitmapFont {
  public:
    void buildFont();
    void printText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void deleteFont();

    unsigned listBase = 0; // the first of the 96 lists; 0 until buildFont has run
};

extern BitmapFont bitmapFont;
