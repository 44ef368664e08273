// The failures of file_contract_faults.h on Linux: the file layer's calls into the C library are
// wrapped at link time (see CMakeLists.txt), and fail with the error the system gives. A folder's
// flush is told from a file's by what the descriptor is open on.
#include "tests/files/file_contract_faults.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Whether the call fails with the fault; sets errno when it does.
bool fails(Fault fault, int error) {
    if (!meetFault(fault)) {
        return false;
    }
    errno = error;
    return true;
}

// Whether this call is interrupted before it does anything: while armed, the first call is, and
// then every call that follows one that went through.
bool interruptedNow() {
    static bool lastWas = false;
    lastWas = !lastWas && fails(interrupted, EINTR);
    return lastWas;
}

// The count a read or write moves: fewer than it was given while calls stop short.
size_t moved(size_t size) {
    return size > 1 && meetFault(shortCalls) ? (size + 1) / 2 : size;
}

bool isFolder(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

const unsigned faultsGiven =
    diskFull | flushFails | notOwned | replaceFails | shortCalls | interrupted | folderFlushFails;

extern "C" {
ssize_t __real_read(int fd, void* bytes, size_t size);
ssize_t __real_pread(int fd, void* bytes, size_t size, off_t offset);
ssize_t __real_write(int fd, const void* bytes, size_t size);
ssize_t __real_pwrite(int fd, const void* bytes, size_t size, off_t offset);
int __real_fallocate(int fd, int mode, off_t offset, off_t length);
int __real_ftruncate(int fd, off_t length);
int __real_fsync(int fd);
int __real_fchown(int fd, uid_t owner, gid_t group);
int __real_fchmod(int fd, mode_t mode);
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);

ssize_t __wrap_read(int fd, void* bytes, size_t size) {
    return interruptedNow() ? -1 : __real_read(fd, bytes, moved(size));
}

ssize_t __wrap_pread(int fd, void* bytes, size_t size, off_t offset) {
    return interruptedNow() ? -1 : __real_pread(fd, bytes, moved(size), offset);
}

ssize_t __wrap_write(int fd, const void* bytes, size_t size) {
    return fails(diskFull, ENOSPC) || interruptedNow() ? -1 : __real_write(fd, bytes, moved(size));
}

ssize_t __wrap_pwrite(int fd, const void* bytes, size_t size, off_t offset) {
    return fails(diskFull, ENOSPC) || interruptedNow()
               ? -1
               : __real_pwrite(fd, bytes, moved(size), offset);
}

int __wrap_fallocate(int fd, int mode, off_t offset, off_t length) {
    return fails(diskFull, ENOSPC) || interruptedNow() ? -1
                                                       : __real_fallocate(fd, mode, offset, length);
}

int __wrap_ftruncate(int fd, off_t length) {
    return interruptedNow() ? -1 : __real_ftruncate(fd, length);
}

int __wrap_fsync(int fd) {
    if (isFolder(fd)) {
        return fails(folderFlushFails, EIO) ? -1 : __real_fsync(fd);
    }
    return fails(flushFails, EIO) ? -1 : __real_fsync(fd);
}

// Another user's file: the saver may neither give a file its owner nor, on a file of that owner,
// its mode.
int __wrap_fchown(int fd, uid_t owner, gid_t group) {
    return fails(notOwned, EPERM) ? -1 : __real_fchown(fd, owner, group);
}

int __wrap_fchmod(int fd, mode_t mode) {
    return fails(notOwned, EPERM) ? -1 : __real_fchmod(fd, mode);
}

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    return fails(replaceFails, EACCES) ? -1 : __real_renameat(fromFolder, from, toFolder, to);
}
}
