// The crawler and its food: moving, turning, growing, being cut, and the food's random cell.
#include "game/crawler.h"

#include "game/game_state.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

Crawler crawler;

namespace {

constexpr float cellSize = 20.0f;

// The cells the head and the food use lie strictly between the wall lines.
constexpr float fieldLow = 20.0f;
constexpr float fieldHighX = 780.0f;
constexpr float fieldHighY = 580.0f;
constexpr int foodColumns = 37; // x = 40 .. 760
constexpr int foodRows = 27;    // y = 40 .. 560

// How far a step in the direction moves along one axis: a cell toward the axis's higher end, a
// cell back, or none for a step across it.
float stepAlong(int32_t direction, int32_t higher, int32_t lower) {
    if (direction == higher)
        return cellSize;
    if (direction == lower)
        return -cellSize;
    return 0.0f;
}

float stepX(int32_t direction) {
    return stepAlong(direction, directionRight, directionLeft);
}

float stepY(int32_t direction) {
    return stepAlong(direction, directionUp, directionDown);
}

bool isDirection(int32_t direction) {
    return direction >= directionUp && direction <= directionLeft;
}

// Up and Down, Right and Left: codes 0/1 and 2/3.
int32_t reverseOf(int32_t direction) {
    return direction ^ 1;
}

CrawlerSegment* newSegment() {
    auto* segment = new (std::nothrow) CrawlerSegment;
    if (!segment) {
        std::fputs("Brinx: out of memory: the crawler cannot grow.\n", stderr);
        std::exit(1);
    }
    return segment;
}

// The index of the food cell at (x, y), or -1 when it is not one of the 999 food cells.
int foodCellIndex(float x, float y) {
    if (x <= fieldLow || x >= fieldHighX || y <= fieldLow || y >= fieldHighY)
        return -1;
    int column = static_cast<int>(x / cellSize) - 2;
    int row = static_cast<int>(y / cellSize) - 2;
    if (static_cast<float>(column + 2) * cellSize != x ||
        static_cast<float>(row + 2) * cellSize != y)
        return -1;
    return row * foodColumns + column;
}

} // namespace

Crawler::Crawler()
    : headX(400), headY(300), startX(400), startY(300), heading(directionUp), turnTaken(false),
      firstSegment(nullptr), lastSegment(nullptr), foodX(0), foodY(0) {
    std::srand(static_cast<unsigned>(static_cast<uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu));
    placeFood();
}

Crawler::~Crawler() {
    freeBody();
}

int32_t Crawler::stepCrawler() {
    turnTaken = false;
    headX += stepX(heading);
    headY += stepY(heading);

    if (firstSegment) {
        // The tail moves to the front, so a step costs the same at any length.
        if (firstSegment != lastSegment) {
            CrawlerSegment* tail = lastSegment;
            lastSegment = tail->towardHead;
            lastSegment->towardTail = nullptr;
            tail->towardHead = nullptr;
            tail->towardTail = firstSegment;
            firstSegment->towardHead = tail;
            firstSegment = tail;
        }
        firstSegment->heading = heading;
        firstSegment->x = headX - stepX(heading);
        firstSegment->y = headY - stepY(heading);
    }

    int32_t counted = 0;
    for (CrawlerSegment* segment = lastSegment; segment; segment = segment->towardHead) {
        ++counted;
        if (segment->x == headX && segment->y == headY) {
            lastSegment = segment->towardHead;
            if (lastSegment)
                lastSegment->towardTail = nullptr;
            else
                firstSegment = nullptr;
            while (segment) {
                CrawlerSegment* next = segment->towardTail;
                delete segment;
                segment = next;
            }
            return counted;
        }
    }

    if (headX >= fieldHighX || headX <= fieldLow || headY >= fieldHighY || headY <= fieldLow)
        return stepWall;

    if (headX == foodX && headY == foodY) {
        growCrawler();
        placeFood();
        return stepAte;
    }
    return stepMoved;
}

int32_t Crawler::turnCrawler(int32_t requested) {
    if (!isDirection(heading) || !isDirection(requested))
        return turnBadHeading;
    if (requested == heading)
        return turnSameHeading;
    if (firstSegment && requested == reverseOf(heading))
        return turnReverse;
    if (turnTaken)
        return turnAlreadyTaken;
    turnTaken = true;
    heading = requested;
    return turnAccepted;
}

void Crawler::growCrawler() {
    CrawlerSegment* segment = newSegment();
    CrawlerSegment* oldTail = lastSegment;
    if (oldTail) {
        oldTail->towardTail = segment;
        segment->towardHead = oldTail;
        segment->heading = oldTail->heading;
        segment->x = oldTail->x - stepX(oldTail->heading);
        segment->y = oldTail->y - stepY(oldTail->heading);
    } else {
        firstSegment = segment;
        segment->towardHead = nullptr;
        segment->heading = heading;
        segment->x = headX - stepX(heading);
        segment->y = headY - stepY(heading);
    }
    segment->towardTail = nullptr;
    lastSegment = segment;
}

void Crawler::resetCrawler() {
    freeBody();
    placeFood();
    headX = startX;
    headY = startY;
}

void Crawler::placeFood() {
    // On a full board the draws below would never end; the food leaves the field instead.
    if (!freeFoodCellLeft()) {
        foodX = foodOffField;
        foodY = foodOffField;
        return;
    }
    for (;;) {
        float x = 0;
        do
            x = static_cast<float>(std::rand() % 80 * 20);
        while (!(x > fieldLow && x < fieldHighX));
        float y = 0;
        do
            y = static_cast<float>(std::rand() % 60 * 20);
        while (!(y > fieldLow && y < fieldHighY));
        if (x == headX && y == headY)
            continue;
        if (segmentAt(x, y))
            continue;
        foodX = x;
        foodY = y;
        return;
    }
}

void Crawler::freeBody() {
    CrawlerSegment* segment = firstSegment;
    while (segment) {
        CrawlerSegment* next = segment->towardTail;
        delete segment;
        segment = next;
    }
    firstSegment = nullptr;
    lastSegment = nullptr;
}

bool Crawler::segmentAt(float x, float y) const {
    for (const CrawlerSegment* segment = firstSegment; segment; segment = segment->towardTail)
        if (segment->x == x && segment->y == y)
            return true;
    return false;
}

// Counts the food cells under the head and the body; a segment just added by growth may share a
// cell or lie on a wall line, so each cell is counted once and only food cells count.
bool Crawler::freeFoodCellLeft() const {
    bool covered[foodColumns * foodRows] = {};
    int coveredCount = 0;
    auto cover = [&](float x, float y) {
        int index = foodCellIndex(x, y);
        if (index >= 0 && !covered[index]) {
            covered[index] = true;
            ++coveredCount;
        }
    };
    cover(headX, headY);
    for (const CrawlerSegment* segment = firstSegment; segment; segment = segment->towardTail)
        cover(segment->x, segment->y);
    return coveredCount < foodColumns * foodRows;
}
