// A stand-in for fsync, preloaded into the game by marker_end_signal_e2e.sh so that a test can act
// in the middle of a save: the flush of a save of the file named in BRINX_PAUSE_FLUSH (the new
// file made beside it, "<name>.save-...") makes "pause-flush.waiting" in the working folder and
// waits until "pause-flush.go" is there, then flushes.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

bool isSaveOf(int fd, const char* name) {
    char path[4096];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 && std::string(path, static_cast<std::size_t>(length))
                                 .find("/" + std::string(name) + ".save-") != std::string::npos;
}

} // namespace

extern "C" int fsync(int fd) {
    static const auto system = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    const char* name = std::getenv("BRINX_PAUSE_FLUSH");
    if (name != nullptr && isSaveOf(fd, name)) {
        int waiting = open("pause-flush.waiting", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (waiting >= 0) {
            close(waiting);
        }
        const timespec moment{0, 10 * 1000 * 1000};
        while (access("pause-flush.go", F_OK) != 0) {
            nanosleep(&moment, nullptr);
        }
    }
    return system(fd);
}
