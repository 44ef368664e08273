// The crawler and its food: steps and their results, turns and their refusals, growth, cuts,
// reset, and the food's random draws.
#include "game/crawler.h"
#include "game/game_state.h"
#include "game_fixture.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace {

// The next food cell the generator gives when nothing is in the way: x is drawn until it lies
// inside the walls, then y alone.
Cell drawFoodCell() {
    // rand() % 80 * 20 gives multiples of 20 from 0 to 1580, and the loop keeps only 40 to 760. A
    // remainder of 5 gives 100 and is kept; 50 gives 1000 and is drawn again.
    float x = 0;
    do
        x = static_cast<float>(std::rand() % 80 * 20);
    while (!(x > 20 && x < 780));
    // The same for y, with multiples up to 1180 of which 40 to 560 are kept. A refused y does not
    // draw x again. The tests compare these cells with the ones placeFood picks from the same
    // seed, so the order and number of rand() calls here must match its own.
    float y = 0;
    do
        y = static_cast<float>(std::rand() % 60 * 20);
    while (!(y > 20 && y < 580));
    return {x, y};
}

// Lists successive cells of one random sequence. It reseeds the shared generator and leaves it
// advanced, so a test must call srand again before it lets the crawler draw from the same seed.
std::vector<Cell> foodCellsForSeed(unsigned seed, int count) {
    std::srand(seed);
    std::vector<Cell> cells;
    for (int i = 0; i < count; ++i)
        cells.push_back(drawFoodCell());
    return cells;
}

// A seed whose first drawn food cell is the given one.
unsigned seedDrawingFirst(Cell cell) {
    // The search has no upper bound: it ends only for a cell drawFoodCell can give, a multiple of
    // 20 with x from 40 to 760 and y from 40 to 560. The generator is left just after that cell's
    // draw.
    for (unsigned seed = 1;; ++seed)
        if (foodCellsForSeed(seed, 1)[0] == cell)
            return seed;
}

Cell food(const Crawler& subject) {
    return {subject.foodX, subject.foodY};
}

Cell head(const Crawler& subject) {
    return {subject.headX, subject.headY};
}

void placeHead(Crawler& subject, float x, float y, int32_t heading) {
    subject.headX = x;
    subject.headY = y;
    subject.heading = heading;
}

// Walking toward the head from the tail visits the chain in reverse, and both ends are closed.
void expectChainLinked(const Crawler& subject) {
    std::vector<const CrawlerSegment*> forward;
    for (const CrawlerSegment* s = subject.firstSegment; s; s = s->towardTail)
        forward.push_back(s);
    // Each segment goes in at the front, which turns the tail-to-head walk back into head-to-tail
    // order. The vectors hold pointers, so they are equal only if both directions link the very
    // same segments, not merely equal cells.
    std::vector<const CrawlerSegment*> backward;
    for (const CrawlerSegment* s = subject.lastSegment; s; s = s->towardHead)
        backward.insert(backward.begin(), s);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(subject.firstSegment == nullptr, subject.lastSegment == nullptr);
}

// Both ends of each range count: 37 columns by 27 rows, 999 cells in all.
bool onFoodCell(Cell cell) {
    return cell.first >= 40 && cell.first <= 760 && cell.second >= 40 && cell.second <= 560 &&
           static_cast<int>(cell.first) % 20 == 0 && static_cast<int>(cell.second) % 20 == 0;
}

} // namespace

// The expected food is found by seeding with the same second the constructor saw and repeating its
// draws.
TEST(CrawlerConstruction, StartsUpAtTheStartCellWithFoodDrawnFromTheCalendarTime) {
    // The clock may tick over while the subject is made; try again until it did not.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::time_t before = std::time(nullptr);
        Crawler fresh;
        std::time_t after = std::time(nullptr);
        // If the second changed, there is no telling which of the two values seeded the food.
        if (before != after)
            continue;
        EXPECT_EQ(head(fresh), Cell(400, 300));
        EXPECT_EQ(fresh.startX, 400);
        EXPECT_EQ(fresh.startY, 300);
        EXPECT_EQ(fresh.heading, directionUp);
        EXPECT_FALSE(fresh.turnTaken);
        EXPECT_EQ(fresh.firstSegment, nullptr);
        EXPECT_EQ(fresh.lastSegment, nullptr);
        EXPECT_TRUE(onFoodCell(food(fresh)));
        EXPECT_NE(food(fresh), Cell(400, 300));

        std::srand(static_cast<unsigned>(static_cast<uint64_t>(before) & 0xFFFFFFFFu));
        Cell expected = drawFoodCell();
        // The head already stands on (400, 300) while the first food is placed, so a draw of that
        // cell is passed over for the next one.
        if (expected == Cell(400, 300))
            expected = drawFoodCell();
        EXPECT_EQ(food(fresh), expected);
        return;
    }
    FAIL() << "the calendar clock kept ticking over";
}

