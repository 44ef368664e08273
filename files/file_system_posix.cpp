// The file primitives on Linux and other POSIX systems, by descriptor: every name is opened
// relative to a folder the flow holds open, links and folders on the way are held with O_PATH
// and O_NOFOLLOW, and every open is non-blocking, so that a pipe or device put in a file's place
// can never hold the program (a regular file ignores the flag).
#include "files/file_primitives.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int openFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int fdOf(const SystemObject& object) {
    return static_cast<int>(object.value());
}

OpenOutcome outcomeOf(int fd, SystemObject& object) {
    object = SystemObject(fd);
    if (fd >= 0) {
        return OpenOutcome::opened;
    }
    switch (errno) {
    case ENOENT:
        return OpenOutcome::missing;
    case EEXIST:
        return OpenOutcome::exists;
    case ELOOP:
        return OpenOutcome::link;
    default:
        return OpenOutcome::refused;
    }
}

// The id the system shows for a user it cannot map into the process's user namespace.
uid_t overflowId() {
    static const uid_t id = [] {
        unsigned long value = 65534;
        if (std::FILE* file = std::fopen("/proc/sys/kernel/overflowuid", "re")) {
            if (std::fscanf(file, "%lu", &value) != 1) {
                value = 65534;
            }
            std::fclose(file);
        }
        return static_cast<uid_t>(value);
    }();
    return id;
}

// Root and the user are the only owners no other user could stand for. The overflow id stands
// for every user without a mapping: in a user namespace with no id map the user, root and every
// other user all show as that id, so it vouches for nothing, not even when it is the user's own.
bool trusted(uid_t user) {
    return user != overflowId() && (user == 0 || user == geteuid());
}

// Whether the file system keeps each object's birth time for the object's whole life, where no
// one can set it: ext2 to ext4, XFS, Btrfs, F2FS and tmpfs. Elsewhere it may change while the
// object stays: overlayfs shows a file or folder that a change (a write, a chmod, a rename) copied
// up from its lower layer with the upper copy's birth time under the same number, and a network
// file system shows what its server says, which may be a time a client set.
bool keepsBirthTimes(int fd) {
    struct statfs about {};
    if (fstatfs(fd, &about) != 0) {
        return false;
    }
    switch (static_cast<std::uint32_t>(about.f_type)) {
    case 0xEF53u:     // ext2, ext3, ext4
    case 0x58465342u: // XFS
    case 0x9123683Eu: // Btrfs
    case 0xF2F52010u: // F2FS
    case 0x01021994u: // tmpfs
        return true;
    default:
        return false;
    }
}

// When the object was made, in nanoseconds, where the file system keeps that for good; 0 where
// it does not, which tells nothing. Read by statx and fstatfs, which also work on an O_PATH
// descriptor.
std::uint64_t birthOf([[maybe_unused]] int fd) {
#ifdef STATX_BTIME
    struct statx status {};
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BTIME, &status) == 0 &&
        (status.stx_mask & STATX_BTIME) != 0 && keepsBirthTimes(fd)) {
        return static_cast<std::uint64_t>(status.stx_btime.tv_sec) * 1000000000u +
               status.stx_btime.tv_nsec;
    }
#endif
    return 0;
}

