// The high-score file: what a load takes from files of every size, the record's bytes, and saves
// that must either write all ten records or leave the old file exactly as it was.
#include "scores/scores.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string bytesOf(const ScoreTable& table) {
    return std::string(reinterpret_cast<const char*>(&table), sizeof table);
}

ScoreTable tableOf(const std::string& bytes) {
    ScoreTable table;
    std::memcpy(&table, bytes.data(), sizeof table);
    return table;
}

// Bytes that differ from place to place, so that a shifted or short copy shows.
std::string patternBytes(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + static_cast<std::size_t>(seed));
    }
    return bytes;
}

// A table with names of every kind: behind a terminator old bytes, a field with no terminator.
ScoreTable sampleTable() {
    ScoreTable table = tableOf(patternBytes(sizeof(ScoreTable), 3));
    std::memcpy(table.entries[0].name, "alice\0old", 9);
    std::memcpy(table.entries[1].name, "ABCDEFGHIJKLMNOPQRST", 20);
    table.entries[2].name[0] = '\0';
    return table;
}

std::vector<std::string> folderContents(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(LoadScores, FillsTheTableAsFarAsTheFileGoesAndNoFurther) {
    struct Case {
        std::size_t fileSize;
        std::size_t bytesTaken;
    };
    for (Case c : {Case{0, 0}, Case{100, 100}, Case{320, 320}, Case{400, 320}}) {
        SCOPED_TRACE(c.fileSize);
        TempFolder folder;
        std::string file = patternBytes(c.fileSize, 1);
        writeFile(folder / "highscores.dat", file);
        std::string before(sizeof(ScoreTable), '\xAA');
        ScoreTable table = tableOf(before);

        EXPECT_EQ(loadScores((folder / "highscores.dat").c_str(), table), 0);

        std::string expected = file.substr(0, c.bytesTaken) + before.substr(c.bytesTaken);
        EXPECT_EQ(bytesOf(table), expected);
    }
}

TEST(LoadScores, RefusesWhatCannotBeReadAndLeavesTheTable) {
    TempFolder folder;
    fs::create_directory(folder / "folder.dat");
    for (const std::string& name : {folder / "missing.dat", folder / "folder.dat"}) {
        SCOPED_TRACE(name);
        ScoreTable table = sampleTable();
        EXPECT_EQ(loadScores(name.c_str(), table), 1);
        EXPECT_EQ(bytesOf(table), bytesOf(sampleTable()));
    }
}

TEST(SaveScores, ReproducesALoadedFileToTheByteAndCutsItTo320) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";
    std::string file = bytesOf(sampleTable()) + std::string(80, 'x');
    writeFile(name, file);
    ScoreTable table{};
    ASSERT_EQ(loadScores(name.c_str(), table), 0);

    EXPECT_EQ(saveScores(name.c_str(), table), 0);

    EXPECT_EQ(readFile(name), file.substr(0, 320));
}

TEST(SaveScores, WritesLittleEndianRecordsBackToBack) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";
    ScoreTable table{};
    std::memcpy(table.entries[9].name, "bob\0er", 6);
    table.entries[9].score = -5;
    table.entries[9].peak = 0x01020304;
    table.entries[9].lives = 3;

    ASSERT_EQ(saveScores(name.c_str(), table), 0);

    std::string expected(288, '\0');
    expected += std::string("bob\0er", 6) + std::string(14, '\0');
    expected += std::string("\xFB\xFF\xFF\xFF\x04\x03\x02\x01\x03\x00\x00\x00", 12);
    EXPECT_EQ(readFile(name), expected);
}

TEST(EntryName, EndsAtTheTerminatorOrAfter19Characters) {
    struct Case {
        const char* field;
        std::size_t fieldSize;
        const char* shown;
    };
    for (Case c : {Case{"", 1, ""}, Case{"alice", 6, "alice"}, Case{"bob\0older", 10, "bob"},
                   Case{"ABCDEFGHIJKLMNOPQRS", 20, "ABCDEFGHIJKLMNOPQRS"},
                   Case{"ABCDEFGHIJKLMNOPQRST", 20, "ABCDEFGHIJKLMNOPQRS"}}) {
        ScoreEntry entry{};
        std::memcpy(entry.name, c.field, c.fieldSize);
        EXPECT_EQ(entryName(entry), c.shown);
    }
}