// Each case blocks some of the first draws and expects the next free one. In the last, the head
// covers draws[0] and a segment covers draws[1], so the food lands on draws[2].
TEST(PlaceFood, TakesTheFirstFreeDrawnCellAndDrawsBothCoordinatesAgainWhenCovered) {
    const unsigned seed = 20240611;
    const std::vector<Cell> draws = foodCellsForSeed(seed, 3);
    // If the first two draws were the same cell, blocking the first would block the second too,
    // and the expected indexes would be wrong.
    ASSERT_NE(draws[0], draws[1]);
    struct Case {
        const char* what;
        bool headOnFirst;
        std::vector<Cell> body;
        int expectedDraw;
    } cases[] = {
        {"nothing in the way", false, {}, 0},
        {"the head on the first cell", true, {}, 1},
        {"a segment on the first cell", false, {draws[0]}, 1},
        {"the head on the first, a segment on the second", true, {draws[1]}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Crawler subject;
        setBody(subject, c.body, directionUp);
        placeHead(subject, 400, 300, directionUp);
        if (c.headOnFirst)
            placeHead(subject, draws[0].first, draws[0].second, directionUp);
        // Seeding has to come after the subject is made, because the constructor seeds the
        // generator and draws food itself.
        std::srand(seed);
        subject.placeFood();
        EXPECT_EQ(food(subject), draws[c.expectedDraw]);
    }
}

TEST(PlaceFood, AFullBoardLeavesTheFoodOffTheFieldWithoutDrawing) {
    Crawler subject;
    // The 999 food cells less the head's start cell: 998 segments, which together with the head
    // cover the board.
    std::vector<Cell> everyOtherCell;
    for (int x = 40; x <= 760; x += 20)
        for (int y = 40; y <= 560; y += 20)
            if (!(x == 400 && y == 300))
                everyOtherCell.emplace_back(static_cast<float>(x), static_cast<float>(y));
    setBody(subject, everyOtherCell, directionUp);

    // Notes the first value seed 7 gives, then rewinds. Had placeFood drawn even once, the rand()
    // after it would return a later value of the sequence.
    std::srand(7);
    int nextDraw = std::rand();
    std::srand(7);
    subject.placeFood();
    EXPECT_EQ(food(subject), Cell(foodOffField, foodOffField));
    EXPECT_EQ(std::rand(), nextDraw) << "no value of the generator is used";

    // One cell left, with a segment on the wall line and two on one cell: the food finds it.
    std::vector<Cell> allButOne(everyOtherCell.begin() + 1, everyOtherCell.end());
    // Dropping the first cell leaves 997 segments, and these two bring them back to 999. With the
    // head that is more than the number of food cells although (40, 40) is free, so a count of
    // segments instead of covered cells would wrongly find the board full.
    allButOne.emplace_back(20, 300);
    allButOne.push_back(allButOne.front());
    setBody(subject, allButOne, directionUp);
    subject.placeFood();
    EXPECT_EQ(food(subject), everyOtherCell.front());
}

// Up adds to y and Down takes from it. The wall lines are x = 20 and 780 and y = 20 and 580; the
// head is moved onto the line before the step reports the wall, while 760 is still inside.
TEST(StepCrawler, MovesTheHeadOneCellAndReportsTheWallLines) {
    struct Case {
        float x, y;
        int32_t heading;
        Cell after;
        int32_t result;
    } cases[] = {
        {400, 300, directionUp, {400, 320}, stepMoved},
        {400, 300, directionDown, {400, 280}, stepMoved},
        {760, 300, directionRight, {780, 300}, stepWall},
        {40, 300, directionLeft, {20, 300}, stepWall},
        {400, 560, directionUp, {400, 580}, stepWall},
        {400, 40, directionDown, {400, 20}, stepWall},
        {740, 300, directionRight, {760, 300}, stepMoved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " heading " << c.heading);
        Crawler subject;
        placeHead(subject, c.x, c.y, c.heading);
        // No case steps onto this cell, so food drawn at random cannot turn a stepMoved into a
        // stepAte.
        subject.foodX = 40;
        subject.foodY = 40;
        EXPECT_EQ(subject.stepCrawler(), c.result);
        EXPECT_EQ(head(subject), c.after);
    }
}

TEST(StepCrawler, ABodyFollowsTheHeadOntoTheWall) {
    Crawler subject;
    placeHead(subject, 760, 300, directionRight);
    setBody(subject, {{740, 300}, {720, 300}}, directionRight);
    EXPECT_EQ(subject.stepCrawler(), stepWall);
    // The body advances even on the step that ends at the wall: the head's old cell, 760, comes to
    // the front and the tail's, 720, is given up.
    EXPECT_EQ(bodyCells(subject), (std::vector<Cell>{{760, 300}, {740, 300}}));
}

TEST(StepCrawler, EatingWithAnEmptyBodyGrowsOntoTheCellJustLeft) {
    Crawler subject;
    placeHead(subject, 400, 300, directionUp);
    subject.foodX = 400;
    subject.foodY = 320;
    EXPECT_EQ(subject.stepCrawler(), stepAte);
    ASSERT_EQ(bodyCells(subject), std::vector<Cell>{Cell(400, 300)});
    EXPECT_EQ(subject.firstSegment->heading, directionUp);
    // Eating places new food at once, and that draw must avoid both the head's new cell and the
    // segment just grown.
    EXPECT_NE(food(subject), head(subject));
    EXPECT_NE(food(subject), Cell(400, 300));
    EXPECT_TRUE(onFoodCell(food(subject)));
}

// The step first brings the only segment to (400, 300), now heading right. The new one goes one
// cell against that heading, to (380, 300), not to (400, 280), the cell the tail has just left.
TEST(StepCrawler, EatingRightAfterATurnGrowsBehindTheTailAgainstItsNewHeading) {
    Crawler subject;
    placeHead(subject, 400, 300, directionUp);
    setBody(subject, {{400, 280}}, directionUp);
    subject.foodX = 420;
    subject.foodY = 300;
    ASSERT_EQ(subject.turnCrawler(directionRight), turnAccepted);
    EXPECT_EQ(subject.stepCrawler(), stepAte);
    EXPECT_EQ(bodyCells(subject), (std::vector<Cell>{{400, 300}, {380, 300}}));
    EXPECT_EQ(subject.firstSegment->heading, directionRight);
    EXPECT_EQ(subject.lastSegment->heading, directionRight);
    expectChainLinked(subject);
}

// The last step takes the head to (400, 280). By then four segments lie on (420, 280), (420, 300),
// (400, 300) and (400, 280), so the fourth is hit and one is cut. With three, nothing lies on that
// cell.
TEST(StepCrawler, TurningRightDownLeftRunsIntoATailOfFourButNotOfThree) {
    struct Case {
        int segments;
        int32_t lastResult;
        size_t remaining;
    } cases[] = {{4, 1, 3}, {3, stepMoved, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.segments << " segments");
        Crawler subject;
        placeHead(subject, 400, 300, directionUp);
        std::vector<Cell> body;
        for (int i = 1; i <= c.segments; ++i)
            body.emplace_back(400.0f, 300.0f - 20.0f * static_cast<float>(i));
        setBody(subject, body, directionUp);
        subject.foodX = 40;
        subject.foodY = 40;

        ASSERT_EQ(subject.turnCrawler(directionRight), turnAccepted);
        EXPECT_EQ(subject.stepCrawler(), stepMoved);
        ASSERT_EQ(subject.turnCrawler(directionDown), turnAccepted);
        EXPECT_EQ(subject.stepCrawler(), stepMoved);
        ASSERT_EQ(subject.turnCrawler(directionLeft), turnAccepted);
        EXPECT_EQ(subject.stepCrawler(), c.lastResult);
        EXPECT_EQ(bodyCells(subject).size(), c.remaining);
        EXPECT_EQ(head(subject), Cell(400, 280));
        expectChainLinked(subject);
    }
}

TEST(StepCrawler, ACutInTheMiddleCountsFromTheTailToTheSegmentHit) {
    Crawler subject;
    placeHead(subject, 400, 300, directionUp);
    // After the tail has moved to (400, 300) the head, at (400, 320), meets the fourth segment.
    setBody(subject, {{380, 300}, {380, 320}, {400, 320}, {420, 320}, {440, 320}}, directionUp);
    subject.foodX = 40;
    subject.foodY = 40;
    // A biting step returns how many segments it cut, the one hit included: here the fourth and
    // fifth of five, leaving three.
    EXPECT_EQ(subject.stepCrawler(), 2);
    EXPECT_EQ(bodyCells(subject), (std::vector<Cell>{{400, 300}, {380, 300}, {380, 320}}));
    EXPECT_EQ(subject.lastSegment->towardTail, nullptr);
    expectChainLinked(subject);
}

// The cases also fix which refusal wins: asking for the current heading gives turnSameHeading even
// when a turn was already taken. A refused request must leave both heading and turnTaken as they
// were.
TEST(TurnCrawler, AcceptsOrRefusesByHeadingBodyAndTurnAlreadyTaken) {
    struct Case {
        const char* what;
        bool body;
        int32_t heading;
        bool turnTaken;
        int32_t requested;
        int32_t result;
    } cases[] = {
        {"a side turn", true, directionUp, false, directionRight, turnAccepted},
        {"the current heading", false, directionUp, false, directionUp, turnSameHeading},
        {"the current heading after a turn", true, directionLeft, true, directionLeft,
         turnSameHeading},
        {"the reverse with a body", true, directionUp, false, directionDown, turnReverse},
        {"the reverse with a body, Right", true, directionRight, false, directionLeft, turnReverse},
        {"the reverse with no body", false, directionUp, false, directionDown, turnAccepted},
        {"a second turn before the step", true, directionUp, true, directionLeft, turnAlreadyTaken},
        {"a heading of its own outside 0..3", false, 7, false, directionUp, turnBadHeading},
        {"a requested heading of 4", false, directionUp, false, 4, turnBadHeading},
        {"a requested empty slot", true, directionUp, false, emptySlot, turnBadHeading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Crawler subject;
        if (c.body)
            setBody(subject, {{400, 280}}, directionUp);
        subject.heading = c.heading;
        subject.turnTaken = c.turnTaken;
        EXPECT_EQ(subject.turnCrawler(c.requested), c.result);
        if (c.result == turnAccepted) {
            EXPECT_EQ(subject.heading, c.requested);
            EXPECT_TRUE(subject.turnTaken);
        } else {
            EXPECT_EQ(subject.heading, c.heading);
            EXPECT_EQ(subject.turnTaken, c.turnTaken);
        }
    }
}

TEST(TurnCrawler, AReversalWithNoBodyDrivesTheNextStepBack) {
    Crawler subject;
    placeHead(subject, 400, 300, directionUp);
    subject.foodX = 40;
    subject.foodY = 40;
    ASSERT_EQ(subject.turnCrawler(directionDown), turnAccepted);
    EXPECT_EQ(subject.stepCrawler(), stepMoved);
    EXPECT_EQ(head(subject), Cell(400, 280));
    // The step clears turnTaken, which lets the next turn be accepted.
    EXPECT_FALSE(subject.turnTaken);
}

TEST(ResetCrawler, EmptiesTheBodyAndReturnsToTheStartKeepingTheHeading) {
    Crawler subject;
    setBody(subject, {{600, 180}, {600, 160}, {600, 140}}, directionUp);
    placeHead(subject, 600, 200, directionLeft);
    // Set beforehand to show that a reset, unlike a step, does not clear it.
    subject.turnTaken = true;
    subject.resetCrawler();
    EXPECT_EQ(subject.firstSegment, nullptr);
    EXPECT_EQ(subject.lastSegment, nullptr);
    EXPECT_EQ(head(subject), Cell(400, 300));
    EXPECT_EQ(subject.heading, directionLeft);
    EXPECT_TRUE(subject.turnTaken);
}

// The reset draws the food while the head is still on the cell where the game ended, and only then
// returns the head to the start. So (600, 200) is passed over for the second draw, while (400,
// 300) is accepted.
TEST(ResetCrawler, TheFoodAvoidsTheCellWhereTheGameEndedButNotTheStartCell) {
    Crawler subject;
    unsigned seed = seedDrawingFirst({600, 200});
    placeHead(subject, 600, 200, directionUp);
    std::vector<Cell> draws = foodCellsForSeed(seed, 2);
    std::srand(seed);
    subject.resetCrawler();
    EXPECT_EQ(food(subject), draws[1]);

    seed = seedDrawingFirst({400, 300});
    // The first reset moved the head to the start cell; it must be away from there again, or a
    // draw of (400, 300) would be refused.
    placeHead(subject, 600, 200, directionUp);
    std::srand(seed);
    subject.resetCrawler();
    EXPECT_EQ(food(subject), Cell(400, 300));
    // The food under the start cell is not eaten by leaving it.
    EXPECT_EQ(subject.stepCrawler(), stepMoved);
    EXPECT_EQ(food(subject), Cell(400, 300));
}

// Room for a few megabytes more than the process holds now, then growth without end.
[[noreturn]] void growUntilMemoryRunsOut() {
    // The first number in statm is the process's whole address space in pages, the same quantity
    // RLIMIT_AS limits. With 5000 pages of 4096 bytes the limit is 20,480,000 + 67,108,864 =
    // 87,588,864 bytes.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlim_t limit =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
    rlimit memory{limit, limit};
    setrlimit(RLIMIT_AS, &memory);
    Crawler subject;
    // The loop has no exit of its own: the function ends only when a failed allocation in
    // growCrawler ends the process.
    for (;;)
        subject.growCrawler();
}

TEST(CrawlerDeathTest, RunningOutOfMemoryEndsTheProgramWithAMessage) {
    // In this style the child runs the test program afresh up to this statement instead of
    // carrying on from a bare fork. The memory limit is set in that child alone, so the other
    // tests keep their room.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(growUntilMemoryRunsOut(), testing::ExitedWithCode(1), "out of memory");
}
