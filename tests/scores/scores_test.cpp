// The high-score file: what a load takes from files of every size, the record's bytes, and saves
// that must either write all ten records or leave the old file exactly as it was.
#include "files/file_system.h"
#include "scores/scores.h"
#include "tests/support/temp_folder.h"
#include "tests/support/time_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

struct stat statusOf(const std::string& name) {
    struct stat status {};
    EXPECT_EQ(stat(name.c_str(), &status), 0) << name;
    return status;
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

// The user's own links are followed anywhere on the way, for the load as for the save: in the
// table's place, as a folder on the way, with ".." after a link (taken from where the link led),
// and to a table not made yet, which the save makes where the link points.
TEST(LoadAndSave, FollowTheUsersOwnLinksAnywhereOnTheWay) {
    struct Case {
        const char* what;
        const char* link; // made in the folder, pointing at the text
        const char* text;
        const char* name;  // loaded and saved, in the folder
        const char* table; // where the table lies, in the folder
        bool tableExists;
    } cases[] = {
        {"in the table's place", "highscores.dat", "real/table.dat", "highscores.dat",
         "real/table.dat", true},
        {"as a folder on the way", "mine", "real", "mine/table.dat", "real/table.dat", true},
        {"with .. after it", "deep", "real/sub", "deep/../table.dat", "real/table.dat", true},
        {"from a root", "rooted", "", "rooted/table.dat", "real/table.dat", true},
        {"to a table not made yet", "highscores.dat", "real/new.dat", "highscores.dat",
         "real/new.dat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        fs::create_directories(folder / "real/sub");
        if (c.tableExists) {
            writeFile(folder / c.table, patternBytes(320, 4));
        }
        std::string text = *c.text != '\0' ? c.text : folder / "real";
        fs::create_symlink(text, folder / c.link);
        std::string name = folder / c.name;
        ScoreTable table{};

        EXPECT_EQ(loadScores(name.c_str(), table), c.tableExists ? 0 : 1);
        EXPECT_EQ(bytesOf(table), c.tableExists ? patternBytes(320, 4) : bytesOf(ScoreTable{}));
        EXPECT_EQ(saveScores(name.c_str(), sampleTable()), 0);
        EXPECT_EQ(readFile(folder / c.table), bytesOf(sampleTable()));
        EXPECT_TRUE(fs::is_symlink(folder / c.link));
    }
}

// The save writes into the folder its load read from: a folder of the path put in another's
// place in between redirects nothing, and the save fails.
TEST(LoadAndSave, AFolderSwappedBetweenTheLoadAndTheSaveIsNotWritten) {
    TempFolder folder;
    fs::create_directory(folder / "team");
    writeFile(folder / "team/highscores.dat", patternBytes(320, 1));
    std::string name = folder / "team/highscores.dat";
    ScoreTable table{};
    ASSERT_EQ(loadScores(name.c_str(), table), 0);

    fs::rename(folder / "team", folder / "old-team");
    fs::create_directory(folder / "team");
    writeFile(folder / "team/highscores.dat", patternBytes(320, 2));

    EXPECT_EQ(saveScores(name.c_str(), sampleTable()), 1);
    EXPECT_EQ(readFile(folder / "team/highscores.dat"), patternBytes(320, 2));
    EXPECT_EQ(readFile(folder / "old-team/highscores.dat"), patternBytes(320, 1));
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

// A folder the saver may write in but not read cannot be opened to put a new name on the disk:
// the saver's own table there is written in place, not replaced.
TEST(SaveScores, WritesInPlaceInAFolderItMayWriteButNotRead) {
    TempFolder top;
    std::string folder = top / "drop";
    std::string name = folder + "/highscores.dat";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    writeFile(name, std::string(320, 'o'));
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.c_str(), nobodyId, nobodyId), 0);
        ASSERT_EQ(chown(name.c_str(), nobodyId, nobodyId), 0);
    }
    ino_t before = statusOf(name).st_ino;
    ASSERT_EQ(chmod(folder.c_str(), 0300), 0);

