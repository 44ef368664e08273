// The game's program-wide records: score, lives and play-state flags, the step clock, and the
// high-score table the game shows and submits into.
#pragma once

#include "scores/scores.h"

#include <cstdint>

// Direction codes: the crawler's heading and the turn-queue slots.
enum : int32_t {
    directionUp = 0,
    directionDown = 1,
    directionRight = 2,
    directionLeft = 3,
    emptySlot = -1,
};

struct GameState {
    int32_t score = 0;
    int32_t peak = 0; // the highest score reached in this game
    int32_t lives = 3;
    bool windowActive = true; // the window is not minimised: frames run only while set
    bool gameOver = false;
    bool started = false; // the step clock runs: the first arrow press of this game has come
    bool scoresShown = false;
    bool scoresFromGameOver = false;
    bool submitted = false;
};

// The step clock on the high-resolution counter: one step every stepIntervalMs.
struct StepTimer {
    int64_t lastStepTick = 0;
    double ticksPerMs = 0.0;
};

constexpr double stepIntervalMs = 64.0;

extern GameState gameState;
extern StepTimer stepTimer;
extern ScoreTable scoreTable;
extern bool quitRequested; // Quit was chosen: the loop ends at the end of this frame

constexpr const char* highScoreFileName = "highscores.dat";
