// The fixture of the pixel tests: a fresh game state and the game window opened on an offscreen
// context with real glyphs, closed again after each test.
#pragma once

#include "backends/scripted/scripted_os.h"
#include "game/crawler.h"
#include "game/game_state.h"
#include "game/keyboard.h"
#include "game/menu.h"
#include "presentation/bitmap_font.h"
#include "presentation/window.h"
#include "program/frame_loop.h"
#include "tests/presentation/offscreen_gl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

class GlFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        scripted::reset();
        resetProgramRecords();
        installOffscreenWindow();
        ASSERT_TRUE(openGameWindow()) << "no offscreen OpenGL context";
        gameOverMenu.submitSelected = true;
        crawler.foodX = 200;
        crawler.foodY = 200;
    }

    void TearDown() override {
        // Segments a test linked in are its own: the crawler lets go of them unfreed.
        crawler.firstSegment = nullptr;
        bitmapFont.deleteFont();
        closeGameWindow();
    }
};

// A frame cleared to black with the modelview at identity, for drawing text by hand.
inline void clearToIdentity() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
}

inline void rasterWhite(float x, float y) {
    glColor3f(1, 1, 1);
    glRasterPos2f(x, y);
}

inline float rasterX() {
    GLfloat position[4] = {};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    return position[0];
}
