// Tallyvex sessions: the built program runs in a private folder on a given standard input, and its
// whole output, its exit status and the score file's bytes afterwards are compared exactly.
#include "scores/scores.h"
#include "tests/support/overlay_mount.h"
#include "tests/support/quiet_clock.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Outcome {
    std::string output;
    int status = -1; // the exit status; -1 when the program did not end by itself in time
};

// What runs as "nobody" must lie where "nobody" can reach it, and the build folder may lie in a
// folder only root can enter: such a run gets a copy of the program (and under Wine, of the
// Windows program) in a folder of its own that every user may enter but not change.
class ReachableProgram {
  public:
    ReachableProgram() {
        chmod(folder_.path().c_str(), 0755);
        path_ = copy(TALLYVEX);
#ifdef TALLYVEX_EXE
        copy(TALLYVEX_EXE);
#endif
    }
    const std::string& path() const {
        return path_;
    }

  private:
    std::string copy(const std::filesystem::path& program) {
        std::string copied = folder_ / program.filename().string();
        std::filesystem::copy_file(program, copied);
        chmod(copied.c_str(), 0755);
        return copied;
    }
    TempFolder folder_;
    std::string path_;
};

// Input given while the program runs: once its output holds `shown` (a whole line: under Wine the
// output arrives line by line), `act` runs and `rest` is typed.
struct Midway {
    std::string shown;
    std::function<void()> act;
    std::string rest;
};

// Waits up to the quiet-machine seconds given for the text in the program's output.
bool waitForOutput(const TempFolder& folder, const std::string& text, double seconds) {
    QuietClock clock;
    while (readFile(folder / "stdout").find(text) == std::string::npos) {
        if (clock.seconds() >= seconds)
            return false;
        usleep(100000);
    }
    return true;
}

