// What every game test starts from: the game's program-wide records back at their start values,
// a fresh scripted operating system, and a private working folder for highscores.dat.
#pragma once

#include "game/crawler.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using Cell = std::pair<float, float>;

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    TempFolder workFolder;
    WorkingFolder inWorkFolder{workFolder.path()};
};

// One pass of the game's own loop, as runGame makes it: every waiting message goes through the
// window procedure, then, unless the window is minimised, one frame: picture and step, present,
// keys. False where the run would end: on the quit message (no frame then) or Quit chosen.
bool runFrame();
// The key's down and up messages, taken before the next frame.
void keyDown(int virtualKey);
void keyUp(int virtualKey);

// Gives a crawler the body on the given cells, first segment first, each with the given heading.
void setBody(Crawler& crawler, const std::vector<Cell>& cells, int32_t heading);
std::vector<Cell> bodyCells(const Crawler& crawler);
