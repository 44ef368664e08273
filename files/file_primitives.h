// The few calls each operating system supplies for reading and saving files in shared places:
// open the folder a path starts from, look at a name in a folder without following it, tell what
// an open object is, read and write it, make a file beside it, give it another's name, list and
// clear a folder, tell whether the process that left a save behind still runs, and hold the
// signals that would end the program halfway through a write.
// file_system.cpp makes every decision over them (which link to follow, where to write, when to
// replace and when to write in place, when to put old bytes back), once for every system;
// file_system_posix.cpp and the file_*_windows.cpp sources (file_windows.h) implement them.
//
// The contract each system keeps, on which the flow relies:
// - No call follows a link, and none waits on a pipe or device.
// - The flow closes every object it holds of a file, the walk's look at it included, before it
//   removes the file's name or gives its name to another file: a call is never asked to remove or
//   rename over a file the program holds open (Windows refuses to replace one that is open).
// - A read or a write is one call of the system and may move fewer bytes than it was given; the
//   flow goes on until the whole count moved, in one loop for every system. No call returns for a
//   signal that interrupted it before it did anything: it is made again.
// - A replace is one step: afterwards the new file has the name, or nothing changed and the old
//   file still has it. When it reports the name given, the system was asked to put the folder's
//   new name on the disk and reported no error, or keeps no such flush for folders; see
//   `replaceName`.
// - No call keeps a rollback, a backup or a policy of its own: what to try next, and what to put
//   back, is the flow's to decide, once.
// Each call's comment says what more the flow relies on.
#pragma once

#include "files/file_system.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Closes an open system object: a descriptor on POSIX, a handle on Windows. True when the close
// reported no error (it can report the last write's).
bool closeSystemObject(std::intptr_t value);

// An open file, folder or link, closed when it goes out of scope unless it was closed by hand.
class SystemObject {
  public:
    static constexpr std::intptr_t none = -1;

    SystemObject() = default;
    explicit SystemObject(std::intptr_t value) : value_(value) {}
    ~SystemObject() {
        if (isOpen()) {
            closeSystemObject(value_);
        }
    }
    SystemObject(SystemObject&& other) noexcept : value_(std::exchange(other.value_, none)) {}
    SystemObject& operator=(SystemObject&& other) noexcept {
        std::swap(value_, other.value_);
        return *this;
    }
    SystemObject(const SystemObject&) = delete;
    SystemObject& operator=(const SystemObject&) = delete;

    bool isOpen() const { return value_ != none; }
    std::intptr_t value() const { return value_; }
    // Closing can report the last write's error, so it counts.
    bool close() { return closeSystemObject(std::exchange(value_, none)); }

  private:
    std::intptr_t value_ = none;
};

enum class ObjectKind {
    file,   // a regular file: read, replaced or written in place
    folder, // walked through; never read or written as a table
    link,   // a symbolic link or another name for a place elsewhere (a junction)
    device, // read and written as a stream, in place, never replaced
    other,  // a pipe, socket, console, ...: refused
};

// What an open object is. The flow compares identities to tell that a name still leads to the
// object it looked at, and decides on links, and on the folders on the way to them, by
// `trustedOwner`, `othersMayWrite` and `sticky`.
// Where a system cannot tell, each flag is reported the way that follows fewer links.
struct ObjectInfo {
    ObjectKind kind = ObjectKind::other;
    FileIdentity identity;
    std::uint64_t size = 0; // a file's length in bytes
    unsigned names = 1;     // the object's number of names (hard links)
    // Owned by the user running the program or by the system (root; Local System or the
    // Administrators group): no other user could have made it. POSIX: never when the owner is
    // the overflow id, which stands for every user the system cannot map (a user namespace
    // without an id map shows the user and everyone else that way).
    bool trustedOwner = false;
    // A folder in which a user other than its owner may add, remove or rename names. POSIX: a
    // group or other write permission (an access list shows in the group bits, its mask).
    // Windows: an entry of the access list that lets anyone but the user and the system add
    // files or folders, delete children, delete, write or change the folder's list or owner.
    bool othersMayWrite = true;
    // A folder in which the names that others may add can only be removed or renamed by their
    // own owners, the folder's owner and the system. POSIX: the sticky bit. Windows: never, as
    // whether another user may rename an entry there depends on that entry's own access list.
    bool sticky = false;
    // Owned by the user running the program itself (POSIX: never the overflow id, as above).
    bool ownedByUser = false;
};

enum class OpenOutcome {
    opened,
    missing, // nothing has that name (or a folder on the way is gone)
    exists,  // an exclusive create found the name taken
    link,    // a link has the name and was not followed
    refused, // anything else: no permission, the wrong kind of object, a system error
};

// Opens the folder a path starts from, for looking up names in it: the current folder for an
// empty `root`, otherwise the root the path names ("/", "C:\", "\\server\share\"). The flow
// trusts the way to that folder as the system finds it.
OpenOutcome openStartFolder(const std::filesystem::path& root, SystemObject& folder);

