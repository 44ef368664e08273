// Frames as PNG files: the reviewed reference images of the scene tests, and the actual picture
// and difference image a failed comparison leaves behind for a developer to look at.
#pragma once

#include "tests/presentation/offscreen_gl.h"

#include <string>

// Writes an 8-bit RGB PNG, top row first as any viewer shows it. False when it cannot be written.
bool writePng(const Frame& frame, const std::string& fileName);
// Reads a PNG of any colour type into a frame (bottom row first, like field coordinates). False,
// with the frame empty, when the file is missing or no PNG.
bool readPng(const std::string& fileName, Frame& frame);
