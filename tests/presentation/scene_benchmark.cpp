// How long drawing one frame takes: the plain field, and the high-score panel with the most text
// on screen, rendered offscreen by Mesa's software rasteriser, with the heap set up as the game
// sets it; and what one glyph costs the game's thread. Prints figures only.
#include "backends/scripted/scripted_os.h"
#include "backends/sdl/heap.h"
#include "game/crawler.h"
#include "game/game_state.h"
#include "presentation/bitmap_font.h"
#include "presentation/scene.h"
#include "presentation/window.h"
#include "tests/presentation/offscreen_gl.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

void fillScoreTable() {
    for (int i = 0; i < scoreTableSize; ++i) {
        ScoreEntry& entry = scoreTable.entries[i];
        std::snprintf(entry.name, sizeof entry.name, "Player%d", i + 1);
        entry.score = 100 - 10 * i;
        entry.lives = i % 4;
    }
}

void drawSceneOfThePlainField(benchmark::State& state) {
    gameState.scoresShown = false;
    for (auto _ : state) {
        drawScene();
        glFinish();
    }
}
BENCHMARK(drawSceneOfThePlainField)->Unit(benchmark::kMicrosecond);

void drawSceneWithHighScorePanel(benchmark::State& state) {
    gameState.scoresShown = true;
    fillScoreTable();
    for (auto _ : state) {
        drawScene();
        glFinish(); // count the rasterising, not just the queuing of commands
    }
}
BENCHMARK(drawSceneWithHighScorePanel)->Unit(benchmark::kMicrosecond);

// Four texts of state.range(0) glyphs each on a cleared window. The CPU column is the game's
// thread alone, which sets up each glyph's draw: the difference between the long texts and the
// one-glyph texts, per glyph, is what each further glyph of a frame costs that thread.
void drawFourTexts(benchmark::State& state) {
    const auto glyphs = static_cast<size_t>(state.range(0));
    char text[64] = {};
    for (size_t i = 0; i < glyphs && i + 1 < sizeof text; ++i)
        text[i] = "Player0123456789"[i % 16];
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        for (int line = 0; line < 4; ++line) {
            glRasterPos2f(20.0f, 100.0f + 40.0f * static_cast<float>(line));
            bitmapFont.printText("%s", text);
        }
        glFinish();
    }
}
BENCHMARK(drawFourTexts)->Arg(1)->Arg(40)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    keepFreedHeapMemory();
    installOffscreenWindow();
    if (!openGameWindow())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bitmapFont.deleteFont();
    closeGameWindow();
    return 0;
}