// Opens what has the name in the folder, never following a link: a link is held itself, so the
// link whose owner was checked is the link whose text is read. ".." gives the folder's parent.
// The object serves `describe` and `readLinkText`, and, when it is a folder, every call here that
// takes a folder. Returns opened, missing or refused.
OpenOutcome lookAt(const SystemObject& folder, const std::string& name, SystemObject& entry);

// Tells what the open object is; false when the system cannot say.
bool describe(const SystemObject& object, ObjectInfo& info);

// Whether the system keeps other users from giving a file or link of the user's a further name
// (a hard link) where they choose: where it does not, the user's own link in a sticky folder may
// have been named there by someone else. POSIX: `fs.protected_hardlinks` is on. Windows: no
// folder counts as sticky there, so the flow never needs it; reported as not kept.
bool secondNamesGuarded();

// The text of a link held by lookAt: a path, relative to the link's folder or from a root.
bool readLinkText(const SystemObject& link, std::filesystem::path& text);

enum class Access { read, write, readWrite };

// Opens the file with the name in the folder for reading, writing, or both, without
// following a link (`link` when one has the name) and without waiting: a pipe or device opens at
// once or not at all. The flow checks with `describe` that it is the object it looked at.
OpenOutcome openFile(const SystemObject& folder, const std::string& name, Access access,
                     SystemObject& file);

// One read of the system: at most `size` bytes at the offset, or from where the object stands
// when `offset` is negative (a device may have no offsets). The count read, which may be less than
// `size` anywhere; 0 at the end; -1 on an error (a device with nothing to give now among them).
std::int64_t readSome(const SystemObject& file, std::int64_t offset, void* bytes, std::size_t size);

// One write of the system: at most `size` bytes at the offset, or where the object stands when
// `offset` is negative. The count written, which may be less than `size`; -1 on an error (a full
// disk, a file-size limit, an error of the device).
std::int64_t writeSome(const SystemObject& file, std::int64_t offset, const void* bytes,
                       std::size_t size);

// Puts what was written to the file on the disk; false when the system reports that it could not.
bool flush(const SystemObject& file);

// Sets the file's length, cutting it or extending it with zeros.
bool setLength(const SystemObject& file, std::uint64_t length);

// Takes room on the disk for the file's first `size` bytes without changing its length, so that a
// full disk refuses a write in place before a byte changes. True where the system cannot take
// room ahead; false only when the disk is full or the call failed.
bool reserve(const SystemObject& file, std::uint64_t size);

// Creates a new file with the name in the folder, exclusively (`exists` when the name is taken,
// whatever has it, a dangling link included), open for reading and writing. A file that is to
// replace another (`replacing`) is made private to the saver until `carryOver` gives it the old
// one's permissions; one that is not is made with the usual permissions for new files there.
OpenOutcome createFile(const SystemObject& folder, const std::string& name, bool replacing,
                       SystemObject& file);

// Gives the new file everything the old one carries that a replacement must keep: owner, group,
// mode, access list, other attributes and streams. True only when the new file now carries
// exactly that; false when it cannot (another user's file, say), and then the flow writes the old
// file in place instead.
bool carryOver(const SystemObject& made, const SystemObject& old);

enum class Renamed {
    // The new file has the name, and the folder's new name is on the disk as far as the system
    // tells: it was flushed without an error, or the system puts it there along with the rename
    // (Windows, with MOVEFILE_WRITE_THROUGH), or the file system keeps no flush for folders.
    onDisk,
    // The new file has the name, but the system reported that the folder could not be put on the
    // disk: until it is, a crash may bring back the old file's name (whole, never torn).
    notOnDisk,
    // Nothing changed: the old file still has the name and the new one its own. So too when the
    // folder cannot be opened to be flushed (POSIX: a folder the saver may not read), which is
    // found before anything changes.
    unchanged,
};

// Gives the file named `from` in the folder the name `to`, in one step, replacing the file that
// has it, if any; neither is open.
Renamed replaceName(const SystemObject& folder, const std::string& from, const std::string& to);

// Removes the name of a file (never a folder) from the folder; a link's name removes the link.
// The file is not open.
bool removeName(const SystemObject& folder, const std::string& name);

// The names in the folder, "." and ".." left out; false when it cannot be listed.
bool listFolder(const SystemObject& folder, std::vector<std::string>& names);

// The id of this process, and whether a process with the given id still runs.
unsigned long currentProcessId();
bool processIsRunning(unsigned long processId);

// While one exists, a write past the process's file-size limit fails with an error instead of
// ending the program, so that a write halfway through a file can still be undone.
class FileSizeLimitHeld {
  public:
    FileSizeLimitHeld();
    ~FileSizeLimitHeld();
    FileSizeLimitHeld(const FileSizeLimitHeld&) = delete;
    FileSizeLimitHeld& operator=(const FileSizeLimitHeld&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// While one exists, the signals that end the program wait until the last one is gone, so that a
// write is never ended halfway: on POSIX SIGTERM, SIGINT and SIGHUP, held on the calling thread
// (the program passes one that another thread takes on to the thread that writes); on Windows
// Ctrl+C, Ctrl+Break and the console's closing.
class EndSignalsHeld {
  public:
    EndSignalsHeld();
    ~EndSignalsHeld();
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};
