// The game-over menu (placeholder until the rules land).
#include "game/menu.h"

GameOverMenu gameOverMenu;
bool writeErrorShown = false;

void selectSubmit() {}
void moveMenuSelection(int32_t) {}
void activateMenuItem() {}
void insertScore(ScoreTable&, const char*, int32_t, int32_t, int32_t) {}
