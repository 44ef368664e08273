// Word wrapping of message-box texts: lines broken at spaces within the width, the text's own
// line breaks kept, and every word as it was.
#include "backends/sdl/wrap_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits at any run of whitespace, line breaks included, so a text and its wrapped form give the
// same list as long as no word was cut, joined, lost or moved: "aaa bbb c" gives three words with
// a space or a line break before the "c".
std::vector<std::string> words(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> all;
    for (std::string word; stream >> word;)
        all.push_back(word);
    return all;
}

struct WrapCase {
    const char* name;
    const char* text;
    std::size_t columns;
    const char* wrapped;
};

// At width 6, "aa  bb   cc" fills its first line with "aa  bb", exactly 6 characters, and the
// three spaces before "cc" give way to one line break.
const WrapCase wrapCases[] = {
    {"a short text stays", "Update checking cannot continue.", 40,
     "Update checking cannot continue."},
    {"a line of exactly the width stays", "aaa bbb", 7, "aaa bbb"},
    {"one character over breaks at the last space", "aaa bbb c", 7, "aaa bbb\nc"},
    {"a long line breaks as often as needed", "aa bb cc dd ee", 5, "aa bb\ncc dd\nee"},
    {"own line breaks stay and each line wraps alone", "aa bb cc\ndd ee", 5, "aa bb\ncc\ndd ee"},
    {"empty lines stay", "aa\n\nbb\n", 5, "aa\n\nbb\n"},
    {"a word longer than the width stands alone", "a bbbbbbbb c", 4, "a\nbbbbbbbb\nc"},
    {"a long word first on its line is not broken", "bbbbbbbb", 4, "bbbbbbbb"},
    {"spaces inside a line stay, spaces at a break go", "aa  bb   cc", 6, "aa  bb\ncc"},
    {"leading and trailing spaces stay", "  aa  ", 10, "  aa  "},
    {"a line of spaces stays", "   ", 2, "   "},
    {"an empty text stays empty", "", 10, ""},
};

TEST(WrapText, BreaksLinesAtSpacesWithinTheWidth) {
    for (const WrapCase& c : wrapCases) {
        SCOPED_TRACE(c.name);
        std::string wrapped = wrapText(c.text, c.columns);
        EXPECT_EQ(wrapped, c.wrapped);
        // Does not rely on the table's expected text, so a row that itself dropped a word would
        // fail here.
        EXPECT_EQ(words(wrapped), words(c.text));
    }
}

} // namespace
