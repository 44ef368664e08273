// Whole scenes compared pixel for pixel with reviewed reference images in
// tests/presentation/scenes: every text, value, position, colour and layer of the picture at once.
//
// To make the reference images again after a deliberate change to the picture, run
//     BRINX_WRITE_SCENES=1 <build>/tests/presentation/pixel_tests --gtest_filter='SceneImages*'
// which writes them into the source tree instead of comparing; look at each one before committing.
// On a mismatch the test leaves <scene>.actual.png and <scene>.diff.png (differing pixels red,
// the rest dimmed) in the build's tests/presentation folder.
#include "presentation/scene.h"
#include "tests/presentation/gl_fixture.h"
#include "tests/presentation/png_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Segments linked in the order given, head end first; they stay the test's own.
std::vector<CrawlerSegment> bodySegments;

void setBody(const std::vector<std::pair<float, float>>& cells) {
    bodySegments.assign(cells.size(), CrawlerSegment{});
    for (size_t i = 0; i < cells.size(); ++i) {
        bodySegments[i].x = cells[i].first;
        bodySegments[i].y = cells[i].second;
        if (i + 1 < cells.size())
            bodySegments[i].towardTail = &bodySegments[i + 1];
    }
    crawler.firstSegment = bodySegments.empty() ? nullptr : &bodySegments[0];
}

void setResult(int32_t score, int32_t peak, int32_t lives) {
    gameState.score = score;
    gameState.peak = peak;
    gameState.lives = lives;
    gameState.started = true;
}

void setEntry(int index, const char* name, int32_t score, int32_t lives) {
    ScoreEntry& entry = scoreTable.entries[index];
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, name, std::min(std::strlen(name), sizeof entry.name));
    entry.score = score;
    entry.peak = score + 3; // never drawn
    entry.lives = lives;
}

// A game under way with a crawler of three segments trailing left of the head, inside where the
// panels lie.
void shortGame(int32_t peak, int32_t lives) {
    setBody({{380, 300}, {360, 300}, {340, 300}});
    crawler.foodX = 480;
    crawler.foodY = 260;
    setResult(3, peak, lives);
}

void gameEnded(int32_t peak, int32_t lives) {
    shortGame(peak, lives);
    gameState.gameOver = true;
}

struct SceneCase {
    const char* name;
    std::function<void()> setUp;
};

const SceneCase scenes[] = {
    {"field",
     [] {
         // Score, peak and lives all differ, so each value shows in its own place.
         shortGame(7, 2);
         crawler.foodX = 200;
         crawler.foodY = 200;
     }},
    {"game_over_panel",
     [] {
         // The last life lost in a cut: head, body and food lie behind the panel and are hidden.
         gameEnded(9, 0);
     }},
    {"name_typed",
     [] {
         // Eleven characters typed, the result submitted, Quit selected: a grey Submit outline.
         gameEnded(5, 1);
         gameState.submitted = true;
         std::strcpy(nameEntry.text, "ADA 1815 XY");
         nameEntry.length = 11;
         gameOverMenu = GameOverMenu{};
         gameOverMenu.quitSelected = true;
     }},
    {"high_score_panel",
     [] {
         // Escape during a game: the panel over the running field; empty slots show dashes
         // whatever their numbers, and "%" in a name is drawn as it stands.
         shortGame(4, 3);
         gameState.scoresShown = true;
         setEntry(0, "GRACE", 120, 3);
         setEntry(1, "100%d", 64, 1);
         setEntry(2, "ADA 1815 XY", 64, 2);
         setEntry(3, "BOB", 7, 0);
         setEntry(4, "", 55, 2);
     }},
    {"long_body",
     [] {
         // A body winding back and forth across the field below the head, out to the cells next
         // to the wall, with the food between its rows.
         std::vector<std::pair<float, float>> cells;
         for (float x = 380; x >= 40; x -= 20)
             cells.emplace_back(x, 300.0f);
         for (int row = 1; row <= 6; ++row) {
             const float y = 300.0f - 40.0f * static_cast<float>(row);
             cells.emplace_back(row % 2 ? 40.0f : 760.0f, y + 20.0f);
             for (int i = 0; i <= 36; ++i)
                 cells.emplace_back(row % 2 ? 40.0f + 20.0f * static_cast<float>(i)
                                            : 760.0f - 20.0f * static_cast<float>(i),
                                    y);
         }
         setBody(cells);
         crawler.foodX = 600;
         crawler.foodY = 240;
         setResult(static_cast<int32_t>(cells.size()), 260, 1);
     }},
    {"damaged_name",
     [] {
         // The high-score panel opened from the game-over menu replaces the game-over panel. Entry
         // 1 is damaged: twenty name bytes with no terminator, then a score whose bytes read
         // "AAAA".
         gameEnded(9, 0);
         gameState.scoresShown = true;
         gameState.scoresFromGameOver = true;
         gameOverMenu = GameOverMenu{};
         gameOverMenu.viewHighscoresSelected = true;
         setEntry(0, "GRACE", 120, 3);
         setEntry(1, "WWWWWWWWWWWWWWWWWWWW", 0x41414141, 2);
         setEntry(2, "BOB", 7, 0);
     }},
};

// Differing pixels red, the rest at a quarter of their brightness; the frames are the same size.
Frame differenceImage(const Frame& actual, const Frame& reference) {
    Frame diff = actual;
    for (size_t i = 0; i < diff.pixels.size(); ++i) {
        const Rgb& pixel = actual.pixels[i];
        if (pixel == reference.pixels[i])
            diff.pixels[i] =
                Rgb{static_cast<uint8_t>(pixel.r / 4), static_cast<uint8_t>(pixel.g / 4),
                    static_cast<uint8_t>(pixel.b / 4)};
        else
            diff.pixels[i] = Rgb{255, 0, 0};
    }
    return diff;
}

class SceneImages : public GlFixture, public ::testing::WithParamInterface<SceneCase> {
  protected:
    void TearDown() override {
        bodySegments.clear();
        GlFixture::TearDown();
    }
};

TEST_P(SceneImages, MatchTheReferenceImage) {
    const SceneCase& scene = GetParam();
    scene.setUp();
    drawScene();
    const Frame actual = readFrame();
    const std::string reference = std::string(BRINX_SCENE_REFERENCES "/") + scene.name + ".png";

    if (std::getenv("BRINX_WRITE_SCENES")) {
        ASSERT_TRUE(writePng(actual, reference)) << reference;
        GTEST_SKIP() << "wrote " << reference;
    }

    // What an earlier failed run left behind would only mislead.
    const std::string output = std::string(BRINX_SCENE_OUTPUT "/") + scene.name;
    std::remove((output + ".actual.png").c_str());
    std::remove((output + ".diff.png").c_str());

    Frame expected;
    ASSERT_TRUE(readPng(reference, expected)) << "no reference image " << reference;
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    int differing = 0;
    int left = actual.width, bottom = actual.height, right = -1, top = -1;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            if (actual.at(x, y) == expected.at(x, y))
                continue;
            ++differing;
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    }
    if (differing == 0)
        return;
    writePng(actual, output + ".actual.png");
    writePng(differenceImage(actual, expected), output + ".diff.png");
    ADD_FAILURE() << differing << " pixels differ between x " << left << ".." << right << ", y "
                  << bottom << ".." << top << " (field coordinates); see " << output
                  << ".actual.png and " << output << ".diff.png";
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneImages, ::testing::ValuesIn(scenes),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
