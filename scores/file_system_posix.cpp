// File-system services of the score file on Linux and other POSIX systems. Every open here is
// non-blocking, so that a pipe or device put in the table's place can never hold the program (a
// regular file ignores the flag), and the type of what was opened is checked on the descriptor, so
// nothing swapped in between a check and the open is taken for a file. A save works inside the
// folder it opened first, by descriptor, and never follows a link there that another user could
// have planted: a name swapped after the check cannot steer the write, the rename or the clean-up.
#include "scores/file_system.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int openFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Closes a descriptor when it goes out of scope, unless it was closed by hand.
struct Descriptor {
    explicit Descriptor(int opened = -1) : fd(opened) {}
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }

    // Closing can report the last write's error, so it counts.
    bool close() { return ::close(std::exchange(fd, -1)) == 0; }

    int fd;
};

// Where a save writes: the folder that holds the table, open, and the table's name in it.
struct Place {
    Descriptor folder;
    std::string name;
};

// Opens the folder that the path names its last part in, relative to `base` (a folder or
// AT_FDCWD); false when it cannot, or when the path ends in no file name.
bool openPlace(int base, const std::filesystem::path& path, Place& place) {
    std::filesystem::path name = path.filename();
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    place.folder = Descriptor(openat(base, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    place.name = name.string();
    return place.folder.fd >= 0;
}

// Root and the saver are the only users whose links a save follows: a link of any other user,
// even the owner of the folder it lies in, could aim the saver's write at the saver's own files.
bool trusted(uid_t user) {
    return user == 0 || user == geteuid();
}

// A link found in a folder is followed only when no other user could have put it there: it is the
// saver's own or root's, or it lies in a folder of the saver's or root's that nobody else may
// write. An access list that lets others write in the folder shows in its group bits, which are
// the list's mask.
bool mayFollow(const struct stat& link, const struct stat& folder) {
    return trusted(link.st_uid) ||
           (trusted(folder.st_uid) && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0);
}

// What has the table's name in the folder, looked at without following it. On Linux it is held
// open by itself (O_PATH), so that the link whose owner was checked is the link whose text is
// read, even when another user swaps the name in between.
struct Entry {
    Descriptor held;
    struct stat status {};
};

bool lookAt(const Place& place, Entry& entry) {
#ifdef O_PATH
    entry.held =
        Descriptor(openat(place.folder.fd, place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return entry.held.fd >= 0 && fstat(entry.held.fd, &entry.status) == 0;
#else
    return fstatat(place.folder.fd, place.name.c_str(), &entry.status, AT_SYMLINK_NOFOLLOW) == 0;
#endif
}

// The text of the link that was looked at.
bool readLink([[maybe_unused]] const Place& place, [[maybe_unused]] const Entry& entry,
              std::string& target) {
    std::vector<char> text(256);
    for (;;) {
#ifdef O_PATH
        ssize_t length = readlinkat(entry.held.fd, "", text.data(), text.size());
#else
        ssize_t length = readlinkat(place.folder.fd, place.name.c_str(), text.data(), text.size());
#endif
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) < text.size()) {
            target.assign(text.data(), static_cast<std::size_t>(length));
            return true;
        }
        text.resize(text.size() * 2);
    }
}

// Finds the folder and name that a save of the named table writes: links in the table's place are
// followed one by one, each only when `mayFollow` allows it (a link may point at a table not made
// yet). False when a link may not be followed, a folder cannot be opened, or links loop.
bool findTable(const std::filesystem::path& table, Place& place) {
    if (!openPlace(AT_FDCWD, table, place)) {
        return false;
    }
    // Linux itself gives up after 40 links.
    for (int hops = 0; hops < 40; ++hops) {
        Entry entry;
        if (!lookAt(place, entry)) {
            return errno == ENOENT;
        }
        if (!S_ISLNK(entry.status.st_mode)) {
            return true;
        }
        struct stat folder {};
        std::string target;
        if (fstat(place.folder.fd, &folder) != 0 || !mayFollow(entry.status, folder) ||
            !readLink(place, entry, target)) {
            return false;
        }
        Place next;
        int base = !target.empty() && target.front() == '/' ? AT_FDCWD : place.folder.fd;
        if (!openPlace(base, target, next)) {
            return false;
        }
        place = std::move(next);
    }
    return false;
}

// While it exists, a write past the file-size limit fails with EFBIG instead of ending the
// process, so that a write halfway through the table can still be undone.
class FileSizeSignalIgnored {
  public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        restore_ = sigaction(SIGXFSZ, &ignore, &previous_) == 0;
    }
    ~FileSizeSignalIgnored() {
        if (restore_) {
            sigaction(SIGXFSZ, &previous_, nullptr);
        }
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

  private:
    struct sigaction previous_ {};
    bool restore_ = false;
};

// The file's extended attributes, its access list among them, as names and values; false when
// they cannot be read whole. A file system without them has none.
bool extendedAttributes(int fd, std::vector<std::pair<std::string, std::string>>& attributes) {
    attributes.clear();
    ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) {
        return errno == ENOTSUP;
    }
    std::string names(static_cast<std::size_t>(size), '\0');
    size = flistxattr(fd, names.data(), names.size());
    if (size < 0) {
        return false;
    }
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t start = 0; start < names.size();) {
        std::string name = names.c_str() + start;
        start += name.size() + 1;
        ssize_t length = fgetxattr(fd, name.c_str(), nullptr, 0);
        std::string value(static_cast<std::size_t>(std::max<ssize_t>(length, 0)), '\0');
        if (length < 0 || fgetxattr(fd, name.c_str(), value.data(), value.size()) != length) {
            return false;
        }
        attributes.emplace_back(std::move(name), std::move(value));
    }
    std::sort(attributes.begin(), attributes.end());
    return true;
}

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
// now carries all three and exactly its extended attributes (access list included). Root can give
// it both owners; the owner of a file in one of its other groups can give it that group; anyone
// else's file, or a group the saver is not in, cannot be kept by a new file. The mode comes last
// because a change of owner clears its set-id bits. A new file that took an access list from the
// folder's default one differs from an old file without one, and is not used: its mode would
// widen what the list gives.
bool carryOver(int fd, int oldFd, const struct stat& old) {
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
    std::vector<std::pair<std::string, std::string>> oldAttributes, newAttributes;
    return made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
           (made.st_mode & 07777) == (old.st_mode & 07777) &&
           extendedAttributes(oldFd, oldAttributes) && extendedAttributes(fd, newAttributes) &&
           oldAttributes == newAttributes;
}

