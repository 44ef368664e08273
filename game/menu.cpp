// The game-over menu: the selection and its moves, what Enter does with each item, and the
// ranked insertion of a finished game into the high-score table.
#include "game/menu.h"

#include "game/crawler.h"
#include "game/game_state.h"
#include "game/keyboard.h"
#include "os/messages.h"
#include "os/os.h"

GameOverMenu gameOverMenu;
bool writeErrorShown = false;

namespace {

enum MenuItem { newGameItem, submitItem, viewHighscoresItem, quitItem };

// Rows: New Game and Submit side by side, then View Highscores, then Quit.
// Columns: Up, Down, Right, Left, as the direction codes.
constexpr MenuItem menuMoves[4][4] = {
    {newGameItem, viewHighscoresItem, submitItem, newGameItem},
    {submitItem, viewHighscoresItem, submitItem, newGameItem},
    {newGameItem, quitItem, viewHighscoresItem, viewHighscoresItem},
    {viewHighscoresItem, quitItem, quitItem, quitItem},
};

MenuItem selectedItem() {
    if (gameOverMenu.newGameSelected)
        return newGameItem;
    if (gameOverMenu.submitSelected)
        return submitItem;
    if (gameOverMenu.viewHighscoresSelected)
        return viewHighscoresItem;
    return quitItem;
}

void selectItem(MenuItem item) {
    gameOverMenu.newGameSelected = item == newGameItem;
    gameOverMenu.submitSelected = item == submitItem;
    gameOverMenu.viewHighscoresSelected = item == viewHighscoresItem;
    gameOverMenu.quitSelected = item == quitItem;
}

constexpr const char* writeErrorText =
    "An error has occurred. Could not write to file 'highscores.dat'. If you are not already, try "
    "running the program as an Administrator. Until then, the program will be unable to save high "
    "scores.";

// Copies a name up to and including its terminator, never past the field; whatever the field
// holds behind the terminator stays.
void copyName(char (&field)[sizeof(ScoreEntry::name)], const char* name) {
    for (size_t i = 0; i < sizeof field; ++i) {
        field[i] = name[i];
        if (name[i] == 0)
            return;
    }
}

void startNewGame() {
    crawler.resetCrawler();
    gameState.score = 0;
    gameState.peak = 0;
    gameState.lives = 3;
    for (size_t i = 0; i < sizeof nameEntry.text && nameEntry.text[i] != 0; ++i)
        nameEntry.text[i] = 0;
    nameEntry.length = 0;
    gameState.started = false;
    gameState.gameOver = false;
    gameState.submitted = false;
}

void submitScore() {
    if (gameState.submitted || nameEntry.length == 0)
        return;
    insertScore(scoreTable, nameEntry.text, gameState.score, gameState.peak, gameState.lives);
    if (saveScores(highScoreFileName, scoreTable) == 1 && !writeErrorShown) {
        osMessageBox(writeErrorText, "Error", msg::mbOk | msg::mbIconWarning);
        writeErrorShown = true;
    }
    gameState.submitted = true;
}

void viewHighscores() {
    loadScores(highScoreFileName, scoreTable);
    gameState.scoresShown = true;
    gameState.scoresFromGameOver = true;
}

} // namespace

void selectSubmit() {
    selectItem(submitItem);
}

void moveMenuSelection(int32_t direction) {
    if (direction < directionUp || direction > directionLeft)
        return;
    selectItem(menuMoves[selectedItem()][direction]);
}

void activateMenuItem() {
    switch (selectedItem()) {
    case newGameItem:
        startNewGame();
        break;
    case submitItem:
        submitScore();
        break;
    case viewHighscoresItem:
        viewHighscores();
        break;
    case quitItem:
        // The rest of this frame's keys are still handled; the loop ends after them.
        quitRequested = true;
        break;
    }
}

void insertScore(ScoreTable& table, const char* name, int32_t score, int32_t peak, int32_t lives) {
    ScoreTable ranked{};
    bool placed = false;
    for (int i = 0; i < scoreTableSize; ++i) {
        if (placed) {
            ranked.entries[i] = table.entries[i - 1];
        } else if (table.entries[i].score > score) {
            ranked.entries[i] = table.entries[i];
        } else {
            copyName(ranked.entries[i].name, name);
            ranked.entries[i].score = score;
            ranked.entries[i].peak = peak;
            ranked.entries[i].lives = lives;
            placed = true;
        }
    }
    for (int i = 0; i < scoreTableSize; ++i) {
        copyName(table.entries[i].name, ranked.entries[i].name);
        table.entries[i].score = ranked.entries[i].score;
        table.entries[i].peak = ranked.entries[i].peak;
        table.entries[i].lives = ranked.entries[i].lives;
    }
}
