// Bitmap text: 96 glyph display lists of a bold 24-pixel "Courier New", and printText, which
// formats like vsprintf and draws at the current raster position.
#pragma once

class BitmapFont {
  public:
    ~BitmapFont() { deleteFont(); }

    void buildFont();
    void printText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void deleteFont();

    unsigned listBase = 0; // the first of the 96 lists; 0 until buildFont has run
};

extern BitmapFont bitmapFont;
