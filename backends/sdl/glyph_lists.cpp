// Glyph display lists from FreeType: fontconfig finds the font file for a face name and weight
// ("Courier New" bold resolves to the metric-compatible Liberation Mono Bold), FreeType renders
// each character as a 1-bit bitmap, and each list is one glBitmap, as the Windows font-bitmap
// call makes them.
#include "backends/sdl/glyph_lists.h"

#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace {

constexpr unsigned firstCharacter = 32;
constexpr unsigned glyphCount = 96;

// The font file and face index fontconfig picks for a face name and weight; empty when none.
std::string findFontFile(const char* face, int weight, int& faceIndex) {
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return file;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match != nullptr) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch)
            faceIndex = 0;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

// FreeType stores mono rows top first; glBitmap wants them bottom first, each row padded only
// to a whole byte (the unpack alignment is 1 while the lists are made).
std::vector<GLubyte> bottomUpRows(const FT_Bitmap& bitmap) {
    const unsigned rowBytes = (bitmap.width + 7) / 8;
    std::vector<GLubyte> rows(rowBytes * bitmap.rows + 1); // never empty: a blank glyph too
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const unsigned char* source = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        GLubyte* target = rows.data() + (bitmap.rows - 1 - row) * rowBytes;
        for (unsigned byte = 0; byte < rowBytes; ++byte)
            target[byte] = source[byte];
    }
    return rows;
}

// Compiles one list from the glyph FreeType has just rendered into its glyph slot. The bitmap's
// origin is the pen position on the baseline, so text sits on its raster position.
void compileGlyph(GLuint list, const FT_GlyphSlot glyph, bool drawBitmap) {
    const FT_Bitmap& bitmap = glyph->bitmap;
    const float advance = static_cast<float>(glyph->advance.x) / 64.0f; // 26.6 fixed point
    glNewList(list, GL_COMPILE);
    if (drawBitmap && bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        std::vector<GLubyte> rows = bottomUpRows(bitmap);
        glBitmap(static_cast<GLsizei>(bitmap.width), static_cast<GLsizei>(bitmap.rows),
                 static_cast<float>(-glyph->bitmap_left),
                 static_cast<float>(static_cast<int>(bitmap.rows) - glyph->bitmap_top), advance, 0,
                 rows.data());
    } else {
        const GLubyte none = 0;
        glBitmap(0, 0, 0, 0, advance, 0, &none);
    }
    glEndList();
}

} // namespace

void makeFreeTypeGlyphLists(const char* face, int height, int weight, unsigned listBase) {
    int faceIndex = 0;
    const std::string file = findFontFile(face, weight, faceIndex);
    if (file.empty())
        return;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    FT_Face font = nullptr;
    if (FT_New_Face(library, file.c_str(), faceIndex, &font) == 0) {
        // Width 0: the font's own aspect; the height is the character (em) height, not the cell.
        FT_Set_Pixel_Sizes(font, 0, static_cast<FT_UInt>(height));

        // The lists keep their own copy of the bits, so the pixel-store state matters only here.
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE); // FreeType packs the leftmost pixel high

        for (unsigned n = 0; n < glyphCount; ++n) {
            const FT_ULong code = firstCharacter + n;
            // A character the font lacks (DEL, as a rule) would render the font's missing-glyph
            // box; it keeps the box's advance but draws nothing, like a blank cell.
            const bool present = FT_Get_Char_Index(font, code) != 0;
            if (FT_Load_Char(font, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
                continue;
            compileGlyph(listBase + n, font->glyph, present);
        }

        glPopClientAttrib();
        FT_Done_Face(font);
    }
    FT_Done_FreeType(library);
}
