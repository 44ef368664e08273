// Fuzzes the high-score file: any bytes as highscores.dat are loaded, listed as Tallyvex lists
// them, given a new result as the game's Submit does and saved. A load fills the table as far as
// the file goes, and what a save wrote loads back as the same table.
#include "editor/session.h"
#include "fuzz_support.h"
#include "game/menu.h"
#include "scores/scores.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string fileName;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fileName = privateFolder() / "highscores.dat";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeFile(fileName, std::string(reinterpret_cast<const char*>(data), size));

    ScoreTable table;
    std::memset(&table, 0x5A, sizeof table);
    require(loadScores(fileName.c_str(), table) == 0);
    size_t loaded = size < sizeof table ? size : sizeof table;
    const auto* tableBytes = reinterpret_cast<const unsigned char*>(&table);
    require(std::memcmp(tableBytes, data, loaded) == 0);
    for (size_t i = loaded; i < sizeof table; ++i) {
        require(tableBytes[i] == 0x5A);
    }

    listScores(table, discardedOutput());

    // The new result's score is the file's last four bytes, so that it ties with an entry as
    // often as it beats one.
    int32_t score = 0;
    if (size >= sizeof score) {
        std::memcpy(&score, data + size - sizeof score, sizeof score);
    }
    char name[20] = "NEW RESULT";
    insertScore(table, name, score, score, 3);

    require(saveScores(fileName.c_str(), table) == 0);
    ScoreTable reloaded{};
    require(loadScores(fileName.c_str(), reloaded) == 0);
    require(std::memcmp(&reloaded, &table, sizeof table) == 0);
    require(readFile(fileName).size() == sizeof table);
    return 0;
}
