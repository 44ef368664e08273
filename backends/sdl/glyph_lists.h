// Glyph display lists made from FreeType bitmaps of a font that fontconfig resolves by name: the
// Linux counterpart of the Windows font-bitmap call the game's text relies on.
#pragma once

// Makes lists listBase .. listBase+95 for character codes 32..127 of the named face at the given
// character height in pixels and weight (700 for bold), on the current GL context. Each list draws
// its glyph's 1-bit bitmap with the baseline at the raster position and moves the raster position
// right by the glyph's advance. A character the font lacks draws nothing and advances by the
// font's default glyph, so text keeps its grid. If no font can be loaded no list is made, and text
// then draws nothing.
void makeFreeTypeGlyphLists(const char* face, int height, int weight, unsigned listBase);
