// One Tallyvex session: the file name, the load, the listing, one command and the save, over a
// given input stream and output file, so that it runs inside other programs as well as from main.
#pragma once

#include "scores/scores.h"

#include <cstdio>
#include <istream>

// Runs a whole session as the program with these arguments would; returns its exit status. The
// session starts from an all-zero table and ends early, with status 1, when the input ends before
// a prompt got its answer.
int runTallyvex(int argc, char* argv[], std::istream& input, std::FILE* output);

// The table as Tallyvex lists it: the head line, one row for each of the ten entries, a blank line.
void listScores(const ScoreTable& table, std::FILE* output);
