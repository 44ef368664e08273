// The game tests' common start: see game_fixture.h.
#include "game_fixture.h"

#include "backends/scripted/scripted_os.h"
#include "program/frame_loop.h"

void GameTest::SetUp() {
    scripted::reset();
    resetProgramRecords();
    // The food in a corner no test walks into by chance.
    crawler.foodX = 760;
    crawler.foodY = 560;
}

void GameTest::TearDown() {
    crawler.resetCrawler();
}

bool runFrame() {
    OsMessage message;
    return takeWaitingMessages(message) && runOneFrame();
}

void keyDown(int virtualKey) {
    scripted::queueKeyDown(virtualKey);
}

void keyUp(int virtualKey) {
    scripted::queueKeyUp(virtualKey);
}

void setBody(Crawler& target, const std::vector<Cell>& cells, int32_t heading) {
    // Only the body changes: the head, the heading and the food stay where the test put them.
    float headX = target.headX, headY = target.headY;
    float foodX = target.foodX, foodY = target.foodY;
    int32_t savedHeading = target.heading;
    target.resetCrawler();
    target.heading = heading;
    for (const Cell& cell : cells) {
        target.growCrawler();
        target.lastSegment->x = cell.first;
        target.lastSegment->y = cell.second;
        target.lastSegment->heading = heading;
    }
    target.heading = savedHeading;
    target.headX = headX;
    target.headY = headY;
    target.foodX = foodX;
    target.foodY = foodY;
}

std::vector<Cell> bodyCells(const Crawler& target) {
    std::vector<Cell> cells;
    for (const CrawlerSegment* segment = target.firstSegment; segment;
         segment = segment->towardTail)
        cells.emplace_back(segment->x, segment->y);
    return cells;
}
