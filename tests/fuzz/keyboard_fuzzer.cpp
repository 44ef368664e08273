// Fuzzes the keyboard handling: any sequence of key messages, other window messages and frames,
// through the window procedure and the frame loop's key handling on the scripted backend. Each
// input is read two bytes at a time, an event and its value; the game starts fresh for each input
// and ends with it or when Quit is chosen. After every frame the keyboard's records must hold
// what they always hold.
#include "backends/scripted/scripted_os.h"
#include "fuzz_support.h"
#include "game/crawler.h"
#include "game/game_state.h"
#include "game/keyboard.h"
#include "game/menu.h"
#include "os/messages.h"
#include "program/frame_loop.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Frames come twice as often as any one kind of message.
enum Event { keyDown, keyUp, systemKeyDown, systemKeyUp, frame, activate, resize, frameToo };

bool isDirectionOrEmpty(int32_t slot) {
    return slot >= emptySlot && slot <= directionLeft;
}

bool canBeTyped(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

void checkRecords() {
    require(nameEntry.length >= 0 && nameEntry.length <= nameMaxLength);
    for (int i = 0; i < static_cast<int>(sizeof nameEntry.text); ++i) {
        require(i < nameEntry.length ? canBeTyped(nameEntry.text[i]) : nameEntry.text[i] == 0);
    }
    // Queued turns fill the queue from the front; a turn waits in pending only while it is full.
    bool queueFull = true;
    bool gap = false;
    bool pending = false;
    for (int slot = 0; slot < turnSlots; ++slot) {
        int32_t queued = turnQueue.queuedTurns[slot];
        require(isDirectionOrEmpty(queued) && isDirectionOrEmpty(turnQueue.pendingTurns[slot]));
        require(!(gap && queued != emptySlot));
        gap = gap || queued == emptySlot;
        queueFull = queueFull && queued != emptySlot;
        pending = pending || turnQueue.pendingTurns[slot] != emptySlot;
    }
    require(!pending || queueFull);
    int selected = gameOverMenu.newGameSelected + gameOverMenu.submitSelected +
                   gameOverMenu.viewHighscoresSelected + gameOverMenu.quitSelected;
    require(selected == 1);
    require(gameState.score <= gameState.peak);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The game keeps highscores.dat in its working folder.
    WorkingFolder inPrivateFolder(privateFolder().path());
    std::remove(highScoreFileName);
    scripted::reset();
    // The food falls where it fell for the same input before.
    std::srand(1);
    resetProgramRecords();
    selectSubmit();

    // The run ends as the game's loop ends, when Quit was chosen, or with the input.
    OsMessage message;
    bool running = true;
    for (size_t at = 0; at + 1 < size && running; at += 2) {
        auto event = static_cast<Event>(data[at] & 7);
        uint8_t value = data[at + 1];
        // The event byte's other bits widen a key message's parameter past the key's code.
        uint64_t wParam = value | static_cast<uint64_t>(data[at] >> 3) << 8;
        switch (event) {
        case keyDown:
            scripted::queueMessage(msg::wmKeyDown, wParam);
            break;
        case keyUp:
            scripted::queueMessage(msg::wmKeyUp, wParam);
            break;
        case systemKeyDown:
            scripted::queueMessage(msg::wmSysKeyDown, wParam);
            break;
        case systemKeyUp:
            scripted::queueMessage(msg::wmSysKeyUp, wParam);
            break;
        case activate:
            // Minimised while the value is odd.
            scripted::queueMessage(msg::wmActivate, static_cast<uint64_t>(value & 1) << 16);
            break;
        case resize:
            scripted::queueMessage(msg::wmSize, 0, static_cast<int64_t>(value) * 4 | value << 18);
            break;
        case frame:
        case frameToo:
            // The clock moves the value's milliseconds; a step is due every 64.
            scripted::advanceMs(value);
            running = takeWaitingMessages(message) && runOneFrame();
            checkRecords();
            break;
        }
    }
    crawler.resetCrawler();
    return 0;
}
