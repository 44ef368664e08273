// Keyboard handling through whole frames: the latches, the turn queue and its priority pass,
// Escape and Backspace with the high-score panel, Enter, typing the name, and what the window
// procedure records.
#include "backends/scripted/scripted_os.h"
#include "game/crawler.h"
#include "game/game_state.h"
#include "game/keyboard.h"
#include "game/menu.h"
#include "game_fixture.h"
#include "os/messages.h"

#include <array>
#include <cstring>
#include <string>

using scripted::advanceMs;

namespace {

class Keyboard : public GameTest {};

using Slots = std::array<int32_t, turnSlots>;

// Copying the slots into an array lets one EXPECT_EQ check the whole order. Slot 0 is the turn the
// next step takes.
Slots queued() {
    return {turnQueue.queuedTurns[0], turnQueue.queuedTurns[1], turnQueue.queuedTurns[2]};
}

// The key's flag as the window procedure left it.
int keyFlag(int virtualKey) {
    return keyboardState.keys[virtualKey];
}

// A pending turn keeps its slot until it moves to the queue, so this row can have a hole in the
// middle, such as {R, none, L}.
Slots pending() {
    return {turnQueue.pendingTurns[0], turnQueue.pendingTurns[1], turnQueue.pendingTurns[2]};
}

// Presses the keys together, lets one frame see them, then releases them for the next frame.
void pressInOneFrame(std::initializer_list<int> keys) {
    for (int key : keys)
        keyDown(key);
    // The releases are queued only after this frame. A down and an up taken before the same frame
    // would cancel out and the press would go unseen. The keys therefore still count as down on
    // return, until the caller runs another frame.
    runFrame();
    for (int key : keys)
        keyUp(key);
}

// Sets the name directly, without key presses, and keeps the length in step with it. The field
// holds 20 bytes, so the text may have at most 19 characters. Whether typing is on is left as it
// was.
void typeName(const char* text) {
    std::strcpy(nameEntry.text, text);
    nameEntry.length = static_cast<int32_t>(std::strlen(text));
}

constexpr int32_t U = directionUp, D = directionDown, R = directionRight, L = directionLeft,
                  none = emptySlot;

} // namespace

// The clock is never advanced here, so no step takes a turn out and the slots show just what the
// key handling queued.
TEST_F(Keyboard, HoldingAnArrowQueuesOneTurnUntilAFrameFindsItUp) {
    for (int frame = 0; frame < 3; ++frame) {
        keyDown(msg::vkLeft); // the keyboard's repeats
        runFrame();
    }
    EXPECT_EQ(queued(), (Slots{L, none, none}));
    keyUp(msg::vkLeft);
    // The release needs a frame of its own. If the up and the next down arrived before one frame,
    // that frame would find the key down as before and queue no second turn.
    runFrame();
    keyDown(msg::vkLeft);
    runFrame();
    EXPECT_EQ(queued(), (Slots{L, L, none}));
}

