// Figures for the crawler's step on long bodies and for one busy frame of key handling. Prints
// timings only; nothing here passes or fails.
#include "game/crawler.h"
#include "game/game_state.h"
#include "game/keyboard.h"
#include "os/messages.h"

#include <benchmark/benchmark.h>

namespace {

// A closed path over the 36 x 26 cells from (40, 40) to (740, 540): up the first column, then
// down and up through the others above the bottom row, and back left along the bottom row. A body
// shorter than the path follows the head round it for ever without a bite, a wall or the food.
int32_t pathHeading(float x, float y) {
    int column = static_cast<int>(x) / 20 - 2;
    int row = static_cast<int>(y) / 20 - 2;
    if (row == 0)
        return column == 0 ? directionUp : directionLeft;
    if (column == 0)
        return row < 25 ? directionUp : directionRight;
    if (column % 2 == 1)
        return row > 1 || column == 35 ? directionDown : directionRight;
    return row < 25 ? directionUp : directionRight;
}

void stepOnLongBody(benchmark::State& state) {
    Crawler subject;
    subject.headX = 40;
    subject.headY = 40;
    subject.heading = directionUp;
    // The segments start below the field and join the path as the tail moves to the front.
    for (int64_t i = 0; i < state.range(0); ++i)
        subject.growCrawler();
    subject.foodX = 760;
    subject.foodY = 560;
    for (auto _ : state) {
        subject.turnCrawler(pathHeading(subject.headX, subject.headY));
        benchmark::DoNotOptimize(subject.stepCrawler());
    }
    int64_t length = 0;
    for (const CrawlerSegment* segment = subject.firstSegment; segment;
         segment = segment->towardTail)
        ++length;
    if (length != state.range(0))
        state.SkipWithError("the crawler bit itself: the figures would be for a shorter body");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(stepOnLongBody)->Arg(1)->Arg(64)->Arg(900);

// Every key the frame reads is down: two arrows, Escape, Enter, a letter, a digit, space and
// Backspace.
void busyFrameOfKeys(benchmark::State& state) {
    gameState.started = true;
    nameEntry.active = true;
    for (auto _ : state) {
        for (int key : {msg::vkUp, msg::vkLeft, msg::vkEscape, msg::vkReturn, int{'K'}, int{'5'},
                        msg::vkSpace, msg::vkBack})
            keyboardState.keys[key] = 1;
        handleFrameKeys();
        keyboardState = KeyboardState{};
        turnQueue = TurnQueue{};
        nameEntry.length = 0;
        nameEntry.text[0] = 0;
        gameState.scoresShown = false;
    }
}
BENCHMARK(busyFrameOfKeys);

} // namespace

BENCHMARK_MAIN();