    int result = 0;
    {
        ActAsNobody nobody;
        result = saveScores(name.c_str(), sampleTable());
    }
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(statusOf(name).st_ino, before) << "written in place";
    EXPECT_EQ(readFile(name), bytesOf(sampleTable()));
    EXPECT_EQ(folderContents(folder), std::vector<std::string>{"highscores.dat"});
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

// Saves the sample table in a child process while every write past `bytes` fails, as on a disk
// that is full there; the file-size signal keeps its usual action, which ends the process. The
// save's result, or -1 when the signal ended the child or the save left the signal ignored.
int saveWithFileSizeLimit(const std::string& name, rlim_t bytes) {
    pid_t child = fork();
    if (child == 0) {
        struct rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        std::signal(SIGXFSZ, SIG_DFL);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(2);
        }
        int result = saveScores(name.c_str(), sampleTable());
        struct sigaction after {};
        sigaction(SIGXFSZ, nullptr, &after);
        _exit(after.sa_handler == SIG_DFL ? result : 3);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) > 1) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// A disk that fills up while the new table is written: the file-size limit makes every write past
// 100 bytes fail, as a full disk would.
TEST(SaveScores, AWriteThatFailsHalfwayLeavesTheOldFileWhole) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";
    std::string old = patternBytes(320, 5);
    writeFile(name, old);
    int result = saveWithFileSizeLimit(name, 100);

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

// Tables that several users share: whoever saves, the file keeps its owner, group and mode, and
// every name it has sees the new table. A new file takes the name only when it can carry all that;
// otherwise the table is written in place.
TEST(SaveScores, ASharedTableKeepsItsOwnerGroupModeAndNames) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making other users' files needs root";
    }
    constexpr uid_t ann = 1001, ben = 1002;
    constexpr gid_t players = 2000;
    struct Case {
        const char* what;
        mode_t folderMode;
        gid_t folderGroup;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool secondName;
        uid_t saver;
        std::vector<gid_t> saverGroups;
        bool replaced;
    } cases[] = {
        {"a group member's save in a group folder",
         02770,
         players,
         ann,
         players,
         0660,
         false,
         ben,
         {players},
         false},
        {"the owner keeps the group of a folder that gives new files its own",
         0770,
         players,
         ann,
         players,
         0640,
         false,
         ann,
         {players},
         true},
        {"the owner outside the file's group", 0777, 0, ann, players, 0664, false, ann, {}, false},
        {"another user's world-writable table in a sticky folder",
         01777,
         0,
         ann,
         ann,
         0666,
         false,
         ben,
         {},
         false},
        {"a table with a second name", 0777, 0, ann, ann, 0644, true, ann, {}, false},
        {"root keeps both owners and the set-id bits",
         0755,
         0,
         ann,
         players,
         06604,
         false,
         0,
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder top;
        std::string folder = top / "shared";
        std::string name = folder + "/highscores.dat";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), 0, c.folderGroup), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        writeFile(name, patternBytes(320, 4));
        ASSERT_EQ(chown(name.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(name.c_str(), c.mode), 0);
        if (c.secondName) {
            ASSERT_EQ(link(name.c_str(), (folder + "/other.dat").c_str()), 0);
        }
        ino_t before = statusOf(name).st_ino;

        int result = 0;
        {
            ActAsUser saver(c.saver, c.saver, c.saverGroups);
            result = saveScores(name.c_str(), sampleTable());
        }

        EXPECT_EQ(result, 0);
        struct stat after = statusOf(name);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_ino != before, c.replaced);
        EXPECT_EQ(readFile(name), bytesOf(sampleTable()));
        std::vector<std::string> expected{"highscores.dat"};
        if (c.secondName) {
            EXPECT_EQ(readFile(folder + "/other.dat"), bytesOf(sampleTable()));
            expected.push_back("other.dat");
        }
        EXPECT_EQ(folderContents(folder), expected);
    }
}

// A write that fails halfway over a file that has to be written in place (here: one with two
// names) puts the old bytes back, whether the file was whole or short.
TEST(SaveScores, AnInPlaceWriteThatFailsHalfwayPutsTheOldTableBack) {
    for (std::size_t size : {320, 50}) {
        SCOPED_TRACE(size);
        TempFolder folder;
        std::string name = folder / "highscores.dat";
        std::string old = patternBytes(size, 5);
        writeFile(name, old);
        ASSERT_EQ(link(name.c_str(), (folder / "other.dat").c_str()), 0);
        int result = saveWithFileSizeLimit(name, 100);

        EXPECT_EQ(result, 1);
        EXPECT_EQ(readFile(name), old);
    }
}

