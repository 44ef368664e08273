// A Tallyvex session: lists the file's ten entries, carries out one command (remove an entry, or
// change its user name, score or lives), saves the table and ends. It reads its input the way C++
// streams read and prints with the C library's formats.
#include "editor/session.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The table being edited; all zero until the file is loaded over it.
ScoreTable table;

// The console of the session that runs.
std::istream* input = nullptr;
std::FILE* output = nullptr;

// What one read of a number found. When input ends before a prompt got its answer there is nothing
// left to act on, and nothing that was not typed may be stored: the session ends at once without
// saving.
enum class Read { number, other, ended };

// Reads one decimal number that fits a signed 32-bit integer, skipping white space and line ends in
// front of it. When something else was typed, the input is left failed.
Read readNumber(int32_t& value) {
    std::fflush(output);
    int32_t number = 0;
    if (*input >> number) {
        value = number;
        return Read::number;
    }
    if (input->eof() || input->bad()) {
        return Read::ended;
    }
    return Read::other;
}

// Reads one word: white space in front of it is skipped and it ends before the next white space,
// which stays unread. False when the input ended first.
bool readWord(std::string& word) {
    std::fflush(output);
    return static_cast<bool>(*input >> word);
}

// Forgets whatever else was typed on the current line, and any failed read before it.
void discardLine() {
    input->clear();
    input->ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

// Prints the prompt and reads a number, printing only the prompt again until one is typed. False
// when the input ended first.
bool askNumber(const char* prompt, int32_t& value) {
    for (;;) {
        std::fputs(prompt, output);
        Read read = readNumber(value);
        if (read == Read::ended) {
            return false;
        }
        discardLine();
        if (read == Read::number) {
            return true;
        }
    }
}

// Asks for an entry ID until one from 0 to 9 is typed; anything that is not a number is refused
// like an ID out of range. False when the input ended first.
bool askEntryId(int32_t& id) {
    for (;;) {
        std::fputs("Enter score ID: ", output);
        id = -1;
        if (readNumber(id) == Read::ended) {
            return false;
        }
        discardLine();
        if (id >= 0 && id < scoreTableSize) {
            return true;
        }
        std::fputs("Invalid ID.\n", output);
    }
}

// The entries below the removed one move up a place, so the table stays ranked, and the last place
// becomes an empty slot with every byte zero.
void removeScore(int32_t id) {
    for (int below = id + 1; below < scoreTableSize; ++below) {
        table.entries[below - 1] = table.entries[below];
    }
    table.entries[scoreTableSize - 1] = ScoreEntry{};
}

// The whole typed word is taken from the input, but only its first 10 characters are kept. They
// are copied with their terminator; the old bytes behind it stay.
bool changeUsername(ScoreEntry& entry) {
    std::fprintf(output, "Current username: %s\n", entryName(entry).c_str());
    std::fputs("Enter new username: ", output);
    std::string word;
    if (!readWord(word)) {
        return false;
    }
    std::string newName = word.substr(0, 10);
    std::memcpy(entry.name, newName.c_str(), newName.size() + 1);
    std::fprintf(output, "Username changed to '%s' successfully.\n\n", entryName(entry).c_str());
    return true;
}

// Shows a number of the entry, such as its score, and asks for the new one. `field` names it in
// the sentences, `title` at the start of one.
bool changeNumber(const char* field, const char* title, int32_t& value) {
    std::fprintf(output, "Current %s: %i\n", field, value);
    std::string prompt = std::string("Enter new ") + field + ": ";
    if (!askNumber(prompt.c_str(), value)) {
        return false;
    }
    std::fprintf(output, "%s changed to '%i' successfully.\n\n", title, value);
    return true;
}

bool changeScore(ScoreEntry& entry) {
    return changeNumber("score", "Score", entry.score);
}

bool changeLives(ScoreEntry& entry) {
    return changeNumber("lives", "Lives", entry.lives);
}

// The modify menu reads its choice once; the rest of that line stays for the next read, so a name
// typed behind the choice is taken as the new user name. False when the input ended first.
bool modifyScore() {
    int32_t id = 0;
    if (!askEntryId(id)) {
        return false;
    }
    ScoreEntry& entry = table.entries[id];
    std::fputs("What do you want to do?\n"
               "1 - Change the username\n"
               "2 - Change the score\n"
               "3 - Change the lives\n"
               "4 - Change everything\n"
               "> ",
               output);
    int32_t ch = 0;
    if (readNumber(ch) == Read::ended) {
        return false;
    }
    switch (ch) {
    case 1:
        return changeUsername(entry);
    case 2:
        return changeScore(entry);
    case 3:
        return changeLives(entry);
    case 4:
        return changeUsername(entry) && changeScore(entry) && changeLives(entry);
    default:
        std::fputs("Invalid choice.\nReturning to main.\n", output);
        return true;
    }
}

// Every command ends with the whole table written back, changed or not.
int saveAndEnd(const std::string& filename) {
    if (saveScores(filename.c_str(), table) != 0) {
        std::fprintf(output, "Could not write file: %s\n", filename.c_str());
        return 1;
    }
    return 0;
}

const char* const usageText =
    "Usage: tallyvex [FILE]\n"
    "       tallyvex --help | --version\n"
    "Lists the ten entries of a Brinx high-score file and removes one entry or changes\n"
    "one entry's user name, score or lives, then writes the whole table back.\n"
    "A single argument other than the options below is the file's name; with none, or\n"
    "more than one, it asks for the name (a file called --help is given as ./--help).\n"
    "\n"
    "  -h, --help  print this help and end\n"
    "  --version   print the version and end\n";

// Prints the help or the version; the exit status is 1 when it could not be written whole.
int printInformation(const char* text) {
    bool written = std::fputs(text, output) >= 0;
    return std::fflush(output) == 0 && written ? 0 : 1;
}

} // namespace

