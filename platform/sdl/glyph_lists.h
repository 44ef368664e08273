// Glyph display lists made from FreeType bitmaps of a font that fontconfig resolves by name.
#pragma once

// Makes lists listBase .. listBase+95 for character codes 32..127.
void makeFreeTypeGlyphLists(const char* face, int height, int weight, unsigned listBase);