// An access list in its raw form (as setfacl stores it): the owner's bits, one further user, the
// owning group's bits, the mask and the others' bits.
std::string accessList(uint16_t owner, uid_t user, uint16_t userBits, uint16_t group, uint16_t mask,
                       uint16_t others) {
    std::string list;
    auto add = [&](uint16_t tag, uint16_t bits, uint32_t id) {
        list.append(reinterpret_cast<const char*>(&tag), 2);
        list.append(reinterpret_cast<const char*>(&bits), 2);
        list.append(reinterpret_cast<const char*>(&id), 4);
    };
    uint32_t version = 2;
    list.append(reinterpret_cast<const char*>(&version), 4);
    add(0x01, owner, ~0u);
    add(0x02, userBits, user);
    add(0x04, group, ~0u);
    add(0x10, mask, ~0u);
    add(0x20, others, ~0u);
    return list;
}

std::string attribute(const std::string& name, const char* key) {
    char value[256];
    ssize_t length = getxattr(name.c_str(), key, value, sizeof value);
    return length < 0 ? std::string("(none)")
                      : std::string(value, static_cast<std::size_t>(length));
}

// A table shared through an access list, or carrying other extended attributes, keeps them all
// and its mode; a new file that would take an access list from the folder's default one is not
// used, since its mode would then widen what the list gives.
TEST(SaveScores, KeepsAccessListsAndExtendedAttributesAndNeverWidensTheGroupBits) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";
    writeFile(name, patternBytes(320, 2));
    chmod(name.c_str(), 0640);
    std::string list = accessList(6, nobodyId, 6, 4, 4, 0);
    if (setxattr(name.c_str(), "user.note", "kept", 4, 0) != 0 ||
        setxattr(name.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
        GTEST_SKIP() << "no extended attributes or access lists here: " << std::strerror(errno);
    }
    ino_t before = statusOf(name).st_ino;

    ASSERT_EQ(saveScores(name.c_str(), sampleTable()), 0);

    EXPECT_EQ(readFile(name), bytesOf(sampleTable()));
    EXPECT_EQ(statusOf(name).st_ino, before) << "written in place";
    EXPECT_EQ(statusOf(name).st_mode & 07777, 0640u);
    EXPECT_EQ(attribute(name, "user.note"), "kept");
    EXPECT_EQ(attribute(name, "system.posix_acl_access"), list);

    // A folder whose default list gives "nobody" write access, and a table without a list.
    TempFolder other;
    std::string plain = other / "highscores.dat";
    writeFile(plain, patternBytes(320, 3));
    chmod(plain.c_str(), 0660);
    std::string defaults = accessList(7, nobodyId, 6, 5, 7, 0);
    ASSERT_EQ(setxattr(other.path().c_str(), "system.posix_acl_default", defaults.data(),
                       defaults.size(), 0),
              0);

    ASSERT_EQ(saveScores(plain.c_str(), sampleTable()), 0);

    EXPECT_EQ(readFile(plain), bytesOf(sampleTable()));
    EXPECT_EQ(attribute(plain, "system.posix_acl_access"), "(none)");
    EXPECT_EQ(statusOf(plain).st_mode & 07777, 0660u);
    EXPECT_EQ(folderContents(other.path()), std::vector<std::string>{"highscores.dat"});
}

// A pipe or socket in the table's place is neither loaded nor saved, and neither call waits for
// another program to open the pipe's other end; nothing is written into it.
TEST(LoadAndSave, NeverWaitOnAPipeOrSocketAndRefuseIt) {
    enum Kind { pipeAlone, pipeHeldOpen, socketFile };
    for (Kind kind : {pipeAlone, pipeHeldOpen, socketFile}) {
        SCOPED_TRACE(kind);
        TempFolder folder;
        std::string name = folder / "highscores.dat";
        int held = -1;
        if (kind == socketFile) {
            held = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(name.size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, name.c_str());
            ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        } else {
            ASSERT_EQ(mkfifo(name.c_str(), 0666), 0);
            if (kind == pipeHeldOpen) {
                held = open(name.c_str(), O_RDWR | O_NONBLOCK);
            }
        }
        ScoreTable table = sampleTable();

        TimeLimit limit(10);
        EXPECT_EQ(saveScores(name.c_str(), table), 1);
        EXPECT_EQ(loadScores(name.c_str(), table), 1);
        EXPECT_FALSE(limit.expired()) << "a call waited on the pipe";

        EXPECT_EQ(bytesOf(table), bytesOf(sampleTable()));
        EXPECT_EQ(statusOf(name).st_mode & S_IFMT, kind == socketFile ? S_IFSOCK : S_IFIFO);
        if (kind == pipeHeldOpen) {
            char byte = 0;
            EXPECT_EQ(read(held, &byte, 1), -1) << "the save wrote into the pipe";
        }
        EXPECT_EQ(folderContents(folder.path()), std::vector<std::string>{"highscores.dat"});
        if (held >= 0) {
            close(held);
        }
    }
}

