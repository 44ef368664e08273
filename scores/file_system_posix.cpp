// File-system services of the score file on Linux and other POSIX systems.
#include "scores/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* createNewFile(const std::filesystem::path& name) {
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

bool flushToDisk(std::FILE* file) {
    return fsync(fileno(file)) == 0;
}

void keepOwner(std::FILE* file, const std::filesystem::path& replaced) {
    struct stat old {};
    if (stat(replaced.c_str(), &old) == 0) {
        // Only root may give a file away; anyone else keeps the file as their own.
        [[maybe_unused]] int ignored = fchown(fileno(file), old.st_uid, old.st_gid);
    }
}
