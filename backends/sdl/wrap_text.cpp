// Word wrapping for the Linux message boxes (see wrap_text.h).
#include "backends/sdl/wrap_text.h"

namespace {

// Appends one line of the text, with no line break in it, broken into lines of at most `columns`.
void wrapLine(const std::string& line, std::size_t columns, std::string& out) {
    std::size_t lineStart = out.size();
    std::size_t position = 0;
    while (position < line.size()) {
        std::size_t wordStart = line.find_first_not_of(' ', position);
        if (wordStart == std::string::npos) {
            out.append(line, position); // trailing spaces stay with the line
            return;
        }
        std::size_t wordEnd = line.find(' ', wordStart);
        if (wordEnd == std::string::npos)
            wordEnd = line.size();
        bool lineHasWords = out.find_first_not_of(' ', lineStart) != std::string::npos;
        if (lineHasWords && out.size() - lineStart + (wordEnd - position) > columns) {
            out += '\n';
            lineStart = out.size();
            position = wordStart; // the spaces at the break go
        }
        out.append(line, position, wordEnd - position);
        position = wordEnd;
    }
}

} // namespace

std::string wrapText(const std::string& text, std::size_t columns) {
    std::string out;
    std::size_t lineStart = 0;
    for (;;) {
        std::size_t lineEnd = text.find('\n', lineStart);
        wrapLine(text.substr(lineStart, lineEnd - lineStart), columns, out);
        if (lineEnd == std::string::npos)
            return out;
        out += '\n';
        lineStart = lineEnd + 1;
    }
}