// Empty slots are listed like any other entry. Names shorter than 8 characters get a second tab so
// that the numbers line up under their heads.
void listScores(const ScoreTable& scores, std::FILE* out) {
    std::fputs("ID\tUsername\tScore\t\tPeak\t\tLives\n", out);
    for (int id = 0; id < scoreTableSize; ++id) {
        const ScoreEntry& entry = scores.entries[id];
        std::string name = entryName(entry);
        if (name.size() < 8) {
            std::fprintf(out, "%i\t%s\t\t%i\t\t%i\t\t%i\n", id, name.c_str(), entry.score,
                         entry.peak, entry.lives);
        } else {
            std::fprintf(out, "%i\t%s\t%i\t\t%i\t\t%i\n", id, name.c_str(), entry.score, entry.peak,
                         entry.lives);
        }
    }
    std::fputs("\n", out);
}

int runTallyvex(int argc, char* argv[], std::istream& in, std::FILE* out) {
    input = &in;
    output = out;
    table = ScoreTable{};
    // --help (-h) and --version alone print and end. Any other single argument is the file's
    // name, so a file called "--help" is edited as "./--help"; any other count asks for it.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return printInformation(usageText);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        return printInformation("tallyvex " TALLYVEX_VERSION "\n");
    }
    std::string filename;
    if (argc == 2) {
        filename = argv[1];
    } else {
        std::fputs("Enter the filename: ", output);
        if (!readWord(filename)) {
            return 1;
        }
    }
    if (loadScores(filename.c_str(), table) != 0) {
        std::fprintf(output, "Could not open file: %s\n", filename.c_str());
        // Holds the message on screen until the operator answers (a name typed at the prompt has
        // left its line end, which answers at once).
        std::fflush(output);
        input->get();
        return 1;
    }
    for (;;) {
        listScores(table, output);
        std::fputs("\nWhat do you want to do?\n"
                   "1 - Remove a score\n"
                   "2 - Modify a score\n"
                   "3 - Quit\n",
                   output);
        int32_t ch = 0;
        if (!askNumber("> ", ch)) {
            return 1;
        }
        switch (ch) {
        case 1: {
            int32_t id = 0;
            if (!askEntryId(id)) {
                return 1;
            }
            removeScore(id);
            return saveAndEnd(filename);
        }
        case 2:
            if (!modifyScore()) {
                return 1;
            }
            return saveAndEnd(filename);
        case 3:
            std::fputs("Quitting...\n", output);
            return 0;
        default:
            std::fputs("Invalid choice.\n", output);
            break;
        }
    }
}
