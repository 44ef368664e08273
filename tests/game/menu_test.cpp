// The game-over menu: its moves, New Game, Submit with its save and its one write-error message,
// View Highscores, and the ranked insertion into the high-score table.
#include "backends/scripted/scripted_os.h"
#include "game/crawler.h"
#include "game/game_state.h"
#include "game/keyboard.h"
#include "game/menu.h"
#include "game_fixture.h"
#include "os/messages.h"
#include "program/frame_loop.h"
#include "tests/support/overlay_mount.h"
#include "tests/support/time_limit.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

using scripted::script;

namespace {

class Menu : public GameTest {};

enum Item { newGame, submit, view, quit };

void select(Item item) {
    gameOverMenu = GameOverMenu{};
    bool* flags[] = {&gameOverMenu.newGameSelected, &gameOverMenu.submitSelected,
                     &gameOverMenu.viewHighscoresSelected, &gameOverMenu.quitSelected};
    *flags[item] = true;
}

// The one selected item; -1 unless exactly one flag is set.
int selected() {
    bool flags[] = {gameOverMenu.newGameSelected, gameOverMenu.submitSelected,
                    gameOverMenu.viewHighscoresSelected, gameOverMenu.quitSelected};
    int found = -1;
    for (int item = 0; item < 4; ++item) {
        if (flags[item]) {
            if (found != -1)
                return -1;
            found = item;
        }
    }
    return found;
}

// A finished game waiting on the menu with a typed name.
void gameEnded(const char* name, int32_t score, int32_t peak, int32_t lives) {
    gameState.gameOver = true;
    gameState.started = true;
    gameState.score = score;
    gameState.peak = peak;
    gameState.lives = lives;
    nameEntry.active = true;
    std::memset(nameEntry.text, 0, sizeof nameEntry.text);
    std::strcpy(nameEntry.text, name);
    nameEntry.length = static_cast<int32_t>(std::strlen(name));
}

void pressEnter() {
    keyDown(msg::vkReturn);
    runFrame();
}

ScoreEntry entry(const char* name, int32_t score, int32_t peak = 0, int32_t lives = 0) {
    ScoreEntry made{};
    std::memcpy(made.name, name, std::min(std::strlen(name), sizeof made.name));
    made.score = score;
    made.peak = peak;
    made.lives = lives;
    return made;
}

ScoreTable tableOfScores(std::initializer_list<int32_t> scores) {
    ScoreTable table{};
    int i = 0;
    for (int32_t score : scores) {
        table.entries[i] = entry(("P" + std::to_string(i)).c_str(), score, score + 1, 1);
        ++i;
    }
    return table;
}

std::string fileBytes(const char* name) {
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string bytesOf(const ScoreTable& table) {
    return {reinterpret_cast<const char*>(&table), sizeof table};
}

void writeTableFile(const ScoreTable& table) {
    std::ofstream(highScoreFileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(&table), sizeof table);
}

constexpr const char* writeErrorText =
    "An error has occurred. Could not write to file 'highscores.dat'. If you are not already, try "
    "running the program as an Administrator. Until then, the program will be unable to save high "
    "scores.";

} // namespace

TEST_F(Menu, TheArrowsMoveTheSelectionByTheTable) {
    struct Case {
        Item from;
        int32_t direction;
        Item to;
    } cases[] = {
        {newGame, directionUp, newGame},   {newGame, directionDown, view},
        {newGame, directionRight, submit}, {newGame, directionLeft, newGame},
        {submit, directionUp, submit},     {submit, directionDown, view},
        {submit, directionRight, submit},  {submit, directionLeft, newGame},
        {view, directionUp, newGame},      {view, directionDown, quit},
        {view, directionRight, view},      {view, directionLeft, view},
        {quit, directionUp, view},         {quit, directionDown, quit},
        {quit, directionRight, quit},      {quit, directionLeft, quit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " direction " << c.direction);
        select(c.from);
        moveMenuSelection(c.direction);
        EXPECT_EQ(selected(), c.to);
    }
}

TEST_F(Menu, ArrowsOfOneFrameMoveInTheOrderUpDownRightLeft) {
    gameState.gameOver = true;
    select(view);
    keyDown(msg::vkRight);
    keyDown(msg::vkUp);
    runFrame();
    EXPECT_EQ(selected(), submit) << "Up to New Game, then Right to Submit";
}

TEST_F(Menu, AnArrowAndEnterInOneFrameActivateTheNewlySelectedItem) {
    gameEnded("ADA", 3, 3, 1);
    select(submit);
    keyDown(msg::vkDown);
    pressEnter();
    EXPECT_EQ(selected(), view);
    EXPECT_TRUE(gameState.scoresShown);
    EXPECT_TRUE(gameState.scoresFromGameOver);
    EXPECT_FALSE(gameState.submitted);
}

TEST_F(Menu, SubmitNeedsANameThenInsertsSavesAndMarksTheGameOnce) {
    select(submit);
    gameEnded("", 4, 6, 2);
    pressEnter();
    EXPECT_FALSE(gameState.submitted);
    EXPECT_FALSE(std::filesystem::exists(highScoreFileName));

    keyDown('A');
    runFrame();
    pressEnter();
    EXPECT_TRUE(gameState.submitted);
    ScoreTable expected{};
    expected.entries[0] = entry("A", 4, 6, 2);
    EXPECT_EQ(bytesOf(scoreTable), bytesOf(expected));
    EXPECT_EQ(fileBytes(highScoreFileName), bytesOf(expected));
    EXPECT_TRUE(script.boxes.empty());

    // A second Enter neither inserts nor saves again.
    std::filesystem::remove(highScoreFileName);
    pressEnter();
    EXPECT_EQ(bytesOf(scoreTable), bytesOf(expected));
    EXPECT_FALSE(std::filesystem::exists(highScoreFileName));
}

TEST_F(Menu, SubmitSavesTheTableEvenWhenTheResultRanksNowhere) {
    // The file on disk is older than the table in memory; both outrank the new result.
    writeTableFile(tableOfScores({9, 8, 7}));
    scoreTable = tableOfScores({90, 80, 70, 60, 50, 40, 30, 20, 10, 5});
    const ScoreTable inMemory = scoreTable;
    select(submit);
    gameEnded("ADA", 4, 6, 2);
    pressEnter();
    EXPECT_TRUE(gameState.submitted);
    EXPECT_EQ(bytesOf(scoreTable), bytesOf(inMemory));
    EXPECT_EQ(fileBytes(highScoreFileName), bytesOf(inMemory)) << "the table is saved as it is";
}

TEST_F(Menu, AFailedSaveShowsTheErrorOncePerRunAndKeepsTheResultInMemory) {
    std::filesystem::create_directory(highScoreFileName); // no file can be written there
    select(submit);
    for (const char* name : {"ADA", "BOB"}) {
        SCOPED_TRACE(name);
        gameEnded(name, 5, 5, 1);
        pressEnter();
        EXPECT_TRUE(gameState.submitted);
        EXPECT_STREQ(scoreTable.entries[0].name, name);
        ASSERT_EQ(script.boxes.size(), 1u);
        EXPECT_EQ(script.boxes[0].text, writeErrorText);
        EXPECT_EQ(script.boxes[0].title, "Error");
        EXPECT_EQ(script.boxes[0].style, msg::mbOk | msg::mbIconWarning);
        EXPECT_TRUE(writeErrorShown);

        select(newGame);
        pressEnter();
        select(submit);
    }
}

// A pipe in the table's place, or a table the game could not read at start-up (here: write-only,
// for an ordinary user), is never written over: the start-up load does not wait on the pipe, and
// Submit shows the write error and leaves the file as it was.
TEST_F(Menu, SubmitNeverWritesOverAPipeOrATableItCouldNotRead) {
    const ScoreTable onDisk = tableOfScores({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    for (bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "a write-only table");
        std::filesystem::remove(highScoreFileName);
        if (pipe) {
            ASSERT_EQ(mkfifo(highScoreFileName, 0666), 0);
        } else {
            writeTableFile(onDisk);
            chmod(highScoreFileName, 0200);
            if (geteuid() == 0) {
                ASSERT_EQ(chown(highScoreFileName, nobodyId, nobodyId), 0);
            }
        }
        script.boxes.clear();
        writeErrorShown = false;
        gameState.submitted = false;
        {
            ActAsNobody player;
            TimeLimit limit(10);
            scoreTable = ScoreTable{}; // as at start-up
            loadScores(highScoreFileName, scoreTable);
            gameEnded("ADA", 5, 5, 1);
            select(submit);
            pressEnter();
            EXPECT_FALSE(limit.expired()) << "the game waited on the pipe";
        }

        EXPECT_STREQ(scoreTable.entries[0].name, "ADA");
        ASSERT_EQ(script.boxes.size(), 1u);
        EXPECT_EQ(script.boxes[0].text, writeErrorText);
        if (pipe) {
            EXPECT_TRUE(std::filesystem::is_fifo(highScoreFileName));
        } else {
            chmod(highScoreFileName, 0600); // readable again for a test run by an ordinary user
            EXPECT_EQ(fileBytes(highScoreFileName), bytesOf(onDisk));
        }
    }
}

// On an overlay (a live system, a container's root) the table and its folder lie in the lower
// layer until a change copies them up, which keeps their numbers but gives them new birth times.
// The game saves such a table at its first Submit and at every one after; and a table it could
// not read, which the player then made readable by a chmod that copied it up, is still never
// written over.
TEST_F(Menu, OnAnOverlayEverySubmitSavesAndAnUnreadTableCopiedUpIsKept) {
    const ScoreTable onDisk = tableOfScores({9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    OverlayMount overlay([&](const std::filesystem::path& lower) {
        for (const char* game : {"readable", "unread"}) {
            std::filesystem::path folder = lower / game;
            std::filesystem::create_directory(folder);
            std::ofstream(folder / highScoreFileName, std::ios::binary)
                .write(reinterpret_cast<const char*>(&onDisk), sizeof onDisk);
            ASSERT_EQ(chown(folder.c_str(), nobodyId, nobodyId), 0);
            ASSERT_EQ(chown((folder / highScoreFileName).c_str(), nobodyId, nobodyId), 0);
        }
        chmod((lower / "unread" / highScoreFileName).c_str(), 0200);
    });
    if (!overlay.mounted()) {
        GTEST_SKIP() << overlay.why();
    }
    select(submit);
    {
        SCOPED_TRACE("a table in the lower layer");
        WorkingFolder inGame(overlay.merged() / "readable");
        {
            ActAsNobody player;
            scoreTable = ScoreTable{}; // as at start-up
            ASSERT_EQ(loadScores(highScoreFileName, scoreTable), 0);
        }
        // The layers are looked at as root: the player may not pass the folders above them.
        ASSERT_FALSE(std::filesystem::exists(overlay.upper() / "readable"));
        ActAsNobody player;
        for (const char* name : {"ADA", "BOB"}) {
            SCOPED_TRACE(name);
            gameEnded(name, 50, 50, 1);
            pressEnter();
            EXPECT_STREQ(scoreTable.entries[0].name, name);
            EXPECT_EQ(fileBytes(highScoreFileName), bytesOf(scoreTable));
            select(newGame);
            pressEnter();
            select(submit);
        }
        EXPECT_TRUE(script.boxes.empty());
    }
    {
        SCOPED_TRACE("a table the game could not read, copied up since");
        script.boxes.clear();
        writeErrorShown = false;
        WorkingFolder inGame(overlay.merged() / "unread");
        {
            ActAsNobody player;
            // The folder was copied up before, as the first start's settings file does.
            std::ofstream("check_for_updates.txt") << "0";
            scoreTable = ScoreTable{};
            EXPECT_EQ(loadScores(highScoreFileName, scoreTable), 1);
            ASSERT_EQ(chmod(highScoreFileName, 0600), 0);
        }
        ASSERT_TRUE(std::filesystem::exists(overlay.upper() / "unread" / highScoreFileName));
        ActAsNobody player;
        gameEnded("ADA", 50, 50, 1);
        pressEnter();
        EXPECT_EQ(fileBytes(highScoreFileName), bytesOf(onDisk));
        ASSERT_EQ(script.boxes.size(), 1u);
        EXPECT_EQ(script.boxes[0].text, writeErrorText);
    }
}

TEST_F(Menu, NewGameStartsOverButKeepsHeadingTurnsSelectionAndTyping) {
    gameEnded("ADA", 3, 5, 0);
    gameState.submitted = true;
    writeErrorShown = true;
    setBody(crawler, {{380, 300}, {360, 300}, {340, 300}}, directionRight);
    crawler.headX = 400;
    crawler.heading = directionLeft;
    turnQueue = TurnQueue{{-1, -1, -1}, {directionUp, directionRight, -1}};
    select(newGame);
    pressEnter();

    EXPECT_EQ(crawler.firstSegment, nullptr);
    EXPECT_EQ(crawler.headX, 400);
    EXPECT_EQ(crawler.headY, 300);
    EXPECT_EQ(crawler.heading, directionLeft);
    EXPECT_EQ(turnQueue.queuedTurns[0], directionUp);
    EXPECT_EQ(turnQueue.queuedTurns[1], directionRight);
    EXPECT_EQ(selected(), newGame);
    EXPECT_EQ(gameState.score, 0);
    EXPECT_EQ(gameState.peak, 0);
    EXPECT_EQ(gameState.lives, 3);
    EXPECT_FALSE(gameState.started || gameState.gameOver || gameState.submitted);
    EXPECT_EQ(std::string(nameEntry.text, sizeof nameEntry.text), std::string(20, '\0'));
    EXPECT_EQ(nameEntry.length, 0);
    EXPECT_TRUE(nameEntry.active);
    EXPECT_TRUE(writeErrorShown);
}

TEST_F(Menu, ViewHighscoresReloadsTheFileOverTheTableAndShowsIt) {
    gameEnded("ADA", 3, 3, 1);
    select(view);
    scoreTable.entries[0] = entry("MEMORY", 50);
    const ScoreTable inMemory = scoreTable;
    pressEnter(); // no file: the table stays
    EXPECT_EQ(bytesOf(scoreTable), bytesOf(inMemory));
    EXPECT_TRUE(gameState.scoresShown);
    EXPECT_TRUE(gameState.scoresFromGameOver);

    const ScoreTable onDisk = tableOfScores({9, 8, 7});
    writeTableFile(onDisk);
    pressEnter(); // the panel covers the menu: Enter does nothing
    EXPECT_EQ(bytesOf(scoreTable), bytesOf(inMemory));

    keyDown(msg::vkEscape);
    runFrame();
    EXPECT_FALSE(gameState.scoresShown);
    pressEnter();
    EXPECT_EQ(bytesOf(scoreTable), bytesOf(onDisk));
    EXPECT_EQ(selected(), view);
}

TEST_F(Menu, QuitAsksTheLoopToEnd) {
    gameEnded("ADA", 3, 3, 1);
    select(quit);
    pressEnter();
    EXPECT_TRUE(quitRequested);
}

TEST(InsertScore, ANewResultGoesAheadOfTheFirstEntryItDoesNotTrail) {
    struct Case {
        const char* what;
        ScoreTable before;
        int32_t score;
        int placedAt; // -1: not placed
    } cases[] = {
        {"an empty table", ScoreTable{}, 0, 0},
        {"a tie with entry 3", tableOfScores({90, 80, 70, 60, 50, 40, 30, 20, 10, 5}), 60, 3},
        {"below all ten", tableOfScores({90, 80, 70, 60, 50, 40, 30, 20, 10, 5}), 4, -1},
        {"above all ten", tableOfScores({90, 80, 70, 60, 50, 40, 30, 20, 10, 5}), 91, 0},
        {"a negative score", tableOfScores({1, 0, -3}), -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreTable table = c.before;
        insertScore(table, "NEW", c.score, 77, 2);
        for (int i = 0; i < scoreTableSize; ++i) {
            SCOPED_TRACE(i);
            const ScoreEntry& got = table.entries[i];
            if (i == c.placedAt) {
                EXPECT_STREQ(got.name, "NEW");
                EXPECT_EQ(got.score, c.score);
                EXPECT_EQ(got.peak, 77);
                EXPECT_EQ(got.lives, 2);
            } else {
                // Entries ahead of the new one stay; those behind it moved down a place.
                const ScoreEntry& expected = c.placedAt < 0 || i < c.placedAt
                                                 ? c.before.entries[i]
                                                 : c.before.entries[i - 1];
                EXPECT_STREQ(got.name, expected.name);
                EXPECT_EQ(got.score, expected.score);
                EXPECT_EQ(got.peak, expected.peak);
                EXPECT_EQ(got.lives, expected.lives);
            }
        }
    }
}

TEST(InsertScore, NamesNeverRunPastTheirFieldAndTheBytesBehindTheTerminatorStay) {
    using namespace std::string_literals;
    ScoreTable table = tableOfScores({90, 80, 70, 60});
    std::memcpy(table.entries[3].name, "ZOE\0abcdefghijklmnop", 20);
    std::memcpy(table.entries[4].name, "\0qrstuvwxyzABCDEFGHI", 20);
    insertScore(table, "AL", 60, 1, 1); // ties entry 3
    EXPECT_EQ(std::string(table.entries[3].name, 20), "AL\0\0abcdefghijklmnop"s);
    EXPECT_EQ(std::string(table.entries[4].name, 20), "ZOE\0tuvwxyzABCDEFGHI"s);

    // A name that fills the field has no room for a terminator; the score behind it is untouched.
    ScoreTable empty{};
    insertScore(empty, "ABCDEFGHIJKLMNOPQRSTUVWXY", 12, 13, 3);
    EXPECT_EQ(std::string(empty.entries[0].name, 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(empty.entries[0].score, 12);
    EXPECT_EQ(empty.entries[1].name[0], 0);
}
