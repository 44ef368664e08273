// Tallyvex, the console editor of Brinx's high-score file: lists the file's ten entries, carries
// out one command (remove an entry, or change its user name, score or lives), saves the table and
// ends. It talks only through standard output and standard input, read the way C++ streams read.
#include "scores/scores.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>

namespace {

// The table being edited; all zero until the file is loaded over it.
ScoreTable table;

// When input ends before a prompt got its answer there is nothing left to act on, and nothing that
// was not typed may be stored: the program ends at once without saving.
[[noreturn]] void endOfInput() {
    std::exit(1);
}

// Reads one decimal number that fits a signed 32-bit integer, skipping white space and line ends in
// front of it. False, with the input left failed, when something else was typed.
bool readNumber(int32_t& value) {
    std::fflush(stdout);
    int32_t number = 0;
    if (std::cin >> number) {
        value = number;
        return true;
    }
    if (std::cin.eof() || std::cin.bad()) {
        endOfInput();
    }
    return false;
}

// Reads one word: white space in front of it is skipped and it ends before the next white space,
// which stays unread.
std::string readWord() {
    std::fflush(stdout);
    std::string word;
    if (!(std::cin >> word)) {
        endOfInput();
    }
    return word;
}

// Forgets whatever else was typed on the current line, and any failed read before it.
void discardLine() {
    std::cin.clear();
    std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

// Prints the prompt and reads a number, printing only the prompt again until one is typed.
int32_t askNumber(const char* prompt) {
    for (;;) {
        std::fputs(prompt, stdout);
        int32_t value = 0;
        bool isNumber = readNumber(value);
        discardLine();
        if (isNumber) {
            return value;
        }
    }
}

// Asks for an entry ID until one from 0 to 9 is typed; anything that is not a number is refused
// like an ID out of range.
int32_t askEntryId() {
    for (;;) {
        std::fputs("Enter score ID: ", stdout);
        int32_t id = -1;
        readNumber(id);
        discardLine();
        if (id >= 0 && id < scoreTableSize) {
            return id;
        }
        std::fputs("Invalid ID.\n", stdout);
    }
}

// Empty slots are listed like any other entry. Names shorter than 8 characters get a second tab so
// that the numbers line up under their heads.
void listScores() {
    std::fputs("ID\tUsername\tScore\t\tPeak\t\tLives\n", stdout);
    for (int id = 0; id < scoreTableSize; ++id) {
        const ScoreEntry& entry = table.entries[id];
        std::string name = entryName(entry);
        if (name.size() < 8) {
            std::printf("%i\t%s\t\t%i\t\t%i\t\t%i\n", id, name.c_str(), entry.score, entry.peak,
                        entry.lives);
        } else {
            std::printf("%i\t%s\t%i\t\t%i\t\t%i\n", id, name.c_str(), entry.score, entry.peak,
                        entry.lives);
        }
    }
    std::fputs("\n", stdout);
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
void changeUsername(ScoreEntry& entry) {
    std::printf("Current username: %s\n", entryName(entry).c_str());
    std::fputs("Enter new username: ", stdout);
    std::string newName = readWord().substr(0, 10);
    std::memcpy(entry.name, newName.c_str(), newName.size() + 1);
    std::printf("Username changed to '%s' successfully.\n\n", entryName(entry).c_str());
}

void changeScore(ScoreEntry& entry) {
    std::printf("Current score: %i\n", entry.score);
    entry.score = askNumber("Enter new score: ");
    std::printf("Score changed to '%i' successfully.\n\n", entry.score);
}

void changeLives(ScoreEntry& entry) {
    std::printf("Current lives: %i\n", entry.lives);
    entry.lives = askNumber("Enter new lives: ");
    std::printf("Lives changed to '%i' successfully.\n\n", entry.lives);
}

// The modify menu reads its choice once; the rest of that line stays for the next read, so a name
// typed behind the choice is taken as the new user name.
void modifyScore() {
    ScoreEntry& entry = table.entries[askEntryId()];
    std::fputs("What do you want to do?\n"
               "1 - Change the username\n"
               "2 - Change the score\n"
               "3 - Change the lives\n"
               "4 - Change everything\n"
               "> ",
               stdout);
    int32_t ch = 0;
    readNumber(ch);
    switch (ch) {
    case 1:
        changeUsername(entry);
        break;
    case 2:
        changeScore(entry);
        break;
    case 3:
        changeLives(entry);
        break;
    case 4:
        changeUsername(entry);
        changeScore(entry);
        changeLives(entry);
        break;
    default:
        std::fputs("Invalid choice.\nReturning to main.\n", stdout);
        break;
    }
}

// Every command ends with the whole table written back, changed or not.
int saveAndEnd(const std::string& filename) {
    if (saveScores(filename.c_str(), table) != 0) {
        std::printf("Could not write file: %s\n", filename.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    std::string filename;
    if (argc == 2) {
        filename = argv[1];
    } else {
        std::fputs("Enter the filename: ", stdout);
        filename = readWord();
    }
    if (loadScores(filename.c_str(), table) != 0) {
        std::printf("Could not open file: %s\n", filename.c_str());
        // Holds the message on screen until the operator answers (a name typed at the prompt has
        // left its line end, which answers at once).
        std::fflush(stdout);
        std::cin.get();
        return 1;
    }
    for (;;) {
        listScores();
        std::fputs("\nWhat do you want to do?\n"
                   "1 - Remove a score\n"
                   "2 - Modify a score\n"
                   "3 - Quit\n",
                   stdout);
        switch (askNumber("> ")) {
        case 1:
            removeScore(askEntryId());
            return saveAndEnd(filename);
        case 2:
            modifyScore();
            return saveAndEnd(filename);
        case 3:
            std::fputs("Quitting...\n", stdout);
            return 0;
        default:
            std::fputs("Invalid choice.\n", stdout);
            break;
        }
    }
}
