// Keyboard handling, once a frame after the picture is shown: Escape, the arrows and the turn
// queue, Enter for the game-over menu, typing the user name, and Backspace.
#include "game/keyboard.h"

#include "game/crawler.h"
#include "game/game_state.h"
#include "game/menu.h"
#include "game/step_timer.h"
#include "os/messages.h"

KeyboardState keyboardState;
TurnQueue turnQueue;
NameEntry nameEntry;

namespace {

struct ArrowKey {
    int virtualKey;
    int32_t direction;
    bool KeyboardState::*latch;
};

// The fixed order in which one frame's arrow presses are taken.
constexpr ArrowKey arrowKeys[] = {
    {msg::vkUp, directionUp, &KeyboardState::upLatch},
    {msg::vkDown, directionDown, &KeyboardState::downLatch},
    {msg::vkRight, directionRight, &KeyboardState::rightLatch},
    {msg::vkLeft, directionLeft, &KeyboardState::leftLatch},
};

bool keyDown(int virtualKey) {
    return keyboardState.keys[virtualKey] != 0;
}

void clearKey(int virtualKey) {
    keyboardState.keys[virtualKey] = 0;
}

// Puts a direction in the first empty slot; false when all three are taken.
bool putInFirstEmptySlot(int32_t (&slots)[turnSlots], int32_t direction) {
    for (int32_t& slot : slots) {
        if (slot == emptySlot) {
            slot = direction;
            return true;
        }
    }
    return false;
}

bool isVertical(int32_t direction) {
    return direction == directionUp || direction == directionDown;
}

void handleEscape() {
    if (!keyDown(msg::vkEscape)) {
        keyboardState.escapeLatch = false;
        return;
    }
    if (keyboardState.escapeLatch)
        return;
    keyboardState.escapeLatch = true;
    if (gameState.scoresShown) {
        gameState.scoresShown = false;
        gameState.scoresFromGameOver = false;
    } else if (!gameState.gameOver) {
        gameState.scoresShown = true;
    }
}

void startStepClock() {
    gameState.started = true;
    resetStepTimer();
}

void handleArrows() {
    for (const ArrowKey& arrow : arrowKeys) {
        bool& latch = keyboardState.*arrow.latch;
        if (!keyDown(arrow.virtualKey) || latch)
            continue;
        latch = true;
        if (gameState.gameOver) {
            moveMenuSelection(arrow.direction);
            continue;
        }
        if (!gameState.started)
            startStepClock();
        putInFirstEmptySlot(turnQueue.pendingTurns, arrow.direction);
    }
}

// A turn that changes the crawler's axis goes into the queue ahead of this frame's other presses.
void transferPendingTurns() {
    int32_t heading = crawler.heading;
    for (int32_t& pending : turnQueue.pendingTurns) {
        if (pending == emptySlot || isVertical(pending) == isVertical(heading))
            continue;
        if (putInFirstEmptySlot(turnQueue.queuedTurns, pending))
            pending = emptySlot;
        break;
    }
    for (int32_t& pending : turnQueue.pendingTurns) {
        if (pending != emptySlot && putInFirstEmptySlot(turnQueue.queuedTurns, pending))
            pending = emptySlot;
    }
}

void releaseArrowLatches() {
    for (const ArrowKey& arrow : arrowKeys)
        if (!keyDown(arrow.virtualKey))
            keyboardState.*arrow.latch = false;
}

void handleEnter() {
    if (!keyDown(msg::vkReturn))
        return;
    if (gameState.gameOver && !gameState.scoresFromGameOver)
        activateMenuItem();
    clearKey(msg::vkReturn);
}

// A full name drops the character; the press is used up either way.
void typeCharacter(int virtualKey) {
    if (nameEntry.length < nameMaxLength) {
        nameEntry.text[nameEntry.length] = static_cast<char>(virtualKey);
        nameEntry.length += 1;
    }
    clearKey(virtualKey);
}

// The lowest flagged code of the range is typed; any other stays flagged for a later frame.
void typeFirstDownIn(int firstKey, int lastKey) {
    for (int virtualKey = firstKey; virtualKey <= lastKey; ++virtualKey) {
        if (keyDown(virtualKey)) {
            typeCharacter(virtualKey);
            return;
        }
    }
}

void typeName() {
    if (!nameEntry.active)
        return;
    typeFirstDownIn('A', 'Z');
    typeFirstDownIn('0', '9');
    if (keyDown(msg::vkSpace))
        typeCharacter(msg::vkSpace);
}

void handleBackspace() {
    if (!keyDown(msg::vkBack))
        return;
    if (gameState.scoresShown) {
        gameState.scoresShown = false;
        gameState.scoresFromGameOver = false;
    } else if (nameEntry.active && nameEntry.length >= 1) {
        nameEntry.text[nameEntry.length - 1] = 0;
        nameEntry.length -= 1;
    }
    clearKey(msg::vkBack);
}

} // namespace

void handleFrameKeys() {
    handleEscape();
    handleArrows();
    transferPendingTurns();
    releaseArrowLatches();
    handleEnter();
    typeName();
    handleBackspace();
}
