// The scene rendered into an offscreen context: what drawScene places where, in which colour and
// what covers what.
#include "presentation/scene.h"
#include "program/frame_loop.h"
#include "tests/presentation/gl_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Scene = GlFixture;

// Segments linked by a test in the order given, head end first.
struct Body {
    // The crawler and the links point into this vector, so it must not grow, and the Body must
    // stay in place for as long as the scene is drawn.
    std::vector<CrawlerSegment> segments;
    explicit Body(std::vector<CrawlerSegment> cells) : segments(std::move(cells)) {
        // Linked only after the move into the member, so that the addresses are the final ones.
        // Writing i + 1 < size() also keeps an empty vector from wrapping around.
        for (size_t i = 0; i + 1 < segments.size(); ++i)
            segments[i].towardTail = &segments[i + 1];
        crawler.firstSegment = segments.empty() ? nullptr : &segments[0];
    }
};

// Relies on the fixture's state: no segments, and the food at (200, 200).
TEST_F(Scene, FieldWithAnEmptyBodyHoldsWallTextsHeadAndFoodOnly) {
    drawScene();
    Frame frame = readFrame();

    // One point on each side of the wall, with the one pixel of slack that near allows.
    EXPECT_TRUE(frame.near(20, 300, whitePixel));
    EXPECT_TRUE(frame.near(780, 300, whitePixel));
    EXPECT_TRUE(frame.near(400, 20, whitePixel));
    EXPECT_TRUE(frame.near(400, 580, whitePixel));

    // The upper bounds are open: x 395 to 404 and y 295 to 304 make the 100 pixels.
    EXPECT_EQ(frame.count(395, 295, 405, 305, greyPixel), 100) << "the head's 10 x 10 square";
    EXPECT_EQ(frame.at(406, 300), blackPixel);

    EXPECT_EQ(frame.at(200, 200), whitePixel) << "the food diamond's centre";
    // Three pixels straight down from the centre is still food, while three both ways, at (203,
    // 203), is already outside the slanted edge.
    EXPECT_EQ(frame.at(200, 197), whitePixel);
    EXPECT_EQ(frame.at(196, 196), blackPixel) << "a diamond leaves the square's corners";
    EXPECT_EQ(frame.at(203, 203), blackPixel);

    // Inside the wall nothing is white but the food.
    EXPECT_EQ(frame.count(23, 23, 778, 578, whitePixel),
              frame.count(194, 194, 207, 207, whitePixel));

    // These boxes check only that something is written there, not what it reads.
    EXPECT_GT(frame.count(366, 584, 436, 600, whitePixel), 0) << "title";
    EXPECT_GT(frame.count(25, 4, 200, 19, whitePixel), 0) << "score";
    EXPECT_GT(frame.count(200, 4, 330, 19, whitePixel), 0) << "peak";
    EXPECT_GT(frame.count(664, 4, 780, 19, whitePixel), 0) << "lives";
    // Only the game-over panel may switch typing on; GameOverPanel checks that side.
    EXPECT_FALSE(nameEntry.active);
}

TEST_F(Scene, HeadCoversWhatSharesItsCellAndSegmentsAreSquaresWithGaps) {
    // The food and the first segment both share the head's cell, so 100 grey pixels there prove
    // that the head is drawn over both.
    crawler.foodX = 400;
    crawler.foodY = 300;
    Body body({{400, 300}, {420, 300}, {420, 320}});
    drawScene();
    Frame frame = readFrame();

    EXPECT_EQ(frame.count(395, 295, 405, 305, greyPixel), 100);
    EXPECT_EQ(frame.count(415, 295, 425, 305, whitePixel), 100);
    EXPECT_EQ(frame.count(415, 315, 425, 325, whitePixel), 100);
    // Cells are 20 apart and squares 10 wide, which leaves x 405 to 414 free between neighbours.
    EXPECT_EQ(frame.count(405, 295, 415, 305, whitePixel), 0) << "the gap between cells";
    EXPECT_EQ(frame.count(415, 305, 425, 315, whitePixel), 0);
}

TEST_F(Scene, FoodOffTheFieldDrawsNothingInside) {
    crawler.foodX = -20;
    crawler.foodY = -20;
    drawScene();
    EXPECT_EQ(readFrame().count(23, 23, 778, 578, whitePixel), 0);
}

// Draws `text` in white at (x, y) on a cleared frame: what a correct scene shows there.
Frame referenceText(float x, float y, const char* text) {
    // This draws into the same window as the scene, so a test must read the scene into a Frame
    // before calling it.
    clearToIdentity();
    // The colour comes before the raster position, because glRasterPos stores the current colour
    // for the glyphs that follow.
    glColor3f(1, 1, 1);
    glRasterPos2f(x, y);
    bitmapFont.printText("%s", text);
    return readFrame();
}

