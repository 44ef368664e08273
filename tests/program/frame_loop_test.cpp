// The frame loop and the step clock: start-up, when a step comes and what its result does, the
// minimised window, the exit status, and the monotonic clock that stands in for the counter.
#include "backends/scripted/scripted_os.h"
#include "game/crawler.h"
#include "game/game_state.h"
#include "game/keyboard.h"
#include "game/menu.h"
#include "game/step_timer.h"
#include "game_fixture.h"
#include "os/messages.h"
#include "program/frame_loop.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

using scripted::advanceMs;
using scripted::script;

class FrameLoop : public GameTest {};

namespace {

Cell head() {
    return {crawler.headX, crawler.headY};
}

// A running game whose next frame is due to step.
void startedAndDue() {
    gameState.started = true;
    stepTimer.ticksPerMs = 1000.0;
    stepTimer.lastStepTick = script.counter;
    advanceMs(64);
}

// Runs the whole game; after frame n is presented (before its keys are handled) the n-th action
// runs, and when the actions run out the window is closed.
int playGame(std::vector<std::function<void()>> afterFrames) {
    script.onPresent = [afterFrames](int frame) {
        if (frame <= static_cast<int>(afterFrames.size()))
            afterFrames[static_cast<size_t>(frame - 1)]();
        else
            scripted::queueMessage(msg::wmClose);
    };
    return runGame();
}

constexpr uint64_t minimised = 1u << 16;
constexpr uint64_t activated = 1;

} // namespace

