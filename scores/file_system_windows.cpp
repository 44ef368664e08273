// File-system services of the score file on Windows.
#include "scores/file_system.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

std::FILE* createNewFile(const std::filesystem::path& name) {
    int fd = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        _close(fd);
    }
    return file;
}

bool flushToDisk(std::FILE* file) {
    return _commit(_fileno(file)) == 0;
}

// Windows files have no owner that a user program could keep.
void keepOwner(std::FILE*, const std::filesystem::path&) {}
