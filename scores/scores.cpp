// Loading and saving the high-score table. The file is the table's 320-byte image. A save never
// destroys what the file held when it fails and never wipes a table that this program could not
// read; the file-system side (file_system.h) decides where a save may write and how.
#include "scores/scores.h"
#include "scores/file_system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Names whose last load found a file there but could not read it. The table in memory holds none
// of that file's entries, so writing it would wipe them: saves to such a name are refused until a
// load of it reads the file or finds it gone.
std::set<std::string> unreadFiles;

std::string unreadKey(const char* fileName) {
    std::error_code error;
    fs::path absolute = fs::absolute(fileName, error);
    return error ? std::string(fileName) : absolute.lexically_normal().string();
}

} // namespace

fs::path saveFileName(const fs::path& name, unsigned long processId, unsigned attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".save-%lu-%u", processId, attempt);
    fs::path saveName = name;
    saveName += suffix;
    return saveName;
}

unsigned long saveFileOwner(const fs::path& name, const fs::path& candidate) {
    std::string prefix = name.filename().string() + ".save-";
    std::string tail = candidate.filename().string();
    if (tail.compare(0, prefix.size(), prefix) != 0) {
        return 0;
    }
    tail.erase(0, prefix.size());
    std::size_t dash = tail.find('-');
    auto allDigits = [](const std::string& text) {
        return !text.empty() && text.size() <= 10 &&
               text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos || !allDigits(tail.substr(0, dash)) ||
        !allDigits(tail.substr(dash + 1))) {
        return 0;
    }
    return std::strtoul(tail.c_str(), nullptr, 10);
}

std::string entryName(const ScoreEntry& entry) {
    const void* end = std::memchr(entry.name, '\0', sizeof entry.name);
    std::size_t length = end != nullptr
                             ? static_cast<std::size_t>(static_cast<const char*>(end) - entry.name)
                             : sizeof entry.name - 1;
    return std::string(entry.name, length);
}

int loadScores(const char* fileName, ScoreTable& table) {
    // A short file fills the table only as far as it goes; the rest keeps what it held.
    unsigned char bytes[sizeof(ScoreTable)];
    std::size_t count = 0;
    ReadOutcome outcome = readFileStart(fileName, bytes, sizeof bytes, count);
    if (outcome == ReadOutcome::refused) {
        unreadFiles.insert(unreadKey(fileName));
    } else {
        unreadFiles.erase(unreadKey(fileName));
    }
    if (outcome != ReadOutcome::read) {
        return 1;
    }
    std::memcpy(&table, bytes, count);
    return 0;
}

int saveScores(const char* fileName, const ScoreTable& table) {
    if (unreadFiles.count(unreadKey(fileName)) != 0) {
        return 1;
    }
    return writeWholeFile(fileName, &table, sizeof table) ? 0 : 1;
}