TEST_F(FrameLoop, TheCrawlerWaitsForTheFirstArrowPressHoweverLongItTakes) {
    for (int frame = 0; frame < 5; ++frame) {
        advanceMs(10'000);
        runFrame();
    }
    EXPECT_EQ(head(), Cell(400, 300));
    EXPECT_FALSE(gameState.started);
}

TEST_F(FrameLoop, TheFirstStepComesAtLeast64msAfterTheFirstPressAndTakesItsTurn) {
    script.counter = 5'000'000;
    keyDown(msg::vkRight);
    runFrame();
    EXPECT_TRUE(gameState.started);
    EXPECT_EQ(stepTimer.lastStepTick, 5'000'000);
    EXPECT_EQ(stepTimer.ticksPerMs, 1000.0);

    advanceMs(63.999);
    runFrame();
    EXPECT_EQ(head(), Cell(400, 300));

    advanceMs(0.001);
    runFrame();
    EXPECT_EQ(head(), Cell(420, 300));
    EXPECT_EQ(crawler.heading, directionRight);
    EXPECT_EQ(turnQueue.queuedTurns[0], emptySlot);
    EXPECT_EQ(stepTimer.lastStepTick, script.counter) << "stamped after the step";
}

TEST_F(FrameLoop, AFrameStepsThenPresentsThenHandlesItsKeys) {
    startedAndDue();
    keyDown(msg::vkEscape);
    Cell headAtPresent;
    bool panelAtPresent = true;
    script.onPresent = [&](int) {
        headAtPresent = head();
        panelAtPresent = gameState.scoresShown;
    };
    EXPECT_TRUE(runFrame());
    EXPECT_EQ(headAtPresent, Cell(400, 320)) << "stepped before the present";
    EXPECT_FALSE(panelAtPresent) << "Escape handled only after the present";
    EXPECT_TRUE(gameState.scoresShown);
}

TEST_F(FrameLoop, ALongGapGivesOneStepAndThePaceGoesOnFromThatStep) {
    crawler.headY = 100;
    startedAndDue();
    advanceMs(10'000);
    runFrame();
    EXPECT_EQ(head(), Cell(400, 120));

    runFrame();
    advanceMs(63);
    runFrame();
    EXPECT_EQ(head(), Cell(400, 120));
    advanceMs(1);
    runFrame();
    EXPECT_EQ(head(), Cell(400, 140));
}

TEST_F(FrameLoop, NothingIsDrawnSteppedOrHandledWhileTheWindowIsMinimised) {
    startedAndDue();
    scripted::queueMessage(msg::wmActivate, minimised);
    keyDown(msg::vkEscape);
    advanceMs(5'000);
    runFrame();
    runFrame();
    EXPECT_EQ(script.framesPresented, 0);
    EXPECT_EQ(head(), Cell(400, 300));
    EXPECT_FALSE(gameState.scoresShown);

    // Restored: one step for the whole gap, and the key that waited is handled after it.
    scripted::queueMessage(msg::wmActivate, activated);
    runFrame();
    EXPECT_EQ(script.framesPresented, 1);
    EXPECT_EQ(head(), Cell(400, 320));
    EXPECT_TRUE(gameState.scoresShown);
}

TEST_F(FrameLoop, AStepResultChangesScorePeakLivesAndGameOver) {
    // The head, heading Up from (400, 300), meets the fourth of five segments: two are cut off.
    const std::vector<Cell> cutTwo = {{380, 300}, {380, 320}, {400, 320}, {420, 320}, {440, 320}};
    struct Case {
        const char* what;
        Cell start;
        std::vector<Cell> body;
        Cell food;
        int32_t score, peak, lives;
        int32_t scoreAfter, peakAfter, livesAfter;
        bool over;
    } cases[] = {
        {"a plain move", {400, 300}, {}, {760, 560}, 0, 4, 2, 0, 4, 2, false},
        {"the wall with three lives", {400, 560}, {{400, 540}}, {760, 560}, 1, 1, 3, 1, 1, 3, true},
        {"food below the peak", {400, 300}, {{400, 280}}, {400, 320}, 1, 5, 3, 2, 5, 3, false},
        {"food at the peak", {400, 300}, {{400, 280}}, {400, 320}, 1, 1, 3, 2, 2, 3, false},
        {"a cut with lives to spare", {400, 300}, cutTwo, {760, 560}, 5, 7, 3, 3, 7, 2, false},
        {"a cut with one life left", {400, 300}, cutTwo, {760, 560}, 5, 7, 1, 3, 7, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gameState = GameState{};
        setBody(crawler, c.body, directionUp);
        crawler.headX = c.start.first;
        crawler.headY = c.start.second;
        crawler.foodX = c.food.first;
        crawler.foodY = c.food.second;
        gameState.score = c.score;
        gameState.peak = c.peak;
        gameState.lives = c.lives;
        startedAndDue();
        runFrame();
        EXPECT_EQ(gameState.score, c.scoreAfter);
        EXPECT_EQ(gameState.peak, c.peakAfter);
        EXPECT_EQ(gameState.lives, c.livesAfter);
        EXPECT_EQ(gameState.gameOver, c.over);

        // No step follows once the game is over.
        Cell after = head();
        advanceMs(64);
        runFrame();
        EXPECT_EQ(head() != after, !c.over);
    }
}

TEST_F(FrameLoop, ARefusedQueuedTurnIsConsumedAndTheNextOneWaitsForTheNextStep) {
    setBody(crawler, {{400, 280}}, directionUp);
    turnQueue.queuedTurns[0] = directionDown;
    turnQueue.queuedTurns[1] = directionRight;
    startedAndDue();
    runFrame();
    EXPECT_EQ(crawler.heading, directionUp);
    EXPECT_EQ(head(), Cell(400, 320));
    EXPECT_EQ(turnQueue.queuedTurns[0], directionRight);
    EXPECT_EQ(turnQueue.queuedTurns[1], emptySlot);

    advanceMs(64);
    runFrame();
    EXPECT_EQ(crawler.heading, directionRight);
    EXPECT_EQ(head(), Cell(420, 320));
    EXPECT_EQ(turnQueue.queuedTurns[0], emptySlot);
}

TEST_F(FrameLoop, ClosingThePanelStepsAtOnceWhen64msHavePassedSinceTheLastStamp) {
    startedAndDue();
    keyDown(msg::vkEscape);
    runFrame(); // the step comes before the keys: the panel opens after it
    EXPECT_EQ(head(), Cell(400, 320));
    EXPECT_TRUE(gameState.scoresShown);

    keyUp(msg::vkEscape);
    advanceMs(500);
    runFrame();
    EXPECT_EQ(head(), Cell(400, 320));

    keyDown(msg::vkEscape);
    runFrame(); // drawn and not stepped while the panel is up, then Escape closes it
    EXPECT_EQ(head(), Cell(400, 320));
    EXPECT_FALSE(gameState.scoresShown);
    runFrame();
    EXPECT_EQ(head(), Cell(400, 340));
}

TEST_F(FrameLoop, WithoutTheCounterFrequencyTheMonotonicClockKeepsThe64msPace) {
    using Clock = std::chrono::steady_clock;
    script.frequencyFails = true;
    keyDown(msg::vkUp);
    runFrame();
    EXPECT_TRUE(gameState.started);
    EXPECT_DOUBLE_EQ(stepTimer.ticksPerMs, 1e-3 * Clock::period::den / Clock::period::num);
    EXPECT_EQ(resetStepTimer(), 1);
    auto stamped = Clock::now();
    runFrame();
    if (Clock::now() - stamped > std::chrono::milliseconds(50))
        GTEST_SKIP() << "the machine stalled too long to tell a due step from an early one";
    EXPECT_EQ(head(), Cell(400, 300)) << "not due yet";

    std::this_thread::sleep_until(stamped + std::chrono::milliseconds(70));
    runFrame();
    EXPECT_EQ(head(), Cell(400, 320));
    // The monotonic clock was stamped after that step, not the counter.
    EXPECT_GE(Clock::now().time_since_epoch().count(), stepTimer.lastStepTick);
    EXPECT_GT(stepTimer.lastStepTick, 1'000'000);
}

TEST_F(FrameLoop, StartUpRunsInOrderAndClosingTheWindowEndsWithStatusZero) {
    quitRequested = true;
    gameOverMenu.quitSelected = true;
    turnQueue = TurnQueue{{0, 1, 2}, {3, 2, 1}};
    scoreTable.entries[4].score = 99;

    int status = playGame({[] {
        EXPECT_EQ(script.windowsOpened, 1);
        EXPECT_EQ(script.cursorHides, 1);
    }});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(script.framesPresented, 2) << "the loop ends on the close, not on a stale Quit";
    EXPECT_EQ(script.windowsClosed, 1);
    EXPECT_TRUE(gameOverMenu.submitSelected);
    EXPECT_FALSE(gameOverMenu.newGameSelected || gameOverMenu.viewHighscoresSelected ||
                 gameOverMenu.quitSelected);
    for (int slot = 0; slot < turnSlots; ++slot) {
        EXPECT_EQ(turnQueue.pendingTurns[slot], emptySlot);
        EXPECT_EQ(turnQueue.queuedTurns[slot], emptySlot);
    }
    const ScoreTable zeroed{};
    EXPECT_EQ(std::memcmp(&scoreTable, &zeroed, sizeof zeroed), 0);
}

TEST_F(FrameLoop, TheUpdateCheckAsksWhileThePointerIsStillShown) {
    // A first start: the check is wanted, but no Python folders lie here and the user stops.
    script.answers = {msg::idYes, msg::idNo};
    EXPECT_EQ(playGame({}), 0);
    ASSERT_EQ(script.boxes.size(), 2u);
    EXPECT_EQ(script.boxes[0].title, "Check For Updates");
    EXPECT_EQ(script.boxes[1].title, "Warning");
    for (const scripted::MessageBox& box : script.boxes)
        EXPECT_FALSE(box.pointerHidden) << box.title;
    EXPECT_EQ(script.cursorHides, 1) << "hidden once the questions are answered";
}

TEST_F(FrameLoop, StartUpLoadsTheHighScoreFile) {
    ScoreTable onDisk{};
    std::strcpy(onDisk.entries[0].name, "ADA");
    onDisk.entries[0].score = 12;
    onDisk.entries[0].peak = 14;
    onDisk.entries[0].lives = 2;
    std::ofstream(highScoreFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(&onDisk), sizeof onDisk);

    EXPECT_EQ(playGame({}), 0);
    EXPECT_EQ(std::memcmp(&scoreTable, &onDisk, sizeof onDisk), 0);
}

TEST_F(FrameLoop, TheQuitMessageEndsTheRunWithItsParameter) {
    scripted::queueMessage(msg::wmQuit, 7);
    EXPECT_EQ(runGame(), 7);
    EXPECT_EQ(script.framesPresented, 0);
    EXPECT_EQ(script.windowsClosed, 1);
}

TEST_F(FrameLoop, AWindowThatCannotBeOpenedEndsTheRunWithStatusOne) {
    script.windowFails = true;
    EXPECT_EQ(runGame(), 1);
    EXPECT_EQ(script.cursorHides, 0);
    EXPECT_EQ(script.framesPresented, 0);
}

TEST_F(FrameLoop, QuitEndsTheRunAtTheEndOfItsFrameWithStatusZero) {
    gameState.gameOver = true;
    nameEntry.active = true;
    keyDown(msg::vkDown); // Submit to View Highscores
    int status = playGame({
        [] { keyUp(msg::vkDown); },
        [] { keyDown(msg::vkDown); }, // View Highscores to Quit
        [] {
            keyDown('A');
            keyDown(msg::vkReturn);
        },
        [] {}, // the frame of the Enter press
        [] { ADD_FAILURE() << "a frame after Quit"; },
    });
    EXPECT_EQ(status, 0) << "not the Enter key's code";
    EXPECT_EQ(script.framesPresented, 4);
    EXPECT_STREQ(nameEntry.text, "A") << "the rest of the frame's keys were handled";
    EXPECT_EQ(script.windowsClosed, 1);
}