// A table that is there but could not be read (here: write-only) loaded as nothing, so a save
// would wipe its entries: saves to that name are refused, even once the file became readable,
// until a load reads it. A file that was missing is simply created.
TEST(LoadAndSave, ATableThatCouldNotBeReadIsNeverOverwritten) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";
    std::string old = patternBytes(320, 6);
    writeFile(name, old);
    chmod(name.c_str(), 0200);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(name.c_str(), nobodyId, nobodyId), 0);
    }
    fs::create_directory_symlink(folder.path(), folder / "same");
    ActAsNobody nobody;
    ScoreTable table{};

    EXPECT_EQ(loadScores(name.c_str(), table), 1);
    EXPECT_EQ(saveScores(name.c_str(), sampleTable()), 1);
    // Another spelling of the same file is the same file.
    std::string otherSpelling = folder / "same/highscores.dat";
    EXPECT_EQ(saveScores(otherSpelling.c_str(), sampleTable()), 1);
    chmod(name.c_str(), 0600);
    EXPECT_EQ(saveScores(name.c_str(), sampleTable()), 1);
    EXPECT_EQ(readFile(name), old);

    EXPECT_EQ(loadScores(name.c_str(), table), 0);
    EXPECT_EQ(saveScores(name.c_str(), sampleTable()), 0);
    EXPECT_EQ(readFile(name), bytesOf(sampleTable()));

    std::string missing = folder / "missing.dat";
    EXPECT_EQ(loadScores(missing.c_str(), table), 1);
    EXPECT_EQ(saveScores(missing.c_str(), sampleTable()), 0);
    EXPECT_EQ(readFile(missing), bytesOf(sampleTable()));
}

// Whether the file rule can tell the named object from one made later that was handed the same
// number: it counts the birth time only where the file system keeps it for the object's life.
bool keepsBirthTime(const std::string& name) {
    FilePlace place;
    std::size_t count = 0;
    readFileStart(name, nullptr, 0, count, &place);
    return place.entryFound && place.entry.generation != 0;
}

// The mark of a file that could not be read stays with that file: a file made after the load that
// the file system handed the same number (ext4 hands a freed one out again at once) is saved.
TEST(LoadAndSave, AFileMadeAfterTheLoadIsNotHeldToTheMarkOfOneThatHadItsNumber) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";
    writeFile(name, patternBytes(320, 6));
    chmod(name.c_str(), 0200);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(name.c_str(), nobodyId, nobodyId), 0);
    }
    if (!keepsBirthTime(name)) {
        GTEST_SKIP() << "the file system here keeps no birth times for good";
    }
    ActAsNobody nobody;
    ScoreTable table{};
    ASSERT_EQ(loadScores(name.c_str(), table), 1);
    ino_t number = statusOf(name).st_ino;
    ASSERT_EQ(unlink(name.c_str()), 0);
    writeFile(name, patternBytes(320, 7));
    if (statusOf(name).st_ino != number) {
        GTEST_SKIP() << "the file system handed the new file another number";
    }

    EXPECT_EQ(saveScores(name.c_str(), sampleTable()), 0);
    EXPECT_EQ(readFile(name), bytesOf(sampleTable()));
}

// The id of a process that has ended, and a process that runs until it is stopped.
pid_t endedProcess() {
    pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
}

pid_t runningProcess() {
    pid_t child = fork();
    if (child == 0) {
        pause();
        _exit(0);
    }
    return child;
}