struct MenuCase {
    const char* name;
    // The one menu flag that the test sets for this case.
    bool GameOverMenu::*selected;
    bool submitted;
    Rgb newGameInside, submitInside; // away from the item's text
    Rgb submitEdge;                  // the Submit box's right edge, x 550
};

class GameOverPanel : public GlFixture, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(GameOverPanel, ShowsItsFrameTextsNameFieldAndMenu) {
    const MenuCase& c = GetParam();
    gameState.gameOver = true;
    gameState.submitted = c.submitted;
    // A fresh menu drops the submitSelected that the fixture set, which would otherwise stay on
    // beside the case's own flag.
    gameOverMenu = GameOverMenu{};
    gameOverMenu.*c.selected = true;
    crawler.foodX = 520; // hidden behind the panel
    crawler.foodY = 300;
    drawScene();
    Frame frame = readFrame();

    EXPECT_TRUE(nameEntry.active) << "drawing the panel enables typing";
    EXPECT_TRUE(frame.near(250, 300, whitePixel)) << "panel outline";
    // This is the food's centre, which would be white if the food showed through.
    EXPECT_EQ(frame.at(520, 300), blackPixel) << "the panel's background hides the field";
    EXPECT_EQ(frame.at(545, 495), whitePixel) << "header band";
    EXPECT_GT(frame.count(337, 450, 463, 467, blackPixel), 0) << "\"Game Over\" on the band";
    EXPECT_GT(frame.count(260, 380, 500, 397, whitePixel), 0) << "final score";
    EXPECT_TRUE(frame.near(400, 260, whitePixel)) << "name field outline";

    // The sample points lie near the outer ends of the boxes: x 545 is five pixels inside Submit's
    // right edge and clear of its text, which is looked for at x 434 to 517.
    EXPECT_EQ(frame.at(255, 185), c.newGameInside);
    EXPECT_EQ(frame.at(545, 185), c.submitInside);
    EXPECT_TRUE(frame.near(550, 200, c.submitEdge));
    // A selected item is a filled box with black text, any other an outline with white text.
    const Rgb submitText = gameOverMenu.submitSelected ? blackPixel : whitePixel;
    EXPECT_GT(frame.count(434, 193, 518, 210, submitText), 0) << "\"Submit\" over its box";
    const Rgb newGameText = gameOverMenu.newGameSelected ? blackPixel : whitePixel;
    EXPECT_GT(frame.count(270, 193, 382, 210, newGameText), 0) << "\"New Game\" over its box";
    // No case selects these two items, so both stay unfilled.
    EXPECT_EQ(frame.at(255, 160), blackPixel) << "View Highscores, outlined";
    EXPECT_EQ(frame.at(255, 120), blackPixel) << "Quit, outlined";
}