// Makes the call again while a signal interrupts it before it did anything; its result then.
template <typename Call> auto uninterrupted(Call call) {
    for (;;) {
        auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

// The folder as a descriptor that may be listed and flushed, which one held with O_PATH may not.
int openForListing(const SystemObject& folder) {
    return openat(fdOf(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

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

} // namespace

bool closeSystemObject(std::intptr_t value) {
    return ::close(static_cast<int>(value)) == 0;
}

OpenOutcome openStartFolder(const std::filesystem::path& root, SystemObject& folder) {
    const char* name = root.empty() ? "." : root.c_str();
    return outcomeOf(open(name, O_PATH | O_DIRECTORY | O_CLOEXEC), folder);
}

OpenOutcome lookAt(const SystemObject& folder, const std::string& name, SystemObject& entry) {
    return outcomeOf(openat(fdOf(folder), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC), entry);
}

bool describe(const SystemObject& object, ObjectInfo& info) {
    struct stat status {};
    if (fstat(fdOf(object), &status) != 0) {
        return false;
    }
    info = ObjectInfo{};
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        info.kind = ObjectKind::file;
        break;
    case S_IFDIR:
        info.kind = ObjectKind::folder;
        break;
    case S_IFLNK:
        info.kind = ObjectKind::link;
        break;
    case S_IFCHR:
    case S_IFBLK:
        info.kind = ObjectKind::device;
        break;
    default:
        info.kind = ObjectKind::other;
    }
    info.identity = {static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino), birthOf(fdOf(object))};
    info.size = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
    info.names = static_cast<unsigned>(status.st_nlink);
    info.trustedOwner = trusted(status.st_uid);
    // An access list that lets others write shows in the group bits, which are its mask.
    info.othersMayWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    info.sticky = (status.st_mode & S_ISVTX) != 0;
    info.ownedByUser = status.st_uid == geteuid() && status.st_uid != overflowId();
    return true;
}

bool secondNamesGuarded() {
    int on = 0;
    if (std::FILE* file = std::fopen("/proc/sys/fs/protected_hardlinks", "re")) {
        if (std::fscanf(file, "%d", &on) != 1) {
            on = 0;
        }
        std::fclose(file);
    }
    return on == 1;
}

bool readLinkText(const SystemObject& link, std::filesystem::path& text) {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t length = readlinkat(fdOf(link), "", buffer.data(), buffer.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            text = std::string(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

OpenOutcome openFile(const SystemObject& folder, const std::string& name, Access access,
                     SystemObject& file) {
    int mode = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
    return outcomeOf(openat(fdOf(folder), name.c_str(), mode | O_NOFOLLOW | openFlags), file);
}

std::int64_t readSome(const SystemObject& file, std::int64_t offset, void* bytes,
                      std::size_t size) {
    return uninterrupted([&] {
        return offset < 0 ? read(fdOf(file), bytes, size)
                          : pread(fdOf(file), bytes, size, static_cast<off_t>(offset));
    });
}

std::int64_t writeSome(const SystemObject& file, std::int64_t offset, const void* bytes,
                       std::size_t size) {
    return uninterrupted([&] {
        return offset < 0 ? write(fdOf(file), bytes, size)
                          : pwrite(fdOf(file), bytes, size, static_cast<off_t>(offset));
    });
}

bool flush(const SystemObject& file) {
    return fsync(fdOf(file)) == 0;
}

bool setLength(const SystemObject& file, std::uint64_t length) {
    return uninterrupted([&] { return ftruncate(fdOf(file), static_cast<off_t>(length)); }) == 0;
}

bool reserve([[maybe_unused]] const SystemObject& file, [[maybe_unused]] std::uint64_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
    return uninterrupted([&] {
               return fallocate(fdOf(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
           }) == 0 ||
           errno == EOPNOTSUPP || errno == ENOSYS;
#else
    return true;
#endif
}

OpenOutcome createFile(const SystemObject& folder, const std::string& name, bool replacing,
                       SystemObject& file) {
    mode_t mode = replacing ? 0600 : 0666;
    return outcomeOf(openat(fdOf(folder), name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | openFlags, mode),
                     file);
}

// Root can give the new file both owners; the owner of a file in one of its other groups can give
// it that group; anyone else's file, or a group the saver is not in, cannot be kept by a new file.
// The mode comes last because a change of owner clears its set-id bits. A new file that took an
// access list from the folder's default one differs from an old file without one, and is not
// used: its mode would widen what the list gives.
bool carryOver(const SystemObject& made, const SystemObject& old) {
    struct stat now {
    }, before{};
    if (fstat(fdOf(made), &now) != 0 || fstat(fdOf(old), &before) != 0) {
        return false;
    }
    uid_t owner = now.st_uid == before.st_uid ? static_cast<uid_t>(-1) : before.st_uid;
    gid_t group = now.st_gid == before.st_gid ? static_cast<gid_t>(-1) : before.st_gid;
    if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
        fchown(fdOf(made), owner, group) != 0) {
        return false;
    }
    if (fchmod(fdOf(made), before.st_mode & 07777) != 0 || fstat(fdOf(made), &now) != 0) {
        return false;
    }
    std::vector<std::pair<std::string, std::string>> oldAttributes, newAttributes;
    return now.st_uid == before.st_uid && now.st_gid == before.st_gid &&
           (now.st_mode & 07777) == (before.st_mode & 07777) &&
           extendedAttributes(fdOf(old), oldAttributes) &&
           extendedAttributes(fdOf(made), newAttributes) && oldAttributes == newAttributes;
}

// The folder is opened for its flush before the rename, so that a folder the saver may not read
// changes nothing. A file system that keeps no flush for folders says so with EINVAL.
Renamed replaceName(const SystemObject& folder, const std::string& from, const std::string& to) {
    SystemObject listed(openForListing(folder));
    if (!listed.isOpen() || renameat(fdOf(folder), from.c_str(), fdOf(folder), to.c_str()) != 0) {
        return Renamed::unchanged;
    }
    return fsync(fdOf(listed)) == 0 || errno == EINVAL ? Renamed::onDisk : Renamed::notOnDisk;
}

bool removeName(const SystemObject& folder, const std::string& name) {
    return unlinkat(fdOf(folder), name.c_str(), 0) == 0;
}

bool listFolder(const SystemObject& folder, std::vector<std::string>& names) {
    names.clear();
    int fd = openForListing(folder);
    DIR* listing = fd < 0 ? nullptr : fdopendir(fd);
    if (listing == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    while (const dirent* item = readdir(listing)) {
        std::string name = item->d_name;
        if (name != "." && name != "..") {
            names.push_back(std::move(name));
        }
    }
    closedir(listing);
    return true;
}

// The action SIGXFSZ had before, put back when the last write is over.
struct FileSizeLimitHeld::Saved {
    struct sigaction previous {};
};

FileSizeLimitHeld::FileSizeLimitHeld() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    auto saved = std::make_unique<Saved>();
    if (sigaction(SIGXFSZ, &ignore, &saved->previous) == 0) {
        saved_ = std::move(saved);
    }
}

FileSizeLimitHeld::~FileSizeLimitHeld() {
    if (saved_) {
        sigaction(SIGXFSZ, &saved_->previous, nullptr);
    }
}

// The thread's signal mask from before, put back when the write is over: a signal that came
// meanwhile takes its course then.
struct EndSignalsHeld::Saved {
    sigset_t before;
};

EndSignalsHeld::EndSignalsHeld() {
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGHUP);
    auto saved = std::make_unique<Saved>();
    if (pthread_sigmask(SIG_BLOCK, &endSignals, &saved->before) == 0) {
        saved_ = std::move(saved);
    }
}

EndSignalsHeld::~EndSignalsHeld() {
    if (saved_) {
        pthread_sigmask(SIG_SETMASK, &saved_->before, nullptr);
    }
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
