// The game's program-wide records, with their start values in place before the run begins.
#include "game/game_state.h"

GameState gameState;
StepTimer stepTimer;
ScoreTable scoreTable;
bool quitRequested = false;
