// Word wrapping for the Linux message boxes, which lay a text out on one line per line break it
// holds: Windows wraps a long message box text to the screen; here it is wrapped beforehand.
#pragma once

#include <cstddef>
#include <string>

// The text with each of its lines broken at spaces so that no line is longer than `columns`
// characters, if its words allow: a longer word stands alone on its line, unbroken. The text's
// own line breaks stay; a space where a line is broken is dropped and every other character is
// kept as it was.
std::string wrapText(const std::string& text, std::size_t columns);
