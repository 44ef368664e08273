// The crawler, the player's creature: a head cell and a heap-allocated doubly linked chain of
// body segments, and the food it eats. It knows nothing of score, keys, time or drawing.
#pragma once

#include <cstdint>

struct CrawlerSegment {
    float x = 0;
    float y = 0;
    int32_t heading = 0; // the direction in which the head left this cell
    CrawlerSegment* towardTail = nullptr;
    CrawlerSegment* towardHead = nullptr;
};

// Results of stepCrawler; a positive result is the number of segments cut off.
enum : int32_t { stepMoved = 0, stepWall = -1, stepAte = -2 };

// Results of turnCrawler. A heading outside 0..3, the crawler's own or the requested one, is
// refused as turnBadHeading.
enum : int32_t {
    turnAccepted = 0,
    turnBadHeading = 1,
    turnSameHeading = 2,
    turnReverse = 3,
    turnAlreadyTaken = 4,
};

// Where the food waits when the head and the body cover every cell: outside the view, so it is
// never drawn, and beyond the walls, so the head never reaches it.
constexpr float foodOffField = -100.0f;

class Crawler {
  public:
    // Seeds the random generator from the calendar time and places the first food.
    Crawler();
    ~Crawler();
    Crawler(const Crawler&) = delete;
    Crawler& operator=(const Crawler&) = delete;

    int32_t stepCrawler();
    int32_t turnCrawler(int32_t requested);
    void growCrawler();
    void resetCrawler();
    void placeFood();

    float headX, headY;
    float startX, startY;
    int32_t heading;
    bool turnTaken;
    CrawlerSegment* firstSegment; // right behind the head
    CrawlerSegment* lastSegment;  // the tail
    float foodX, foodY;

  private:
    void freeBody();
    bool segmentAt(float x, float y) const;
    bool freeFoodCellLeft() const;
};

extern Crawler crawler;