// Creates a file beside the table in its folder that nothing else uses, under a name that carries
// this process's id; -1 when the folder takes no new file.
int createBeside(const Place& place, mode_t mode, std::string& newName) {
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        newName = saveFileName(place.name, currentProcessId(), attempt).string();
        int fd = openat(place.folder.fd, newName.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | openFlags, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

enum class Replacement { done, failed, impossible };

// Writes the bytes into a complete new file beside the table and gives it the table's name, so
// that a failed write leaves the old file as it was. With an old file (`oldFd` not negative), the
// new file must first take on everything the old one carries; when it cannot, or the folder takes
// no new file or refuses the rename (a sticky folder, another user's file), nothing has changed
// and the caller writes in place.
Replacement replaceFile(const Place& place, int oldFd, const struct stat& old, const void* bytes,
                        std::size_t size) {
    std::string newName;
    Descriptor file(createBeside(place, oldFd >= 0 ? 0600 : 0666, newName));
    if (file.fd < 0) {
        return Replacement::impossible;
    }
    Replacement outcome = Replacement::impossible;
    if (oldFd < 0 || carryOver(file.fd, oldFd, old)) {
        outcome = Replacement::failed;
        if (writeAll(file.fd, bytes, size, 0) && fsync(file.fd) == 0 && file.close()) {
            if (renameat(place.folder.fd, newName.c_str(), place.folder.fd, place.name.c_str()) ==
                0) {
                // The rename reaches the disk along with the file.
                fsync(place.folder.fd);
                return Replacement::done;
            }
            outcome = Replacement::impossible;
        }
    }
    unlinkat(place.folder.fd, newName.c_str(), 0);
    return outcome;
}

// Removes what saves of the table left in its folder when their process ended before they did.
// Since the program saves from one thread, a leftover that carries this process's own id is one of
// an earlier process that had the same id. Only regular files are removed, never what a link
// points at.
void clearLeftovers(const Place& place) {
    DIR* folder = fdopendir(openat(place.folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder == nullptr) {
        return;
    }
    while (const dirent* item = readdir(folder)) {
        unsigned long owner = saveFileOwner(place.name, item->d_name);
        struct stat status {};
        if (owner == 0 ||
            fstatat(place.folder.fd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode)) {
            continue;
        }
        if (owner == currentProcessId() || !processIsRunning(owner)) {
            unlinkat(place.folder.fd, item->d_name, 0);
        }
    }
    closedir(folder);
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
    Place place;
    if (!findTable(name, place)) {
        return false;
    }
    clearLeftovers(place);
    FileSizeSignalIgnored signalIgnored;
    // Opened for reading too: a file this program may not read is one it may not overwrite. A link
    // that took the table's place since it was looked at is not followed, and the save fails.
    Descriptor file(openat(place.folder.fd, place.name.c_str(), O_RDWR | O_NOFOLLOW | openFlags));
    struct stat old {};
    if (file.fd < 0) {
        return errno == ENOENT && replaceFile(place, -1, old, bytes, size) == Replacement::done;
    }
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
        Replacement replaced = replaceFile(place, file.fd, old, bytes, size);
        if (replaced != Replacement::impossible) {
            return replaced == Replacement::done;
        }
    }
    return rewriteInPlace(file, old, bytes, size);
}

bool canWriteWholeFile(const std::filesystem::path& name) {
    Place place;
    if (!findTable(name, place)) {
        return false;
    }
    Descriptor file(openat(place.folder.fd, place.name.c_str(), O_RDWR | O_NOFOLLOW | openFlags));
    struct stat status {};
    if (file.fd >= 0) {
        return fstat(file.fd, &status) == 0 &&
               (S_ISREG(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode));
    }
    std::string newName;
    Descriptor made(errno == ENOENT ? createBeside(place, 0600, newName) : -1);
    return made.fd >= 0 && unlinkat(place.folder.fd, newName.c_str(), 0) == 0;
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
