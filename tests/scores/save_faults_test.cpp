// Saves whose cut, flush or close fails: the save reports failure exactly when the file does not
// hold the new table, and then it holds the old one, length and all. The failures are injected
// by wrapping the system calls at link time (see CMakeLists.txt), for one file's descriptors
// only.
#include "scores/scores.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

enum class Call { none, flush, cut, close };

// The call that fails: the `nth` of its kind (every one from then on when `always`) on a
// descriptor of a file whose path starts with `prefix`.
struct Fault {
    Call call = Call::none;
    std::string prefix;
    int nth = 1;
    bool always = false;
    int seen = 0;
} fault;

bool shouldFail(Call call, int fd) {
    if (fault.call != call) {
        return false;
    }
    char path[PATH_MAX];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    if (length <= 0 ||
        std::string(path, static_cast<std::size_t>(length)).rfind(fault.prefix, 0) != 0) {
        return false;
    }
    ++fault.seen;
    return fault.always ? fault.seen >= fault.nth : fault.seen == fault.nth;
}

} // namespace

extern "C" {
int __real_fsync(int fd);
int __real_ftruncate(int fd, off_t length);
int __real_close(int fd);

int __wrap_fsync(int fd) {
    if (shouldFail(Call::flush, fd)) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}

int __wrap_ftruncate(int fd, off_t length) {
    if (shouldFail(Call::cut, fd)) {
        errno = EIO;
        return -1;
    }
    return __real_ftruncate(fd, length);
}

// A close that reports an error has still closed the descriptor.
int __wrap_close(int fd) {
    bool fail = shouldFail(Call::close, fd);
    int result = __real_close(fd);
    if (fail) {
        errno = EIO;
        return -1;
    }
    return result;
}
}

namespace {

std::string bytesOf(const ScoreTable& table) {
    return std::string(reinterpret_cast<const char*>(&table), sizeof table);
}

ScoreTable newTable() {
    ScoreTable table{};
    std::memcpy(table.entries[0].name, "new", 4);
    table.entries[0].score = 42;
    return table;
}

TEST(SaveFaults, ASaveReportsFailureExactlyWhenTheFileDoesNotHoldTheNewTable) {
    struct Case {
        const char* what;
        bool inPlace;        // the table has a second name, so it is written in place
        std::size_t oldSize; // 400: the save cuts it to 320
        Call call;
        int nth;
        bool always;
        bool saved;
    } cases[] = {
        {"in place: the cut fails", true, 400, Call::cut, 1, false, false},
        {"in place: the flush after the cut fails", true, 400, Call::flush, 2, false, false},
        {"in place: the flush after the write fails", true, 320, Call::flush, 1, false, false},
        {"in place: every flush fails, putting back too", true, 400, Call::flush, 1, true, false},
        {"in place: the last close fails with the table on the disk", true, 400, Call::close, 1,
         false, true},
        {"replaced: the new file's close fails", false, 320, Call::close, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::string name = folder / "highscores.dat";
        std::string old(c.oldSize, 'o');
        writeFile(name, old);
        if (c.inPlace) {
            ASSERT_EQ(link(name.c_str(), (folder / "other.dat").c_str()), 0);
        }
        // The replacement is made under a name of its own beside the table.
        fault = Fault{c.call, c.inPlace ? name : name + ".save-", c.nth, c.always};

        int result = saveScores(name.c_str(), newTable());
        int seen = fault.seen;
        fault = Fault{};

        EXPECT_GE(seen, c.nth) << "the call was never made";
        EXPECT_EQ(result, c.saved ? 0 : 1);
        EXPECT_EQ(readFile(name), c.saved ? bytesOf(newTable()) : old);
        if (c.inPlace) {
            EXPECT_EQ(readFile(folder / "other.dat"), readFile(name));
        }
    }
}

} // namespace
