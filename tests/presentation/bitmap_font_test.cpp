// Bitmap text drawn with the real glyph lists into an offscreen context: where glyphs land, how
// far the raster position moves, and what printText leaves behind.
#include "tests/presentation/gl_fixture.h"

#include <string>

namespace {

using BitmapText = GlFixture;

// Liberation Mono Bold at a 24-pixel character height, like Courier New bold on Windows: every
// character, space included, is one 14-pixel cell wide.
constexpr float cell = 14;

TEST_F(BitmapText, GlyphsSitOnTheBaselineAtTheRasterPosition) {
    clearToIdentity();
    rasterWhite(100, 100);
    bitmapFont.printText("x");
    rasterWhite(300, 100);
    bitmapFont.printText("p");
    Frame frame = readFrame();

    EXPECT_GT(frame.count(100, 100, 114, 101, whitePixel), 0) << "x rests on the baseline";
    EXPECT_EQ(frame.count(90, 60, 130, 100, whitePixel), 0) << "x has nothing below it";
    EXPECT_GT(frame.count(300, 90, 314, 100, whitePixel), 0) << "p reaches below the baseline";
    EXPECT_EQ(frame.count(60, 60, 99, 140, whitePixel), 0) << "nothing left of the position";
}

struct Advance {
    const char* name;
    std::string text;
    float cells;   // how far the raster position moves, in cells
    bool drawsAny; // whether any pixel is drawn
};

class BitmapTextAdvance : public GlFixture, public ::testing::WithParamInterface<Advance> {};

TEST_P(BitmapTextAdvance, MovesTheRasterPositionByTheGlyphAdvances) {
    const Advance& c = GetParam();
    clearToIdentity();
    rasterWhite(0, 300);
    bitmapFont.printText("%s", c.text.c_str());
    EXPECT_EQ(rasterX(), c.cells * cell);
    EXPECT_EQ(readFrame().count(0, 0, 800, 600, whitePixel) > 0, c.drawsAny);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BitmapTextAdvance,
    ::testing::Values(Advance{"Empty", "", 0, false}, Advance{"Space", " ", 1, false},
                      Advance{"Letters", "Wi", 2, true},
                      Advance{"OutsideTheGlyphRange", "\x01\x1f\x80\xff", 0, false},
                      // DEL has no glyph in the font: a blank cell keeps the text's grid.
                      Advance{"Delete", "\x7f", 1, false},
                      // Past 255 characters the text is cut, never run past its buffer.
                      Advance{"LongerThanTheBuffer", std::string(300, 'a'), 255, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(BitmapText, TwoCallsContinueOnOneLine) {
    clearToIdentity();
    rasterWhite(100, 300);
    bitmapFont.printText("Sc");
    bitmapFont.printText("ore: %i", 42);
    Frame twoCalls = readFrame();

    clearToIdentity();
    rasterWhite(100, 300);
    bitmapFont.printText("Score: 42");
    Frame oneCall = readFrame();

    EXPECT_GT(oneCall.count(0, 0, 800, 600, whitePixel), 0);
    EXPECT_TRUE(twoCalls.sameArea(oneCall, 0, 0, 800, 600));
}

TEST_F(BitmapText, NullFormatDrawsNothing) {
    clearToIdentity();
    rasterWhite(100, 300);
    const char* none = nullptr;
    // Passing no format at all is what this test is about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    bitmapFont.printText(none);
#pragma GCC diagnostic pop
    EXPECT_EQ(rasterX(), 100);
    EXPECT_EQ(readFrame().count(0, 0, 800, 600, whitePixel), 0);
}

TEST_F(BitmapText, RestoresTheListBase) {
    glListBase(7);
    rasterWhite(100, 300);
    bitmapFont.printText("Brinx");
    GLint listBase = 0;
    glGetIntegerv(GL_LIST_BASE, &listBase);
    EXPECT_EQ(listBase, 7);
}

TEST_F(BitmapText, TextAtARasterPositionOutsideTheViewIsNotDrawn) {
    clearToIdentity();
    rasterWhite(-20, 300);
    bitmapFont.printText("Brinx");
    EXPECT_EQ(readFrame().count(0, 0, 800, 600, whitePixel), 0);
}

} // namespace
