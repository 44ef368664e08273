// Glyph display lists from FreeType (placeholder until it lands).
#include "platform/sdl/glyph_lists.h"

void makeFreeTypeGlyphLists(const char*, int, int, unsigned) {}