// The colours stand in the order New Game inside, Submit inside, Submit edge. After submission
// Submit is grey instead of white, whether filled or only outlined.
INSTANTIATE_TEST_SUITE_P(
    Selections, GameOverPanel,
    ::testing::Values(MenuCase{"SubmitSelectedAfterSubmission", &GameOverMenu::submitSelected, true,
                               blackPixel, greyPixel, greyPixel},
                      MenuCase{"NewGameSelectedAfterSubmission", &GameOverMenu::newGameSelected,
                               true, whitePixel, blackPixel, greyPixel},
                      MenuCase{"SubmitSelectedBeforeSubmission", &GameOverMenu::submitSelected,
                               false, blackPixel, whitePixel, whitePixel}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Scene, NameFieldShowsTheNameTypedSoFarAndTheCursor) {
    gameState.gameOver = true;
    // An empty name, eleven characters, and a name that would change if it were used as a format
    // string.
    for (const char* typed : {"", "ABCDEFGHIJK", "100%d"}) {
        SCOPED_TRACE(typed);
        std::strcpy(nameEntry.text, typed);
        drawScene();
        Frame scene = readFrame();
        // The cursor is an underscore right after the name, so an empty name shows "_" alone.
        Frame reference = referenceText(260, 233, (std::string(typed) + "_").c_str());
        // The area stays inside the field's outline, which the reference does not draw.
        EXPECT_TRUE(scene.sameArea(reference, 252, 222, 548, 258));
    }
}

// One row of the high-score panel as it should look: the three columns drawn by hand.
Frame referenceRow(float y, const std::string& name, const std::string& score,
                   const std::string& lives) {
    clearToIdentity();
    const std::pair<float, const std::string*> columns[] = {
        {210.0f, &name}, {380.0f, &score}, {470.0f, &lives}};
    for (const auto& [x, text] : columns) {
        glColor3f(1, 1, 1);
        glRasterPos2f(x, y);
        bitmapFont.printText("%s", text->c_str());
    }
    return readFrame();
}

void setEntry(int index, const char* name, int32_t score, int32_t lives) {
    ScoreEntry& entry = scoreTable.entries[index];
    // Clearing first ends a shorter name with a zero byte. A name that fills the field gets none,
    // which is how the damaged entry is made.
    std::memset(entry.name, 0, sizeof entry.name);
    std::memcpy(entry.name, name, std::min(std::strlen(name), sizeof entry.name));
    entry.score = score;
    entry.lives = lives;
}

TEST_F(Scene, HighScorePanelDrawsNamesAsTheyStand) {
    gameState.scoresShown = true;
    setEntry(0, "100%", 70, 2);
    setEntry(1, "%s%n%x", 9, 1);
    // A damaged name with no zero byte, followed by a score whose bytes read as "AAAA".
    setEntry(2, "WWWWWWWWWWWWWWWWWWWWWW", 0x41414141, 3);
    setEntry(3, "", 5, 1); // an empty slot, whatever its numbers hold
    drawScene();
    Frame scene = readFrame();

    EXPECT_EQ(scene.at(400, 300), blackPixel) << "the panel hides the head";
    EXPECT_TRUE(scene.near(200, 300, whitePixel)) << "panel outline";
    EXPECT_EQ(scene.at(205, 545), whitePixel) << "header band";
    EXPECT_GT(scene.count(331, 518, 471, 535, blackPixel), 0) << "\"Highscores\" on the band";
    EXPECT_GT(scene.count(210, 480, 322, 497, whitePixel), 0) << "\"Username\"";

    struct Row {
        int index;
        std::string name, score, lives;
    };
    // The damaged name must stop after 19 letters and not run on into the score, which is
    // 0x41414141 in decimal. Slot 3 has an empty name and slot 9 is never set; both show dashes.
    const Row rows[] = {{0, "100%", "70", "2"},
                        {1, "%s%n%x", "9", "1"},
                        {2, std::string(19, 'W'), "1094795585", "3"},
                        {3, "-", "-", "-"},
                        {9, "-", "-", "-"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        // Rows go down in steps of 40 from y 450: index 2 is at 370 and index 9 at 90.
        const int y = 450 - 40 * row.index;
        Frame reference = referenceRow(static_cast<float>(y), row.name, row.score, row.lives);
        // Without this check, two blank areas would count as equal if no text were drawn at all.
        EXPECT_GT(reference.count(202, y - 7, 598, y + 20, whitePixel), 0);
        EXPECT_TRUE(scene.sameArea(reference, 202, y - 7, 598, y + 20));
    }
}

TEST_F(Scene, HighScorePanelFromTheGameOverMenuReplacesTheGameOverPanel) {
    gameState.gameOver = true;
    gameState.scoresShown = true;
    // Both panels are asked for in each pass and only the origin flag changes: opened from the
    // menu, the scores replace the game-over panel; otherwise its white band still shows.
    for (bool fromGameOver : {true, false}) {
        SCOPED_TRACE(fromGameOver);
        gameState.scoresFromGameOver = fromGameOver;
        drawScene();
        // The game-over header band lies where the high-score panel shows only its background.
        EXPECT_EQ(readFrame().at(545, 495), fromGameOver ? blackPixel : whitePixel);
    }
}

// The game's own frame pass: the picture is drawn before the frame's step, so a step shows in the
// next frame.
TEST_F(Scene, AFrameShowsTheCrawlerWhereItStoodBeforeThatFramesStep) {
    crawler.heading = directionUp;
    gameState.started = true;
    // At 1000 ticks per millisecond, the 64 ms advance below is 64000 ticks, enough for a step to
    // fall due in this frame.
    stepTimer.ticksPerMs = 1000.0;
    stepTimer.lastStepTick = 0;
    scripted::advanceMs(64);
    OsMessage message;
    ASSERT_TRUE(takeWaitingMessages(message) && runOneFrame());
    // Without this check, the picture below would also fit a crawler that never moved.
    ASSERT_EQ(crawler.headY, 320) << "the frame stepped";

    // The head now stands at y 320, yet the picture still has it at 300.
    Frame frame = readFrame();
    EXPECT_EQ(frame.count(395, 295, 405, 305, greyPixel), 100) << "the cell it left";
    EXPECT_EQ(frame.count(395, 315, 405, 325, greyPixel), 0) << "the cell it stepped into";
}

} // namespace
