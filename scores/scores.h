// The high-score record, the table of ten and the file that holds one table. Both Brinx and
// Tallyvex link this; the file is the only thing the two programs share.
#pragma once

#include <cstdint>
#include <string>

// One result, 32 bytes, laid out in memory exactly as in the file (little-endian two's
// complement). Only the bytes up to the name's first zero carry meaning; the bytes behind it are
// kept and written back as they stand. An empty name marks an empty slot.
struct ScoreEntry {
    char name[20];
    int32_t score;
    int32_t peak;
    int32_t lives;
};
static_assert(sizeof(ScoreEntry) == 32, "a score record is 32 bytes in memory and on disk");

constexpr int scoreTableSize = 10;

// Ten records, entry 0 the top; 320 bytes, the whole file.
struct ScoreTable {
    ScoreEntry entries[scoreTableSize];
};
static_assert(sizeof(ScoreTable) == 320, "a score table is 320 bytes");

// The name as every reader shows it: the text up to its terminator. A damaged field with no
// terminator in its 20 bytes shows its first 19 characters and is never read past its end.
std::string entryName(const ScoreEntry& entry);

// Reads the first 320 bytes of the named file over the table; a short file fills it as far as it
// goes. Returns 1, with the table untouched, when the file cannot be opened for reading: when it is
// missing, a folder, a pipe or socket, or not readable. Never waits on a pipe or device.
int loadScores(const char* fileName, ScoreTable& table);

// Writes the ten records to the named file. Returns 0 when they all reached the file and 1
// otherwise; a failed save never destroys what the file held before. A file that exists but whose
// last load in this run could not read it is never written (its entries are not in the table). A
// regular file is replaced whole by a complete new one when that can keep the old one's owner,
// group, mode, access list and extended attributes, and is otherwise written over in place;
// through a symbolic link that no other user could have planted (the saver's or root's own, or in
// a folder of theirs that nobody else may write) its target is written, and through any other link
// nothing; a device is written in place; a pipe or socket is refused without waiting.
int saveScores(const char* fileName, const ScoreTable& table);
