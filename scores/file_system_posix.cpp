// File-system services of the score file on Linux and other POSIX systems. Every open here is
// non-blocking, so that a pipe or device put in the table's place can never hold the program (a
// regular file ignores the flag), and the type of what was opened is checked on the descriptor, so
// nothing swapped in between a check and the open is taken for a file.
#include "scores/file_system.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int openFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Closes a descriptor when it goes out of scope, unless it was closed by hand.
struct Descriptor {
    explicit Descriptor(int opened) : fd(opened) {}
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // Closing can report the last write's error, so it counts.
    bool close() { return ::close(std::exchange(fd, -1)) == 0; }

    int fd;
};

// Writes all the bytes from the offset on, or, with a negative offset, from where the file stands
// (a device may have no offsets).
bool writeAll(int fd, const void* bytes, std::size_t size, off_t offset) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t written = offset < 0 ? write(fd, next, size) : pwrite(fd, next, size, offset);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
        if (offset >= 0) {
            offset += written;
        }
    }
    return true;
}

// Writes the bytes over the start of the open file and cuts it to their length. Room for them is
// taken first, so that a full disk refuses the save before a byte changes, and the old start is
// read first, so that a write that fails halfway can put it back: the file ends up holding either
// the old table or the new one.
bool rewriteInPlace(Descriptor& file, const struct stat& old, const void* bytes, std::size_t size) {
    int fd = file.fd;
    std::size_t oldSize = static_cast<std::size_t>(old.st_size);
#ifdef FALLOC_FL_KEEP_SIZE
    if (oldSize < size && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return false;
    }
#endif
    std::vector<char> oldStart(std::min(oldSize, size));
    if (pread(fd, oldStart.data(), oldStart.size(), 0) != static_cast<ssize_t>(oldStart.size())) {
        return false;
    }
    if (!writeAll(fd, bytes, size, 0) || fsync(fd) != 0) {
        writeAll(fd, oldStart.data(), oldStart.size(), 0);
        [[maybe_unused]] int ignored = ftruncate(fd, old.st_size);
        fsync(fd);
        return false;
    }
    if (oldSize > size && (ftruncate(fd, static_cast<off_t>(size)) != 0 || fsync(fd) != 0)) {
        return false;
    }
    return file.close();
}

// Gives the new file the owner, group and mode of the file it is to replace, and tells whether it
// now carries all three. Root can give it both owners; the owner of a file in one of its other
// groups can give it that group; anyone else's file, or a group the saver is not in, cannot be
// kept by a new file. The mode comes last because a change of owner clears its set-id bits.
bool carryOver(int fd, const struct stat& old) {
    struct stat made {};
    if (fstat(fd, &made) != 0) {
        return false;
    }
    uid_t owner = made.st_uid == old.st_uid ? static_cast<uid_t>(-1) : old.st_uid;
    gid_t group = made.st_gid == old.st_gid ? static_cast<gid_t>(-1) : old.st_gid;
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
        fchown(fd, owner, group) != 0) {
        return false;
    }
    if (fchmod(fd, old.st_mode & 07777) != 0 || fstat(fd, &made) != 0) {
        return false;
    }
    return made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
           (made.st_mode & 07777) == (old.st_mode & 07777);
}

// Creates a file beside the named one that nothing else uses, under a name that carries this
// process's id; -1 when the folder takes no new file.
int createBeside(const std::filesystem::path& name, mode_t mode, std::filesystem::path& newName) {
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        newName = saveFileName(name, currentProcessId(), attempt);
        int fd = open(newName.c_str(), O_RDWR | O_CREAT | O_EXCL | openFlags, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Makes the rename that put a new file in place reach the disk along with the file.
void syncFolder(const std::filesystem::path& name) {
    std::filesystem::path folder = name.has_parent_path() ? name.parent_path() : ".";
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | openFlags);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

enum class Replacement { done, failed, impossible };

// Writes the bytes into a complete new file beside the named one and gives it the name, so that a
// failed write leaves the old file as it was. With `old`, the new file must first take on the old
// one's owner, group and mode; when it cannot, or the folder takes no new file or refuses the
// rename (a sticky folder, another user's file), nothing has changed and the caller writes in
// place.
Replacement replaceFile(const std::filesystem::path& name, const struct stat* old,
                        const void* bytes, std::size_t size) {
    std::filesystem::path newName;
    Descriptor file(createBeside(name, old != nullptr ? 0600 : 0666, newName));
    if (file.fd < 0) {
        return Replacement::impossible;
    }
    Replacement outcome = Replacement::impossible;
    if (old == nullptr || carryOver(file.fd, *old)) {
        outcome = Replacement::failed;
        if (writeAll(file.fd, bytes, size, 0) && fsync(file.fd) == 0 && file.close()) {
            if (rename(newName.c_str(), name.c_str()) == 0) {
                syncFolder(name);
                return Replacement::done;
            }
            outcome = Replacement::impossible;
        }
    }
    unlink(newName.c_str());
    return outcome;
}

} // namespace

ReadOutcome readFileStart(const std::filesystem::path& name, void* bytes, std::size_t size,
                          std::size_t& count) {
    count = 0;
    Descriptor file(open(name.c_str(), O_RDONLY | openFlags));
    if (file.fd < 0) {
        return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::refused;
    }
    // Linux opens a folder for reading, but a folder holds no table; a pipe or socket only holds
    // what another program puts in.
    struct stat status {};
    if (fstat(file.fd, &status) != 0 || S_ISDIR(status.st_mode) || S_ISFIFO(status.st_mode) ||
        S_ISSOCK(status.st_mode)) {
        return ReadOutcome::refused;
    }
    // The outcome of the reads is not examined: a file that ends early, or a device with nothing
    // to give now, fills only what it gave.
    char* next = static_cast<char*>(bytes);
    while (count < size) {
        ssize_t got = read(file.fd, next + count, size - count);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        count += static_cast<std::size_t>(got);
    }
    return ReadOutcome::read;
}

bool writeWholeFile(const std::filesystem::path& name, const void* bytes, std::size_t size) {
    // Opened for reading too: a file this program may not read is one it may not overwrite.
    Descriptor file(open(name.c_str(), O_RDWR | openFlags));
    if (file.fd < 0) {
        return errno == ENOENT && replaceFile(name, nullptr, bytes, size) == Replacement::done;
    }
    struct stat old {};
    if (fstat(file.fd, &old) != 0) {
        return false;
    }
    // A device is written in place, and any error it gives counts.
    if (S_ISCHR(old.st_mode) || S_ISBLK(old.st_mode)) {
        return writeAll(file.fd, bytes, size, -1) && file.close();
    }
    if (!S_ISREG(old.st_mode)) {
        return false;
    }
    // A file with more than one name is written in place, so that every name sees the new table.
    if (old.st_nlink == 1) {
        Replacement replaced = replaceFile(name, &old, bytes, size);
        if (replaced != Replacement::impossible) {
            return replaced == Replacement::done;
        }
    }
    return rewriteInPlace(file, old, bytes, size);
}

unsigned long currentProcessId() {
    return static_cast<unsigned long>(getpid());
}

bool processIsRunning(unsigned long processId) {
    // No process id is that large, and a negative one would ask about a process group.
    if (processId > 0x3fffffff) {
        return false;
    }
    // Another user's process cannot be signalled, but it runs.
    return kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}