// Runs Tallyvex in the folder with the arguments and standard input; as "nobody" when asked and
// the tests run as root. A program that does not end within a quiet machine's minute is killed.
Outcome runTallyvex(const TempFolder& folder, const std::vector<std::string>& args,
                    const std::string& input, bool asNobody, const Midway* midway = nullptr) {
    bool switchUser = asNobody && geteuid() == 0;
    std::unique_ptr<ReachableProgram> copy;
    std::string program = TALLYVEX;
    if (switchUser) {
        copy = std::make_unique<ReachableProgram>();
        program = copy->path();
    }
    std::vector<char*> argv{program.data()};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    int typed[2] = {-1, -1};
    if (midway != nullptr && pipe(typed) != 0) {
        return {};
    }
    writeFile(folder / "stdin", input);
    writeFile(folder / "stdout", "");
    pid_t child = fork();
    if (child == 0) {
        int in = midway != nullptr ? typed[0] : open((folder / "stdin").c_str(), O_RDONLY);
        int out = open((folder / "stdout").c_str(), O_WRONLY | O_TRUNC);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            chdir(folder.path().c_str()) != 0) {
            _exit(126);
        }
        if (midway != nullptr) {
            close(typed[1]);
        }
        if (switchUser &&
            (setgroups(0, nullptr) != 0 || setgid(nobodyId) != 0 || setuid(nobodyId) != 0)) {
            _exit(126);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (midway != nullptr) {
        close(typed[0]);
        if (write(typed[1], input.data(), input.size()) == static_cast<ssize_t>(input.size()) &&
            waitForOutput(folder, midway->shown, 60)) {
            midway->act();
            [[maybe_unused]] ssize_t ignored =
                write(typed[1], midway->rest.data(), midway->rest.size());
        }
        close(typed[1]);
    }
    int status = 0;
    QuietClock clock;
    while (clock.seconds() < 60 && waitpid(child, &status, WNOHANG) == 0) {
        usleep(100000);
    }
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return Outcome{readFile(folder / "stdout"), -1};
    }
    return Outcome{readFile(folder / "stdout"), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The file every session starts from: short, long and unterminated names, empty slots with and
// without numbers, negative numbers, and ten bytes behind the table that only a save drops.
ScoreTable sampleTable() {
    struct Row {
        const char* name;
        std::size_t size;
        int32_t score, peak, lives;
    };
    const Row rows[scoreTableSize] = {
        {"alice\0zzzz", 10, 50, 60, 3}, {"bartholomew", 11, 40, 45, 2},
        {"carol123", 8, 30, 31, 1},     {"", 0, 0, 0, 0},
        {"dave", 4, -5, 0, -1},         {"ABCDEFGHIJKLMNOPQRST", 20, 20, 21, 0},
        {"evelyn7", 7, 10, 12, 3},      {"", 0, 7, 8, 9},
        {"frank", 5, 5, 5, 1},          {"gina", 4, 1, 1, 0},
    };
    ScoreTable table{};
    for (int i = 0; i < scoreTableSize; ++i) {
        std::memcpy(table.entries[i].name, rows[i].name, rows[i].size);
        table.entries[i].score = rows[i].score;
        table.entries[i].peak = rows[i].peak;
        table.entries[i].lives = rows[i].lives;
    }
    return table;
}

std::string bytesOf(const ScoreTable& table) {
    return std::string(reinterpret_cast<const char*>(&table), sizeof table);
}

const std::string sampleFile = bytesOf(sampleTable()) + "trailing..";

const std::string listing = "ID\tUsername\tScore\t\tPeak\t\tLives\n"
                            "0\talice\t\t50\t\t60\t\t3\n"
                            "1\tbartholomew\t40\t\t45\t\t2\n"
                            "2\tcarol123\t30\t\t31\t\t1\n"
                            "3\t\t\t0\t\t0\t\t0\n"
                            "4\tdave\t\t-5\t\t0\t\t-1\n"
                            "5\tABCDEFGHIJKLMNOPQRS\t20\t\t21\t\t0\n"
                            "6\tevelyn7\t\t10\t\t12\t\t3\n"
                            "7\t\t\t7\t\t8\t\t9\n"
                            "8\tfrank\t\t5\t\t5\t\t1\n"
                            "9\tgina\t\t1\t\t1\t\t0\n"
                            "\n";
const std::string mainMenu = listing + "\nWhat do you want to do?\n"
                                       "1 - Remove a score\n"
                                       "2 - Modify a score\n"
                                       "3 - Quit\n";
const std::string modifyMenu = "What do you want to do?\n"
                               "1 - Change the username\n"
                               "2 - Change the score\n"
                               "3 - Change the lives\n"
                               "4 - Change everything\n"
                               "> ";

// The session's file: the sample file as it is, one an ordinary user may only read or only write
// (the session then runs as "nobody"), or a named pipe in its place.
enum class FileState { plain, readOnly, writeOnly, pipe };

struct Session {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string output;
    int status;
    // The change the file must show afterwards; none means the file must be untouched.
    std::function<void(ScoreTable&)> change;
    FileState file = FileState::plain;
};

// Failure reports name the session rather than dump its bytes.
void PrintTo(const Session& session, std::ostream* out) {
    *out << session.name;
}

const auto unchanged = [](ScoreTable&) {};

const Session sessions[] = {
    {"QuitLeavesTheFileUntouched", {"scores.dat"}, "3\n", mainMenu + "> Quitting...\n", 0, {}},
    {"NoArgumentAsksForTheName",
     {},
     "  scores.dat 3\n",
     "Enter the filename: " + mainMenu + "> Quitting...\n",
     0,
     {}},
    {"TwoArgumentsAskForTheName",
     {"other.dat", "more"},
     "scores.dat\n3\n",
     "Enter the filename: " + mainMenu + "> Quitting...\n",
     0,
     {}},
    {"DoubleDashAndANameAreTwoArgumentsAndAskForTheName",
     {"--", "scores.dat"},
     "scores.dat\n3\n",
     "Enter the filename: " + mainMenu + "> Quitting...\n",
     0,
     {}},
    {"AnOptionBesideAnotherArgumentAsksForTheName",
     {"--help", "scores.dat"},
     "scores.dat\n3\n",
     "Enter the filename: " + mainMenu + "> Quitting...\n",
     0,
     {}},
    {"DoubleDashAloneIsTheFileName", {"--"}, "\n", "Could not open file: --\n", 1, {}},
    {"AnUnknownOptionAloneIsTheFileName",
     {"--bogus"},
     "\n",
     "Could not open file: --bogus\n",
     1,
     {}},
    {"MissingFileOnTheCommandLineIsNamedWhole",
     {"no such folder/a rather long file name.dat"},
     "\n",
     "Could not open file: no such folder/a rather long file name.dat\n",
     1,
     {}},
    {"MissingFileAtThePromptIsNamedWhole",
     {},
     "a-file-name-far-longer-than-nineteen.dat\n",
     "Enter the filename: Could not open file: a-file-name-far-longer-than-nineteen.dat\n",
     1,
     {}},
    {"FolderCannotBeOpened", {"."}, "", "Could not open file: .\n", 1, {}},
    {"MainMenuSkipsBlankLinesAsksAgainAfterWordsAndShowsAllAfterOtherNumbers",
     {"scores.dat"},
     "\n\nabc\n99999999999\n7 3\n3\n",
     mainMenu + "> > > Invalid choice.\n" + mainMenu + "> Quitting...\n",
     0,
     {}},
    {"RemoveRefusesBadIdsThenMovesTheEntriesBelowUp",
     {"scores.dat"},
     "1\n-1\n10 0\nx\n0\n",
     mainMenu + "> Enter score ID: Invalid ID.\nEnter score ID: Invalid ID.\n"
                "Enter score ID: Invalid ID.\nEnter score ID: ",
     0,
     [](ScoreTable& t) {
         for (int i = 0; i < 9; ++i) {
             t.entries[i] = t.entries[i + 1];
         }
         t.entries[9] = ScoreEntry{};
     }},
    {"RemoveTheLastEntryLeavesAnAllZeroSlot",
     {"scores.dat"},
     "1\n9\n",
     mainMenu + "> Enter score ID: ",
     0,
     [](ScoreTable& t) { t.entries[9] = ScoreEntry{}; }},
    {"NewScoreIsAskedForAgainUntilANumberThatFits",
     {"scores.dat"},
     "2\n2 junk\n2\nabc\n4294967296\n-2147483648 7\n",
     mainMenu + "> Enter score ID: " + modifyMenu +
         "Current score: 30\nEnter new score: Enter new score: Enter new score: "
         "Score changed to '-2147483648' successfully.\n\n",
     0,
     [](ScoreTable& t) { t.entries[2].score = -2147483647 - 1; }},
    {"ChangeEverythingTakesTheNumberBehindTheNameAndKeepsPeakAndOldBytes",
     {"scores.dat"},
     "2\n0\n4\nbob 42\n-7\n",
     mainMenu + "> Enter score ID: " + modifyMenu +
         "Current username: alice\nEnter new username: Username changed to 'bob' successfully.\n\n"
         "Current score: 50\nEnter new score: Score changed to '42' successfully.\n\n"
         "Current lives: 3\nEnter new lives: Lives changed to '-7' successfully.\n\n",
     0,
     [](ScoreTable& t) {
         std::memcpy(t.entries[0].name, "bob", 4);
         t.entries[0].score = 42;
         t.entries[0].lives = -7;
     }},
    {"LongNameTypedBehindTheChoiceKeepsTenCharacters",
     {"scores.dat"},
     "2\n5\n4 abcdefghijklmnop 9\n1\n",
     mainMenu + "> Enter score ID: " + modifyMenu +
         "Current username: ABCDEFGHIJKLMNOPQRS\nEnter new username: "
         "Username changed to 'abcdefghij' successfully.\n\n"
         "Current score: 20\nEnter new score: Score changed to '9' successfully.\n\n"
         "Current lives: 0\nEnter new lives: Lives changed to '1' successfully.\n\n",
     0,
     [](ScoreTable& t) {
         std::memcpy(t.entries[5].name, "abcdefghij", 11);
         t.entries[5].score = 9;
         t.entries[5].lives = 1;
     }},
    {"ModifyMenuNumberOutOfRangeSavesTheTableUnchanged",
     {"scores.dat"},
     "2\n3\n5\n",
     mainMenu + "> Enter score ID: " + modifyMenu + "Invalid choice.\nReturning to main.\n",
     0,
     unchanged},
    {"ModifyMenuWordSavesTheTableUnchanged",
     {"scores.dat"},
     "2\n3\nlives\n",
     mainMenu + "> Enter score ID: " + modifyMenu + "Invalid choice.\nReturning to main.\n",
     0,
     unchanged},
    {"EndOfInputAtTheNamePrompt", {}, "", "Enter the filename: ", 1, {}},
    {"EndOfInputAtTheMainMenu", {"scores.dat"}, "abc", mainMenu + "> > ", 1, {}},
    {"EndOfInputAtTheIdPrompt", {"scores.dat"}, "1\n", mainMenu + "> Enter score ID: ", 1, {}},
    {"EndOfInputAtTheModifyMenu",
     {"scores.dat"},
     "2\n0\n",
     mainMenu + "> Enter score ID: " + modifyMenu,
     1,
     {}},
    {"EndOfInputAtTheNewUsername",
     {"scores.dat"},
     "2\n0\n1\n \n",
     mainMenu + "> Enter score ID: " + modifyMenu + "Current username: alice\nEnter new username: ",
     1,
     {}},
    {"EndOfInputAtTheNewLivesAfterANewName",
     {"scores.dat"},
     "2\n0\n4\nbob\n1\nx\n",
     mainMenu + "> Enter score ID: " + modifyMenu +
         "Current username: alice\nEnter new username: Username changed to 'bob' successfully.\n\n"
         "Current score: 50\nEnter new score: Score changed to '1' successfully.\n\n"
         "Current lives: 3\nEnter new lives: Enter new lives: ",
     1,
     {}},
    {"FailedSaveIsReportedAndLeavesTheFile",
     {"scores.dat"},
     "1\n0\n",
     mainMenu + "> Enter score ID: Could not write file: scores.dat\n",
     1,
     {},
     FileState::readOnly},
    {"AWriteOnlyFileCannotBeOpened",
     {"scores.dat"},
     "\n",
     "Could not open file: scores.dat\n",
     1,
     {},
     FileState::writeOnly},
    {"APipeCannotBeOpenedAndIsNotWaitedOn",
     {"scores.dat"},
     "\n",
     "Could not open file: scores.dat\n",
     1,
     {},
     FileState::pipe},
};

class TallyvexSession : public testing::TestWithParam<Session> {};

// Puts the session's file in place; whether the session must run as an ordinary user.
bool prepareFile(const std::string& file, FileState state) {
    if (state == FileState::pipe) {
        EXPECT_EQ(mkfifo(file.c_str(), 0666), 0);
        return false;
    }
    writeFile(file, sampleFile);
    if (state == FileState::plain) {
        return false;
    }
    chmod(file.c_str(), state == FileState::readOnly ? 0444 : 0200);
    return true;
}

// The file is the sample file unchanged, or still a pipe.
void expectUntouched(const std::string& file, FileState state) {
    if (state == FileState::pipe) {
        EXPECT_TRUE(std::filesystem::is_fifo(file));
        return;
    }
    if (state == FileState::writeOnly) {
        chmod(file.c_str(), 0600); // readable again for a test run by an ordinary user
    }
    EXPECT_EQ(readFile(file), sampleFile);
}

TEST_P(TallyvexSession, PrintsExactlyAndLeavesTheExpectedFile) {
    const Session& session = GetParam();
    TempFolder folder;
    std::string file = folder / "scores.dat";
    bool asNobody = prepareFile(file, session.file);

    Outcome run = runTallyvex(folder, session.args, session.input, asNobody);

    EXPECT_EQ(run.output, session.output);
    EXPECT_EQ(run.status, session.status);
    if (session.change) {
        ScoreTable expected = sampleTable();
        session.change(expected);
        EXPECT_EQ(readFile(file), bytesOf(expected));
    } else {
        expectUntouched(file, session.file);
    }
}

// A file that turns into a pipe, or into one the operator may only write, between the load and
// the save is not written: the save is reported, without waiting on the pipe.
TEST(TallyvexSave, AFileThatBecameAPipeOrUnreadableIsNotWritten) {
    for (FileState state : {FileState::pipe, FileState::writeOnly}) {
        SCOPED_TRACE(static_cast<int>(state));
        TempFolder folder;
        std::string file = folder / "scores.dat";
        writeFile(file, sampleFile);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(file.c_str(), nobodyId, nobodyId), 0);
        }
        // The table is listed once the file was loaded.
        Midway midway{"3 - Quit\n",
                      [&] {
                          std::filesystem::remove(file);
                          prepareFile(file, state);
                      },
                      "1\n0\n"};

        Outcome run = runTallyvex(folder, {"scores.dat"}, "", true, &midway);

        EXPECT_EQ(run.output, mainMenu + "> Enter score ID: Could not write file: scores.dat\n");
        EXPECT_EQ(run.status, 1);
        expectUntouched(file, state);
    }
}

