// The contract of the file layer's per-system primitives (files/file_primitives.h), as the save
// flow relies on it: one table of cases, built for each system and run against its own layer
// (under Wine for Windows), with the failures a disk can give injected at the layer's calls into
// the system (file_contract_faults.h). In every row the table keeps its name and holds its old
// bytes or its new ones, the new ones whenever the save reports success; the name leads to a new
// file exactly when the save replaced the table, and nothing of the save is left beside it.
// Prints "ok: <case>", "skipped: <case>: <why>" or "FAIL: <case>: <what>" a case; the exit status
// is 1 when any failed. Each case works in a folder of its own in the folder the program is
// started in, removed after it.
#include "files/file_system.h"
#include "tests/files/file_contract_faults.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& name) {
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void put(const fs::path& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// What the table's name leads to after the save.
enum After {
    oldFile,      // the old file, with its old bytes (nothing, when there was no table)
    newBytesHere, // the old file, written in place with the new bytes
    newFile,      // a new file with the new bytes: the save replaced the old one
};

struct Case {
    const char* what;
    unsigned faults;
    std::size_t oldSize; // the table's length before the save; 0: there is none yet
    bool secondName;     // the table has another name too, so it is written in place
    bool saved;          // the save reports success
    After after;
};

const Case cases[] = {
    {"a plain save: the name is given a new file", 0, 320, false, true, newFile},
    {"a plain save, every read and write stopping short", shortCalls, 320, false, true, newFile},
    {"a plain save, its calls interrupted", interrupted, 320, false, true, newFile},
    {"a full disk", diskFull, 320, false, false, oldFile},
    {"a full disk, with no table yet", diskFull, 0, false, false, oldFile},
    {"a failed write: the new file's flush fails", flushFails, 320, false, false, oldFile},
    {"the folder's flush fails after the replace: reported, the name already given",
     folderFlushFails, 320, false, false, newFile},
    {"a table the saver does not own, written in place", notOwned, 320, false, true, newBytesHere},
    {"a table the saver does not own, on a full disk", notOwned | diskFull, 320, false, false,
     oldFile},
    {"a table the saver does not own, every flush failing", notOwned | flushFails, 320, false,
     false, oldFile},
    {"a replace made to fail, then written in place", replaceFails, 320, false, true, newBytesHere},
    {"a table with a second name, on a full disk", diskFull, 320, true, false, oldFile},
    {"a table with a second name, every read and write stopping short", shortCalls, 320, true, true,
     newBytesHere},
    {"a table with a second name, its calls interrupted", interrupted, 320, true, true,
     newBytesHere},
    {"a table of 3 MiB with a second name, read and written whole", 0, 3u << 20, true, true,
     newBytesHere},
};

// The file the name leads to, as the file layer tells it.
bool identityOf(const fs::path& name, FileIdentity& identity) {
    char start[1];
    std::size_t count = 0;
    FilePlace place;
    readFileStart(name, start, sizeof start, count, &place);
    identity = place.entry;
    return place.entryFound;
}

// What is wrong after the case ran; empty when nothing is.
std::string check(const Case& test, const fs::path& folder, bool saved, unsigned met, bool hadOld,
                  const FileIdentity& before) {
    const fs::path table = folder / "highscores.dat";
    const std::string expected(test.after == oldFile ? test.oldSize : 320,
                               test.after == oldFile ? 'o' : 'n');
    if (met != test.faults) {
        return "the failures were not all met";
    }
    if (saved != test.saved) {
        return saved ? "reported saved" : "reported not saved";
    }
    if (expected.empty() ? fs::exists(table) : contents(table) != expected) {
        return !fs::exists(table) ? "the table lost its name"
                                  : "the table holds neither its old bytes nor the new ones";
    }
    FileIdentity after;
    if (hadOld && identityOf(table, after) && (after != before) != (test.after == newFile)) {
        return test.after == newFile ? "the table was written in place, not replaced"
                                     : "the table was replaced, not written in place";
    }
    if (test.secondName && contents(folder / "other.dat") != expected) {
        return "the second name does not hold what the table holds";
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name != "highscores.dat" && !(test.secondName && name == "other.dat")) {
            return "left beside the table: " + name;
        }
    }
    return {};
}

unsigned armed = 0;
unsigned met = 0;

} // namespace

void armFaults(unsigned faults) {
    armed = faults;
    met = 0;
}

unsigned faultsMet() {
    return met;
}

bool meetFault(Fault fault) {
    if ((armed & fault) == 0) {
        return false;
    }
    met |= fault;
    return true;
}

int main() {
    int failures = 0;
    int number = 0;
    for (const Case& test : cases) {
        if ((test.faults & ~faultsGiven) != 0) {
            std::printf("skipped: %s: this system does not give that failure\n", test.what);
            continue;
        }
        fs::path folder = "file-contract-" + std::to_string(++number);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directory(folder);
        if (test.oldSize > 0) {
            put(folder / "highscores.dat", std::string(test.oldSize, 'o'));
        }
        if (test.secondName) {
            fs::create_hard_link(folder / "highscores.dat", folder / "other.dat");
        }
        FileIdentity before;
        bool hadOld = identityOf(folder / "highscores.dat", before);
        const std::string bytes(320, 'n');
        armFaults(test.faults);
        bool saved = writeWholeFile(folder / "highscores.dat", bytes.data(), bytes.size());
        unsigned given = faultsMet();
        armFaults(0);
        std::string wrong = check(test, folder, saved, given, hadOld, before);
        if (wrong.empty()) {
            std::printf("ok: %s\n", test.what);
        } else {
            std::printf("FAIL: %s: %s\n", test.what, wrong.c_str());
            ++failures;
        }
        fs::remove_all(folder, ignored);
    }
    return failures > 0 ? 1 : 0;
}