void stop(pid_t child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// A save clears the new files that saves of the same table left when their process died, and
// leaves alone a save in progress and every other file.
TEST(SaveScores, ClearsWhatSavesOfEndedProcessesLeftAndNothingElse) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";
    pid_t ended = endedProcess();
    pid_t running = runningProcess();
    auto leftover = [&](pid_t owner, unsigned attempt, const std::string& table) {
        std::string leftoverName = saveFileName(folder / table, owner, attempt).string();
        writeFile(leftoverName, "part");
        return leftoverName.substr(folder.path().string().size() + 1);
    };
    leftover(ended, 0, "highscores.dat");
    leftover(getpid(), 3, "highscores.dat");
    std::string inProgress = leftover(running, 0, "highscores.dat");
    std::string otherTable = leftover(ended, 0, "other.dat");
    writeFile(folder / "highscores.dat.save-notes", "mine");

    int result = saveScores(name.c_str(), sampleTable());
    stop(running);

    EXPECT_EQ(result, 0);
    std::vector<std::string> expected{"highscores.dat", "highscores.dat.save-notes", inProgress,
                                      otherTable};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderContents(folder.path()), expected);
}

// Saves killed at random moments: the file always holds one whole table, and the next save
// leaves nothing beside it.
TEST(SaveScores, AKilledSaveLeavesAWholeTableAndTheNextSaveClearsUp) {
    TempFolder folder;
    std::string name = folder / "highscores.dat";
    ScoreTable other = tableOf(patternBytes(320, 8));
    ASSERT_EQ(saveScores(name.c_str(), other), 0);
    for (int round = 0; round < 30; ++round) {
        pid_t saver = fork();
        if (saver == 0) {
            for (;;) {
                saveScores(name.c_str(), sampleTable());
            }
        }
        usleep(static_cast<useconds_t>(200 + round * 97 % 1500));
        stop(saver);
        std::string bytes = readFile(name);
        EXPECT_TRUE(bytes == bytesOf(sampleTable()) || bytes == bytesOf(other)) << round;
    }
    ASSERT_EQ(saveScores(name.c_str(), other), 0);
    EXPECT_EQ(folderContents(folder.path()), std::vector<std::string>{"highscores.dat"});
}

// How a saver sees the system, beyond its user and groups.
enum class Seen {
    asItIs,
    unmapped,     // from a user namespace of its own with no id map: the user, root and every
                  // other user show as the overflow id
    hardlinksOff, // with fs.protected_hardlinks showing 0: others may name the user's links
};