// The order of the key messages does not matter. In the third case Left is pressed first, yet
// heading Up gives {R, D, L}: Right is the first side turn found and goes ahead, then Down and
// Left follow in the fixed order.
TEST_F(Keyboard, OneFramesPressesQueueTheFirstAxisChangeFirst) {
    struct Case {
        const char* what;
        int32_t heading;
        std::vector<std::vector<int>> frames;
        Slots expected;
    } cases[] = {
        {"Up and Left in one frame", U, {{msg::vkUp, msg::vkLeft}}, {L, U, none}},
        {"Up, then Left a frame later", U, {{msg::vkUp}, {msg::vkLeft}}, {U, L, none}},
        {"only the first side turn goes ahead",
         U,
         {{msg::vkLeft, msg::vkDown, msg::vkRight}},
         {R, D, L}},
        {"heading Right, Up goes ahead of Right", R, {{msg::vkRight, msg::vkUp}}, {U, R, none}},
        {"a parallel turn is still queued", U, {{msg::vkDown}}, {D, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        turnQueue = TurnQueue{};
        // The heading can be set once per case because no time passes, so no step changes it
        // between the frames.
        crawler.heading = c.heading;
        for (const auto& frame : c.frames) {
            for (int key : frame)
                keyDown(key);
            runFrame();
            for (int key : frame)
                keyUp(key);
        }
        // Takes in the last key-ups, so that the next case's presses count as new ones.
        runFrame();
        EXPECT_EQ(queued(), c.expected);
        EXPECT_EQ(pending(), (Slots{none, none, none}));
    }
}

// Three queued and three pending slots make six. Right and Left go straight to the queue, Up takes
// its last slot, and Down has to stay pending. The next Right and Left then fill pending slots 0
// and 2.
TEST_F(Keyboard, SixTurnsWaitBetweenStepsAndAStepFreesASlot) {
    pressInOneFrame({msg::vkRight, msg::vkLeft});
    pressInOneFrame({msg::vkUp, msg::vkDown});
    pressInOneFrame({msg::vkRight, msg::vkLeft});
    pressInOneFrame({msg::vkUp}); // dropped: every slot is taken
    // Down stayed in its own slot; the later presses filled the slots around it.
    EXPECT_EQ(queued(), (Slots{R, L, U}));
    EXPECT_EQ(pending(), (Slots{R, D, L}));

    // The step takes Right; the transfer then sees heading Right, so Down goes first.
    advanceMs(64);
    runFrame();
    EXPECT_EQ(crawler.heading, directionRight);
    EXPECT_EQ(queued(), (Slots{L, U, D}));
    // The step freed one queue slot, so just one pending turn moved over. Down's slot is left
    // empty and the others do not close up.
    EXPECT_EQ(pending(), (Slots{R, none, L}));
}

TEST_F(Keyboard, AnArrowWhileThePanelIsOpenStartsTheClockButStepsWaitForThePanelToClose) {
    pressInOneFrame({msg::vkEscape});
    EXPECT_TRUE(gameState.scoresShown);
    EXPECT_FALSE(gameState.started) << "Escape alone does not start the clock";

    pressInOneFrame({msg::vkRight});
    EXPECT_TRUE(gameState.started);
    EXPECT_EQ(queued(), (Slots{R, none, none}));
    // Far longer than the 64 ms that bring a step in the six-turn test, so only the open panel can
    // be holding the head at 400.
    advanceMs(1000);
    runFrame();
    EXPECT_EQ(crawler.headX, 400);

    pressInOneFrame({msg::vkEscape});
    EXPECT_FALSE(gameState.scoresShown);
    // A frame steps before it looks at the keys, so the frame that closed the panel still had it
    // open at its step. The first move comes in this one.
    runFrame();
    // One step of 20, however long the panel was open: the time spent waiting is not made up with
    // extra steps.
    EXPECT_EQ(crawler.headX, 420);
}

// Escape opens the panel only during play. After the game it can close the panel, but with none
// open it does nothing, as the third case shows.
TEST_F(Keyboard, EscapeOpensAndClosesThePanelOncePerPress) {
    struct Case {
        const char* what;
        bool gameOver, shown, fromGameOver;
        bool shownAfter;
    } cases[] = {
        {"during play", false, false, false, true},
        {"during play with the panel up", false, true, false, false},
        {"after the game", true, false, false, false},
        {"after the game with the panel up", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gameState.gameOver = c.gameOver;
        gameState.scoresShown = c.shown;
        gameState.scoresFromGameOver = c.fromGameOver;
        keyDown(msg::vkEscape);
        runFrame();
        EXPECT_EQ(gameState.scoresShown, c.shownAfter);
        EXPECT_FALSE(gameState.scoresFromGameOver);
        runFrame(); // held: nothing more
        EXPECT_EQ(gameState.scoresShown, c.shownAfter);
        keyUp(msg::vkEscape);
        // Lets a frame find Escape up. Without it the next case's press would pass for the same
        // hold and be ignored.
        runFrame();
    }
}

// One press does one thing: with the panel up it closes the panel and leaves "AB" whole. The empty
// name checks that the length stays at 0 and does not go negative.
TEST_F(Keyboard, BackspaceClosesThePanelOrDeletesTheLastCharacter) {
    struct Case {
        const char* what;
        bool active, gameOver, shown;
        const char* name;
        const char* nameAfter;
    } cases[] = {
        {"the panel up", true, true, true, "AB", "AB"},
        {"after the game", true, true, false, "AB", "A"},
        {"during a later game", true, false, false, "AB", "A"},
        {"an empty name", true, true, false, "", ""},
        {"before the first game over", false, false, false, "AB", "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nameEntry = NameEntry{};
        nameEntry.active = c.active;
        typeName(c.name);
        gameState.gameOver = c.gameOver;
        gameState.scoresShown = c.shown;
        gameState.scoresFromGameOver = c.shown;
        keyDown(msg::vkBack);
        runFrame();
        EXPECT_FALSE(gameState.scoresShown);
        EXPECT_FALSE(gameState.scoresFromGameOver);
        EXPECT_STREQ(nameEntry.text, c.nameAfter);
        EXPECT_EQ(nameEntry.length, static_cast<int32_t>(std::strlen(c.nameAfter)));
        // The frame clears the flag itself, even when nothing was deleted, so the cases need no
        // key-up between them.
        EXPECT_EQ(keyboardState.keys[msg::vkBack], 0);
    }
}

// The first frame takes B, 3 and the space, and the second takes the waiting Q and 7. The keys are
// never released, but a typed key's flag is cleared, so the third frame adds nothing.
TEST_F(Keyboard, TypingTakesTheLowestLetterThenADigitThenASpaceEachFrame) {
    nameEntry.active = true;
    keyDown('Q');
    keyDown('B');
    keyDown('7');
    keyDown('3');
    keyDown(msg::vkSpace);
    runFrame();
    EXPECT_STREQ(nameEntry.text, "B3 ");
    EXPECT_EQ(keyFlag('Q'), 1) << "the other letter waits";
    runFrame();
    EXPECT_STREQ(nameEntry.text, "B3 Q7");
    runFrame();
    EXPECT_STREQ(nameEntry.text, "B3 Q7");
    EXPECT_EQ(nameEntry.length, 5);
}

TEST_F(Keyboard, ElevenCharactersFillTheNameAndFurtherPressesAreDropped) {
    nameEntry.active = true;
    typeName("ABCDEFGHIJK");
    keyDown('L');
    keyDown('1');
    keyDown(msg::vkSpace);
    runFrame();
    EXPECT_STREQ(nameEntry.text, "ABCDEFGHIJK");
    EXPECT_EQ(nameEntry.length, 11);
    // Dropped presses are cleared too. If they stayed flagged, they would be typed as soon as a
    // Backspace made room.
    EXPECT_EQ(keyFlag('L') + keyFlag('1') + keyboardState.keys[msg::vkSpace], 0);
}

TEST_F(Keyboard, KeysThatTypeNothingAndKeysHeldBeforeTypingIsOn) {
    keyDown('A');
    runFrame();
    EXPECT_STREQ(nameEntry.text, "");
    EXPECT_EQ(keyFlag('A'), 1) << "still flagged while typing is off";

    nameEntry.active = true;
    keyDown(0x60); // keypad 0
    keyDown(0xBA); // ;
    keyDown(0xBE); // .
    runFrame();
    // The A comes from the press made before typing was on, whose flag was still set. The three
    // other keys add nothing.
    EXPECT_STREQ(nameEntry.text, "A");
}

TEST_F(Keyboard, EnterDoesNothingDuringPlayOrOverThePanelAndIsNotKept) {
    struct Case {
        const char* what;
        bool gameOver, shown;
    } cases[] = {
        {"during play", false, false},
        {"with the panel up during play", false, true},
        {"with the panel up over the game-over menu", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        typeName("AB");
        gameState.gameOver = c.gameOver;
        gameState.scoresShown = c.shown;
        gameState.scoresFromGameOver = c.gameOver && c.shown;
        // With a name present and Submit selected, an Enter that wrongly acted would show in the
        // submitted flag and in the first table entry.
        selectSubmit();
        keyDown(msg::vkReturn);
        runFrame();
        EXPECT_EQ(keyboardState.keys[msg::vkReturn], 0);
        EXPECT_FALSE(gameState.submitted);
        EXPECT_EQ(scoreTable.entries[0].name[0], 0);

        // Once the game is over and the panel closed, nothing of that press is left to act.
        gameState.gameOver = true;
        gameState.scoresShown = false;
        gameState.scoresFromGameOver = false;
        // No key-up was sent, so a flag left over from the earlier Enter would submit the name in
        // this frame.
        runFrame();
        EXPECT_FALSE(gameState.submitted);
    }
}

// Down moves the selection from Submit to View Highscores although the panel covers the menu. The
// same press must not also reach the turn queue or start the clock.
TEST_F(Keyboard, AfterTheGameTheArrowsMoveTheMenuEvenUnderThePanel) {
    gameState.gameOver = true;
    gameState.scoresShown = true;
    gameState.scoresFromGameOver = true;
    selectSubmit();
    pressInOneFrame({msg::vkDown});
    EXPECT_TRUE(gameOverMenu.viewHighscoresSelected);
    EXPECT_EQ(queued(), (Slots{none, none, none}));
    EXPECT_EQ(pending(), (Slots{none, none, none}));
    EXPECT_FALSE(gameState.started);
}

// The flag holds a key's latest state, not a count of presses, so a down followed by an up leaves
// nothing for the frame to find.
TEST_F(Keyboard, TheWindowProcedureRecordsPlainKeysOnly) {
    scripted::queueMessage(msg::wmSysKeyDown, msg::vkLeft); // Alt held
    runFrame();
    EXPECT_EQ(keyboardState.keys[msg::vkLeft], 0);
    EXPECT_EQ(queued(), (Slots{none, none, none}));

    // Down and up between two frames: the frame never sees it.
    keyDown(msg::vkLeft);
    keyUp(msg::vkLeft);
    runFrame();
    EXPECT_EQ(queued(), (Slots{none, none, none}));
    EXPECT_FALSE(gameState.started);
}
