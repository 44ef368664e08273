// The crawler and its food (placeholder until the rules land).
#include "game/crawler.h"

Crawler crawler;

Crawler::Crawler()
    : headX(400), headY(300), startX(400), startY(300), heading(0), turnTaken(false),
      firstSegment(nullptr), lastSegment(nullptr), foodX(40), foodY(40) {}
Crawler::~Crawler() {}
int32_t Crawler::stepCrawler() {
    return 0;
}
int32_t Crawler::turnCrawler(int32_t) {
    return 0;
}
void Crawler::growCrawler() {}
void Crawler::resetCrawler() {}
void Crawler::placeFood() {}
