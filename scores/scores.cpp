// Loading and saving the high-score table (placeholder until the file code lands).
#include "scores/scores.h"

int loadScores(const char*, ScoreTable&) {
    return 1;
}
int saveScores(const char*, const ScoreTable&) {
    return 1;
}
