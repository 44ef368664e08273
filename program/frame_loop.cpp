// The game's entry and frame loop: start-up order, one frame whenever the message queue is
// empty, the step that the step clock makes due, and shutdown.
#include "program/frame_loop.h"

#include "game/crawler.h"
#include "game/game_state.h"
#include "game/keyboard.h"
#include "game/menu.h"
#include "game/step_timer.h"
#include "os/messages.h"
#include "os/os.h"
#include "presentation/bitmap_font.h"
#include "presentation/scene.h"
#include "presentation/window.h"
#include "update/update_check.h"

namespace {

void applyStepResult(int32_t result) {
    if (result == stepWall) {
        gameState.gameOver = true;
    } else if (result == stepAte) {
        gameState.score += 1;
        if (gameState.score > gameState.peak)
            gameState.peak = gameState.score;
    } else if (result > 0) {
        gameState.score -= result;
        gameState.lives -= 1;
        if (gameState.lives <= 0)
            gameState.gameOver = true;
    }
}

// The turn at the front is used up whether the crawler takes it or not.
void offerQueuedTurn() {
    if (turnQueue.queuedTurns[0] == emptySlot)
        return;
    crawler.turnCrawler(turnQueue.queuedTurns[0]);
    for (int slot = 0; slot + 1 < turnSlots; ++slot)
        turnQueue.queuedTurns[slot] = turnQueue.queuedTurns[slot + 1];
    turnQueue.queuedTurns[turnSlots - 1] = emptySlot;
}

void emptyTurnQueue() {
    for (int slot = 0; slot < turnSlots; ++slot) {
        turnQueue.pendingTurns[slot] = emptySlot;
        turnQueue.queuedTurns[slot] = emptySlot;
    }
}

} // namespace

void resetProgramRecords() {
    gameState = GameState{};
    stepTimer = StepTimer{};
    scoreTable = ScoreTable{};
    quitRequested = false;
    crawler.resetCrawler();
    crawler.heading = directionUp;
    crawler.turnTaken = false;
    keyboardState = KeyboardState{};
    turnQueue = TurnQueue{};
    nameEntry = NameEntry{};
    gameOverMenu = GameOverMenu{};
    writeErrorShown = false;
    gameWindow = GameWindow{};
    bitmapFont.listBase = 0;
}

void stepIfDue() {
    if (!gameState.started || gameState.gameOver || gameState.scoresShown)
        return;
    int64_t now = readStepClock().tick;
    double elapsedMs = static_cast<double>(now - stepTimer.lastStepTick) / stepTimer.ticksPerMs;
    if (elapsedMs < stepIntervalMs)
        return;
    offerQueuedTurn();
    int32_t result = crawler.stepCrawler();
    // Measured from after the step and never carried over: a long gap gives one step, not many.
    resetStepTimer();
    applyStepResult(result);
}

void renderFrame() {
    // The picture shows the state before this frame's step; the step shows in the next frame.
    drawScene();
    stepIfDue();
}

bool takeWaitingMessages(OsMessage& message) {
    while (osPeekMessage(message)) {
        if (message.message == msg::wmQuit)
            return false;
        osDispatchMessage(message);
    }
    return true;
}

bool runOneFrame() {
    if (!gameState.windowActive)
        return true;
    renderFrame();
    osPresentFrame(gameWindow);
    handleFrameKeys();
    return !quitRequested;
}

int runGame() {
    quitRequested = false;
    // The script, when it is sure to run, runs while the window opens; its answer comes in the
    // update check as ever.
    startUpdateScriptEarly();
    if (!openGameWindow())
        return 1;
    selectSubmit();
    checkForUpdates();
    // After the update check, so its questions appear with the pointer visible.
    osHideCursor();
    scoreTable = ScoreTable{};
    loadScores(highScoreFileName, scoreTable);
    emptyTurnQueue();

    // Holds the last message taken; its parameter is the exit status when the queue ends the run.
    OsMessage message;
    // The loop never sleeps: a frame whenever the queue is empty and the window not minimised.
    while (takeWaitingMessages(message) && runOneFrame())
        continue;

    closeGameWindow();
    // Quit from the menu is a normal end, like closing the window, whatever key came last.
    if (quitRequested)
        return 0;
    return static_cast<int>(message.wParam);
}
