// Loading and saving the high-score table. The file is the table's 320-byte image. A save never
// destroys what the file held when it fails, never wipes a table that this program could not
// read, and writes only into the folder its name's last load read from; the file-system side
// (file_system.h) decides where a name leads and how a save writes.
#include "scores/scores.h"
#include "files/file_system.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Files that a load found but could not read, by identity, so that every name and spelling of
// one is covered. The table in memory holds none of such a file's entries, so writing it would
// wipe them: saves to it are refused until a load reads it. The identity holds when the file was
// made as well as its number, so a file made since, which the system may hand the same number,
// is not held to the mark of the one it replaced.
std::set<FileIdentity> unreadFiles;

// The folder each name's last load found its file in (or found it missing from), by the name as
// absolute text: the save of that name writes there or nowhere, so that a folder on the way
// swapped since the load redirects nothing.
std::map<std::string, FileIdentity> loadFolders;

std::string nameKey(const char* fileName) {
    std::error_code error;
    fs::path absolute = fs::absolute(fileName, error);
    return error ? std::string(fileName) : absolute.lexically_normal().string();
}

} // namespace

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
    FilePlace place;
    ReadOutcome outcome = readFileStart(fileName, bytes, sizeof bytes, count, &place);
    if (place.entryFound && outcome == ReadOutcome::refused) {
        unreadFiles.insert(place.entry);
    } else if (place.entryFound) {
        unreadFiles.erase(place.entry);
    }
    if (place.folderFound) {
        loadFolders[nameKey(fileName)] = place.folder;
    } else {
        loadFolders.erase(nameKey(fileName));
    }
    if (outcome != ReadOutcome::read) {
        return 1;
    }
    std::memcpy(&table, bytes, count);
    return 0;
}

int saveScores(const char* fileName, const ScoreTable& table) {
    auto loaded = loadFolders.find(nameKey(fileName));
    auto mayWrite = [&](const FilePlace& place) {
        bool sameFolder =
            loaded == loadFolders.end() || (place.folderFound && place.folder == loaded->second);
        return sameFolder && !(place.entryFound && unreadFiles.count(place.entry) != 0);
    };
    return writeWholeFile(fileName, &table, sizeof table, mayWrite) ? 0 : 1;
}
