// The game-over menu: its selection, how the arrows move it, what Enter does, and the ranked
// insertion of a finished game into the high-score table.
#pragma once

#include "scores/scores.h"

#include <cstdint>

struct GameOverMenu {
    bool newGameSelected = false;
    bool submitSelected = false;
    bool viewHighscoresSelected = false;
    bool quitSelected = false;
};

extern GameOverMenu gameOverMenu;
extern bool writeErrorShown; // the write-error message has been shown in this run

void selectSubmit(); // the selection at start-up
void moveMenuSelection(int32_t direction);
void activateMenuItem();
void insertScore(ScoreTable& table, const char* name, int32_t score, int32_t peak, int32_t lives);
