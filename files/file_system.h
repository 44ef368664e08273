// The file rule for the files the programs keep in shared places (the score file, the settings
// files): reading the start of a file without ever waiting on it, writing a whole file so that it
// keeps what it had (owner, group, mode, access list and other attributes, its other names), and
// telling a save in progress from one that a killed process left behind. Both follow one rule for
// links, met anywhere on a name's way: a link is followed only when no other user could have put
// it, or any folder that leads to it, at its name. file_system.cpp makes every decision, once for
// every system, over the primitives of file_primitives.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

// The identity of a file, folder or link: the same object under every name and spelling, and
// whatever happens to it (a change of mode, a rename within its file system, a copy-up from an
// overlay's lower layer); where the system can tell, never an object made later that was handed
// the same number. A file system hands out a freed number again at once (ext4 does), so the
// number alone would take a file made after a look for the one looked at; `generation` tells
// them apart where it can, and is 0 where it cannot, so that such a file is taken for the old one:
// - POSIX: the object's birth time in nanoseconds (statx), on the file systems that keep it for
//   the object's whole life (ext4, XFS, Btrfs, F2FS, tmpfs); 0 elsewhere, overlayfs among them;
// - Windows: the upper half of the 128-bit file id (0 on NTFS, whose 64-bit id in `object`
//   already carries a sequence number that changes when a number is used again).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t object = 0;
    std::uint64_t generation = 0;
};
inline bool operator==(const FileIdentity& left, const FileIdentity& right) {
    return left.device == right.device && left.object == right.object &&
           left.generation == right.generation;
}
inline bool operator!=(const FileIdentity& left, const FileIdentity& right) {
    return !(left == right);
}
inline bool operator<(const FileIdentity& left, const FileIdentity& right) {
    if (left.device != right.device) {
        return left.device < right.device;
    }
    return left.object != right.object ? left.object < right.object
                                       : left.generation < right.generation;
}

// Where a name led: the folder that holds its last part once every link was followed, and what
// had that name there (a file, or whatever stopped the read: a link that may not be followed, a
// pipe, a file without read permission). Either may be unknown.
struct FilePlace {
    bool folderFound = false;
    FileIdentity folder;
    bool entryFound = false;
    FileIdentity entry;
    bool entryIsFolder = false; // what was found is a folder
    bool entryIsLink = false;   // what was found is a link the walk did not follow
};

// What reading the start of a file found.
enum class ReadOutcome {
    read,    // the file was opened and read as far as it goes
    missing, // nothing has that name
    refused, // something has that name but could not be read: no permission, a folder, a pipe,
             // a link that another user could have planted, ...
};

// Reads at most `size` bytes from the start of the named file and tells how many in `count`. A
// link on the way is followed only when no other user could have put it, or any folder that leads
// to it, at its name: it lies in a folder of the reader's or the system's that nobody else may
// write, or it is the reader's or the system's own link in a sticky folder of theirs, and each
// folder the walk passed to reach it lies in such a folder, or is the reader's or the system's own
// in a sticky folder of theirs; otherwise the file is refused.
// Files and devices are read; pipes and sockets are refused, and nothing here ever waits for
// another program to open the other end. When `place` is given it tells where the name led.
ReadOutcome readFileStart(const std::filesystem::path& name, void* bytes, std::size_t size,
                          std::size_t& count, FilePlace* place = nullptr);

// Tells, before a save changes anything, whether it may write where its name now leads.
using WriteCheck = std::function<bool(const FilePlace& place)>;

// What a write does with a file of the user's own that the user may write but not read. A table
// is not written (a file nobody could read holds entries the program never saw, and a file that
// became unreadable since the load is another file than the one loaded); a settings file that
// only ever holds the user's answer is written over in place, with nothing to put back.
enum class Unreadable { refuse, overwrite };

// Makes the named file hold exactly these bytes; false when it could not, and then the file holds
// what it held before, unless the system reported, after the new file took the name, that the
// folder's new name could not be put on the disk: then it holds the new bytes, and a crash may
// still bring back the old ones. Links on the way follow the same rule as for reading, and a name
// that leads through a link that fails it is not written; nor is it when `mayWrite` says no. A new
// file is made beside the old one and takes its name when it can carry everything the old one
// had; otherwise the bytes are written over the old file in place. First removes what saves of
// the same file left when their process was killed. Never waits on a pipe, and refuses it. The
// signals that end the program wait until the write is over.
bool writeWholeFile(const std::filesystem::path& name, const void* bytes, std::size_t size,
                    const WriteCheck& mayWrite = {}, Unreadable unreadable = Unreadable::refuse);

// Whether writeWholeFile could write the named file now, found without changing it: the same rule
// decides where it would write, and there the file must open for reading and writing (or for
// writing alone, when `unreadable` lets it), or, when it is missing, the folder must take a new
// file (one is made beside and removed again). The signals that end the program wait meanwhile.
bool canWriteWholeFile(const std::filesystem::path& name,
                       Unreadable unreadable = Unreadable::refuse);

// A save builds its new file under the old file's name with ".save-<process id>-<n>" added, so
// that a later save can tell the leftovers of a process that died from a save still in progress.
std::filesystem::path saveFileName(const std::filesystem::path& name, unsigned long processId,
                                   unsigned attempt);