// Saves the sample table as the user (with the given groups) in a child process that sees the
// system as asked. The save's result, or 77 when the system cannot be shown so here.
int saveAsUser(const std::string& name, uid_t user, const std::vector<gid_t>& groups, Seen seen,
               const std::string& zero) {
    pid_t child = fork();
    if (child == 0) {
        if (seen == Seen::hardlinksOff &&
            (unshare(CLONE_NEWNS) != 0 ||
             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             mount(zero.c_str(), "/proc/sys/fs/protected_hardlinks", nullptr, MS_BIND, nullptr) !=
                 0)) {
            _exit(77);
        }
        if (setgroups(groups.size(), groups.data()) != 0 || setresgid(user, user, user) != 0 ||
            setresuid(user, user, user) != 0) {
            _exit(2);
        }
        if (seen == Seen::unmapped && unshare(CLONE_NEWUSER) != 0) {
            _exit(77);
        }
        _exit(saveScores(name.c_str(), sampleTable()));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// A link in the table's place is followed only when no other user could have put it there, nor
// any folder on the way to it: it is the saver's own or root's, or it lies in a folder of theirs
// that nobody else may write, and so does each folder above it up to the start, or that folder is
// the saver's own or root's in a sticky folder of theirs. Any other user's link is refused, also
// in that user's own folder: the file it points at, and the save files beside that, stay.
TEST(SaveScores, FollowsOnlyALinkNoOtherUserCouldHavePutAtItsName) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "links of other users need root to make";
    }
    constexpr uid_t ann = 1001, ben = 1002;
    constexpr gid_t players = 2000;
    // Where the link lies in the case's folder, and what more there is to it.
    enum class Place {
        inFolder,
        secondName,  // the link has another name beside the folder
        inOwnFolder, // the link lies in a folder of the saver's own (0755) in the case's folder
    };
    struct Case {
        const char* what;
        uid_t folderOwner;
        gid_t folderGroup;
        mode_t folderMode;
        uid_t linkOwner;
        bool followed;
        Place place = Place::inFolder;
        Seen seen = Seen::asItIs;
    } cases[] = {
        {"another user's link in a sticky folder", 0, 0, 01777, ann, false},
        {"the saver's own link in a sticky folder", 0, 0, 01777, ben, true},
        {"root's link in root's sticky folder", 0, 0, 01777, 0, true},
        {"the saver's own link in a sticky group folder", 0, players, 03770, ben, true},
        {"the saver's own link in another user's sticky folder", ann, ann, 01777, ben, false},
        {"the saver's own link with a second name in a sticky folder", 0, 0, 01777, ben, false,
         Place::secondName},
        // Another user may have given it its name there, and the saver removed its own since.
        {"the saver's own link in a sticky folder, fs.protected_hardlinks off", 0, 0, 01777, ben,
         false, Place::inFolder, Seen::hardlinksOff},
        {"another user's link in a group folder", 0, players, 02770, ann, false},
        // Another member may have moved it there from anywhere in the folder.
        {"the saver's own link in a group folder", 0, players, 02770, ben, false},
        {"the folder owner's link in a group folder of another user", ann, players, 02770, ann,
         false},
        {"another user's link in that user's folder only it may write", ann, ann, 0755, ann, false},
        {"another user's link in the saver's own folder", ben, ben, 0755, ann, true},
        {"another user's link in root's folder that only root may write", 0, 0, 0755, ann, true},
        // Another member may have moved the saver's folder, link and all, there.
        {"the saver's own link in its own folder in a group folder", 0, players, 02770, ben, false,
         Place::inOwnFolder},
        {"the saver's own link in its own folder in another user's folder", ann, ann, 0755, ben,
         false, Place::inOwnFolder},
        {"the saver's own link in its own folder in a sticky group folder", 0, players, 03770, ben,
         true, Place::inOwnFolder},
        {"the saver's own link in its own folder in its own folder", ben, ben, 0755, ben, true,
         Place::inOwnFolder},
        {"another user's link in a sticky folder, without an id map", 0, 0, 01777, ann, false,
         Place::inFolder, Seen::unmapped},
        {"the saver's own link in its own folder, without an id map", ben, ben, 0755, ben, false,
         Place::inFolder, Seen::unmapped},
    };
    pid_t ended = endedProcess();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder top;
        std::string shared = top / "shared", home = top / "home";
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(chown(shared.c_str(), c.folderOwner, c.folderGroup), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(chown(home.c_str(), ben, ben), 0);
        std::string target = home + "/victim.dat";
        std::string leftover = saveFileName(target, ended, 0).string();
        for (const std::string& file : {target, leftover}) {
            writeFile(file, patternBytes(400, 7));
            ASSERT_EQ(chown(file.c_str(), ben, ben), 0);
        }
        std::string linkFolder = shared;
        if (c.place == Place::inOwnFolder) {
            linkFolder = shared + "/mine";
            ASSERT_EQ(mkdir(linkFolder.c_str(), 0755), 0);
            ASSERT_EQ(chown(linkFolder.c_str(), ben, ben), 0);
        }
        std::string name = linkFolder + "/highscores.dat";
        ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
        ASSERT_EQ(lchown(name.c_str(), c.linkOwner, c.linkOwner), 0);
        if (c.place == Place::secondName) {
            ASSERT_EQ(linkat(AT_FDCWD, name.c_str(), AT_FDCWD, (top / "other").c_str(), 0), 0);
        }
        std::string zero = top / "zero";
        writeFile(zero, "0\n");

        int result = saveAsUser(name, ben, {players}, c.seen, zero);
        if (result == 77) {
            std::printf("skipped: %s: the system cannot be shown so here\n", c.what);
            continue;
        }

        EXPECT_EQ(result, c.followed ? 0 : 1);
        EXPECT_TRUE(fs::is_symlink(name));
        EXPECT_EQ(readFile(target), c.followed ? bytesOf(sampleTable()) : patternBytes(400, 7));
        EXPECT_EQ(fs::exists(leftover), !c.followed);
        EXPECT_EQ(folderContents(linkFolder), std::vector<std::string>{"highscores.dat"});
    }
}

} // namespace