TEST(SaveScores, CreatesAMissingFile) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";

    EXPECT_EQ(saveScores(name.c_str(), sampleTable()), 0);

    EXPECT_EQ(readFile(name), bytesOf(sampleTable()));
}

TEST(SaveScores, KeepsPermissionsAndOwnerAndLeavesNothingBeside) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";
    writeFile(name, std::string(320, 'o'));
    chmod(name.c_str(), 0640);
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(name.c_str(), nobodyId, nobodyId), 0);
    }

    ASSERT_EQ(saveScores(name.c_str(), sampleTable()), 0);

    struct stat after {};
    ASSERT_EQ(stat(name.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(after.st_uid, nobodyId);
    }
    EXPECT_EQ(readFile(name), bytesOf(sampleTable()));
    EXPECT_EQ(folderContents(folder.path()), std::vector<std::string>{"highscores.dat"});
}

TEST(SaveScores, WritesThroughASymbolicLinkAndKeepsTheLink) {
    TempFolder folder;
    writeFile(folder / "real.dat", std::string(320, 'o'));
    chmod((folder / "real.dat").c_str(), 0604);
    fs::create_symlink("real.dat", folder / "highscores.dat");

    ASSERT_EQ(saveScores((folder / "highscores.dat").c_str(), sampleTable()), 0);

    EXPECT_TRUE(fs::is_symlink(folder / "highscores.dat"));
    EXPECT_EQ(readFile(folder / "real.dat"), bytesOf(sampleTable()));
    EXPECT_EQ(fs::status(folder / "real.dat").permissions(), static_cast<fs::perms>(0604));
}

TEST(SaveScores, WritesAWritableFileInAFolderThatAllowsNoNewFiles) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";
    writeFile(name, std::string(400, 'o'));
    chmod(name.c_str(), 0666);
    chmod(folder.path().c_str(), 0555);

    int result = 0;
    {
        ActAsNobody nobody;
        result = saveScores(name.c_str(), sampleTable());
    }

    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(name), bytesOf(sampleTable()));
}

TEST(SaveScores, RefusesAFileItMayNotWriteEvenInAWritableFolder) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";
    std::string old = patternBytes(320, 9);
    writeFile(name, old);
    chmod(name.c_str(), 0444);

    int result = 0;
    {
        ActAsNobody nobody;
        result = saveScores(name.c_str(), sampleTable());
    }

    EXPECT_EQ(result, 1);
    EXPECT_EQ(readFile(name), old);
    EXPECT_EQ(folderContents(folder.path()), std::vector<std::string>{"highscores.dat"});
}

TEST(SaveScores, RefusesAFolderAndAMissingFolder) {
    TempFolder folder;
    fs::create_directory(folder / "folder.dat");
    for (const std::string& name : {folder / "folder.dat", folder / "missing/highscores.dat"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(saveScores(name.c_str(), sampleTable()), 1);
    }
}

// A disk that fills up while the new table is written: the file-size limit makes every write past
// 100 bytes fail, as a full disk would.
TEST(SaveScores, AWriteThatFailsHalfwayLeavesTheOldFileWhole) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";
    std::string old = patternBytes(320, 5);
    writeFile(name, old);
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    struct rlimit smallLimit = limit;
    smallLimit.rlim_cur = 100;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);

    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &smallLimit), 0);
    int result = saveScores(name.c_str(), sampleTable());
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 1);
    EXPECT_EQ(readFile(name), old);
    EXPECT_EQ(folderContents(folder.path()), std::vector<std::string>{"highscores.dat"});
}

// Devices are written in place, never replaced by a regular file, and their errors count.
TEST(SaveScores, WritesDevicesInPlaceAndReportsTheirErrors) {
    TempFolder folder;
    std::string full = folder / "full";
    std::string null = folder / "null";
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0 ||
        mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make device nodes: " << std::strerror(errno);
    }
    fs::create_symlink("full", folder / "linked.dat");

    EXPECT_EQ(saveScores(full.c_str(), sampleTable()), 1);
    EXPECT_EQ(saveScores((folder / "linked.dat").c_str(), sampleTable()), 1);
    EXPECT_EQ(saveScores(null.c_str(), sampleTable()), 0);

    EXPECT_TRUE(fs::is_character_file(full));
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_TRUE(fs::is_symlink(folder / "linked.dat"));
}

} // namespace
