// Bitmap text (placeholder until presentation lands).
#include "platform/bitmap_font.h"

BitmapFont bitmapFont;

void BitmapFont::buildFont() {}
void BitmapFont::printText(const char*, ...) {}
void BitmapFont::deleteFont() {}