// A table that lies in an overlay's lower layer, as on a live system or in a container's root, is
// saved at the first try: opening it for the save copies it up, with a new birth time under the
// same number, and it is still the table the load read.
TEST(TallyvexSave, ATableInAnOverlaysLowerLayerIsSavedAtTheFirstTry) {
#ifdef TALLYVEX_EXE
    GTEST_SKIP() << "under Wine the Windows program opens nothing past a Linux mount point, "
                    "which the overlay is";
#endif
    OverlayMount overlay([](const std::filesystem::path& lower) {
        std::filesystem::create_directory(lower / "game");
        writeFile(lower / "game/scores.dat", sampleFile);
    });
    if (!overlay.mounted()) {
        GTEST_SKIP() << overlay.why();
    }
    TempFolder folder;
    std::string file = (overlay.merged() / "game/scores.dat").string();

    Outcome run = runTallyvex(folder, {file}, "1\n9\n", false);

    EXPECT_EQ(run.output, mainMenu + "> Enter score ID: ");
    EXPECT_EQ(run.status, 0);
    ScoreTable expected = sampleTable();
    expected.entries[9] = ScoreEntry{};
    EXPECT_EQ(readFile(file), bytesOf(expected));
}

// --help (or -h) and --version alone print and end at once: nothing is read, and no file of that
// name opened.
TEST(TallyvexStart, HelpAndVersionPrintAndEnd) {
    const struct {
        const char* option;
        std::string begins;
    } cases[] = {{"--help", "Usage: tallyvex [FILE]\n"},
                 {"-h", "Usage: tallyvex [FILE]\n"},
                 {"--version", "tallyvex " BRINX_VERSION "\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        TempFolder folder;
        writeFile(folder / c.option, sampleFile);

        Outcome run = runTallyvex(folder, {c.option}, "", false);

        EXPECT_EQ(run.output.substr(0, c.begins.size()), c.begins);
        EXPECT_EQ(run.output.find("Enter the filename"), std::string::npos);
        EXPECT_EQ(run.status, 0);
    }
}

#ifndef TALLYVEX_EXE // descriptors of the Linux program; the Windows program has handles instead
// Started with standard output and standard error closed, Tallyvex opens them on /dev/null before
// it opens the table, so that no file of its own takes their numbers and nothing printed lands in
// one. They are looked at while it waits for the menu choice, the table loaded.
TEST(TallyvexStart, ClosedStandardDescriptorsAreOpenedOnDevNull) {
    TempFolder folder;
    writeFile(folder / "scores.dat", sampleFile);
    int typed[2];
    ASSERT_EQ(pipe(typed), 0);
    pid_t child = fork();
    if (child == 0) {
        if (dup2(typed[0], 0) < 0 || chdir(folder.path().c_str()) != 0)
            _exit(126);
        close(typed[0]);
        close(typed[1]);
        close(1);
        close(2);
        execl(TALLYVEX, TALLYVEX, "scores.dat", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(typed[0]);
    auto target = [&](int descriptor) {
        std::error_code error;
        return std::filesystem::read_symlink(
                   "/proc/" + std::to_string(child) + "/fd/" + std::to_string(descriptor), error)
            .string();
    };
    bool onDevNull = false;
    QuietClock clock;
    while (!onDevNull && clock.seconds() < 10) {
        onDevNull = target(1) == "/dev/null" && target(2) == "/dev/null";
        if (!onDevNull)
            usleep(100000);
    }
    EXPECT_TRUE(onDevNull) << "descriptor 1: " << target(1) << ", descriptor 2: " << target(2);
    ASSERT_EQ(write(typed[1], "3\n", 2), 2); // Quit
    close(typed[1]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile(folder / "scores.dat"), sampleFile);
}
#endif

INSTANTIATE_TEST_SUITE_P(Tallyvex, TallyvexSession, testing::ValuesIn(sessions),
                         [](const testing::TestParamInfo<Session>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
