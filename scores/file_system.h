// The file-system side of the score file: reading the start of a file without ever waiting on it,
// writing a whole table over a file so that it keeps what it had (owner, group, mode, access list
// and other attributes, its other names) and never where another user's link points, and telling a
// save in progress from one that a killed process left behind. One source file per operating
// system implements the first three; scores.cpp names the save files.
#pragma once

#include <cstddef>
#include <filesystem>

// What reading the start of a file found.
enum class ReadOutcome {
    read,    // the file was opened and read as far as it goes
    missing, // nothing has that name
    refused, // something has that name but could not be read: no permission, a folder, a pipe, ...
};

// Reads at most `size` bytes from the start of the named file and tells how many in `count`. Pipes
// and sockets are refused, and nothing here ever waits for another program to open the other end.
ReadOutcome readFileStart(const std::filesystem::path& name, void* bytes, std::size_t size,
                          std::size_t& count);

// Makes the named file hold exactly these bytes; false when it could not, and then the file holds
// what it held before. A link in the file's place is followed only when no other user could have
// planted it (the saver's own or the system's, or in a folder of theirs nobody else may write);
// otherwise the save fails. A new file is made beside the old one and takes its name when it can
// carry everything the old one had; otherwise the bytes are written over the old file in place.
// First removes what saves of the same file left when their process was killed. Never waits on a
// pipe, and refuses it.
bool writeWholeFile(const std::filesystem::path& name, const void* bytes, std::size_t size);

// Whether writeWholeFile could write the named file now, found without changing it: the same rule
// decides where it would write, and there the file must open for reading and writing, or, when
// it is missing, the folder must take a new file (one is made beside and removed again).
bool canWriteWholeFile(const std::filesystem::path& name);

// The id of this process, and whether a process with the given id still runs.
unsigned long currentProcessId();
bool processIsRunning(unsigned long processId);

// A save builds its new file under the old file's name with ".save-<process id>-<n>" added, so
// that a later save can tell the leftovers of a process that died from a save still in progress.
std::filesystem::path saveFileName(const std::filesystem::path& name, unsigned long processId,
                                   unsigned attempt);
// The process id in a name that saveFileName made for the named file; 0 for any other name.
unsigned long saveFileOwner(const std::filesystem::path& name,
                            const std::filesystem::path& candidate);
