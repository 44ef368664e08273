// The start-up update check against the real embedded interpreter: small checkpy3.py scripts are
// written into a temporary game folder, the settings files into a temporary working folder, and
// message boxes are answered and recorded by the scripted backend. This test program stands for
// the game: the check starts it again as the update script's process.
#include "backends/scripted/scripted_os.h"
#include "os/messages.h"
#include "tests/support/temp_folder.h"
#include "tests/support/time_limit.h"
#include "update/update_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Boxes compare and print whole, so a failure shows which box differs.
namespace scripted {
bool operator==(const MessageBox& a, const MessageBox& b) {
    return a.text == b.text && a.title == b.title && a.style == b.style;
}
std::ostream& operator<<(std::ostream& out, const MessageBox& box) {
    return out << "{\"" << box.title << "\", \"" << box.text << "\", " << box.style << "}";
}
} // namespace scripted

namespace {

const scripted::MessageBox checkQuestion{
    "Would you like Brinx to check for updates each time it starts up?\n(Edit the "
    "'check_for_updates.txt' file to change)",
    "Check For Updates", msg::mbYesNo | msg::mbIconQuestion};
const scripted::MessageBox foldersWarning{
    "The 'Lib' and/or 'DLLs' directories for Python are not in the\nprogram folder. If you "
    "already have Python 3 installed you can continue anyway, otherwise the program will skip "
    "the update check. Continue? (This message will not be displayed again if you click 'Yes')",
    "Warning", msg::mbYesNo | msg::mbIconWarning};
const scripted::MessageBox settingsFileFatal{
    "A fatal error has occurred. Could not create file 'check_for_updates.txt'. Program will now "
    "close.\n(If you are not already, try running the program as an Administrator)",
    "Fatal Error", msg::mbOk | msg::mbIconWarning};
const scripted::MessageBox markerFileFatal{
    "A fatal error has occurred. Could not create file 'dirCheckFile.txt'. Program will now "
    "close.\n(If you are not already, try running the program as an Administrator)",
    "Fatal Error", msg::mbOk | msg::mbIconWarning};
const scripted::MessageBox scriptMissing{
    "The file 'checkpy3.py' is missing. Update checking cannot continue.", "Warning",
    msg::mbOk | msg::mbIconWarning};
const scripted::MessageBox scriptTampered{
    "The file 'checkpy3.py' has been tampered with. Update checking cannot continue.", "Warning",
    msg::mbOk | msg::mbIconWarning};
const scripted::MessageBox updateRequired{"You need to update the program.", "Update Required",
                                          msg::mbOk | msg::mbIconWarning};

using Boxes = std::vector<scripted::MessageBox>;

// Whether a Python runtime was ever loaded into this process, the game's: it never should be.
bool pythonLoadedHere() {
    return readFile("/proc/self/maps").find("libpython") != std::string::npos;
}

// A checkVersion that answers 1 only to the arguments the game must pass.
const char* const answersOne = "def checkVersion(name, version):\n"
                               "    return 1 if (name, version) == ('brinx', '1.0') else 0\n";
const char* const answersZero = "def checkVersion(name, version):\n    return 0\n";

// A fresh game folder and working folder for every test; the test runs in the working folder.
class UpdateCheck : public testing::Test {
  protected:
    void SetUp() override {
        scripted::reset();
        fs::create_directories(gameFolder);
        fs::create_directories(workFolder);
        inWorkFolder.emplace(workFolder);
        scripted::script.executableFolder = gameFolder.string();
    }

    // The check on, with the Python folders in the working folder, where the game looks for them.
    void turnCheckOn() {
        writeFile("check_for_updates.txt", "1");
        fs::create_directory("Lib");
        fs::create_directory("DLLs");
    }

    void writeScript(const fs::path& folder, const std::string& source) {
        writeFile(folder / "checkpy3.py", source);
    }

    // A module that leaves a marker file when it runs at all, and a checkpy3.py made of it that
    // asks for an update.
    std::string plantedModule() const {
        return "open(r'" + plantedMarker().string() + "', 'w').close()\n";
    }
    std::string plantedScript() const { return plantedModule() + answersOne; }
    fs::path plantedMarker() const { return root / "planted-script-ran"; }

    TempFolder temp;
    fs::path root = temp.path();
    fs::path gameFolder = root / "game";
    fs::path workFolder = root / "work";
    std::optional<WorkingFolder> inWorkFolder;
};

// Names a case of a table after its description.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& param) const {
        std::string name = param.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

// ---- The call into the script ----------------------------------------------------------------

struct ScriptCase {
    const char* what;
    std::string source;
    Boxes boxes;
};
void PrintTo(const ScriptCase& c, std::ostream* out) {
    *out << c.what;
}

class ScriptAnswers : public UpdateCheck, public testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptAnswers, ShowsOnlyWhatTheUserMustKnowAndStopsTheInterpreter) {
    turnCheckOn();
    writeScript(gameFolder, GetParam().source);
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, GetParam().boxes);
    EXPECT_FALSE(pythonLoadedHere());
}

const std::string checkVersionReturning = "def checkVersion(name, version):\n    return ";

INSTANTIATE_TEST_SUITE_P(
    UpdateCheck, ScriptAnswers,
    testing::Values(
        ScriptCase{"one", answersOne, {updateRequired}},
        ScriptCase{"true", checkVersionReturning + "True\n", {updateRequired}},
        ScriptCase{"two", checkVersionReturning + "2\n", {}}, ScriptCase{"zero", answersZero, {}},
        ScriptCase{"the string 1", checkVersionReturning + "'1'\n", {}},
        ScriptCase{"none", "def checkVersion(name, version):\n    pass\n", {}},
        ScriptCase{"too big for a long", checkVersionReturning + "2 ** 80\n", {}},
        ScriptCase{"raises", "def checkVersion(name, version):\n    raise RuntimeError('x')\n", {}},
        ScriptCase{"wrong arguments", "def checkVersion():\n    return 1\n", {}},
        ScriptCase{
            "asks to exit", "import sys\ndef checkVersion(name, version):\n    sys.exit(1)\n", {}},
        ScriptCase{
            "syntax error", "def checkVersion(name, version)\n    return 1\n", {scriptMissing}},
        ScriptCase{"raises while imported", "raise ImportError('x')\n", {scriptMissing}},
        ScriptCase{"exits while imported", "import sys\nsys.exit(3)\n", {scriptMissing}},
        // A process that ends without answering says nothing, whatever its status.
        ScriptCase{"ends its process with status 80",
                   "import os\ndef checkVersion(name, version):\n    os._exit(80)\n",
                   {scriptMissing}},
        ScriptCase{"ends its process with status 80 while imported",
                   "import os\nos._exit(80)\n",
                   {scriptMissing}},
        ScriptCase{"no checkVersion",
                   "def checkversion(name, version):\n    return 1\n",
                   {scriptTampered}},
        ScriptCase{"checkVersion not callable", "checkVersion = 1\n", {scriptTampered}}),
    CaseName());

TEST_F(UpdateCheck, AMissingScriptIsReported) {
    turnCheckOn();
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, Boxes{scriptMissing});
    EXPECT_FALSE(pythonLoadedHere());
}

TEST_F(UpdateCheck, TheInterpreterStartsAfreshAtEveryCall) {
    turnCheckOn();
    for (int run = 0; run < 12; ++run) {
        writeScript(gameFolder, run % 2 ? answersOne : answersZero);
        scripted::script.boxes.clear();
        checkForUpdates();
        EXPECT_EQ(scripted::script.boxes, run % 2 ? Boxes{updateRequired} : Boxes{}) << run;
    }
    EXPECT_FALSE(pythonLoadedHere());
}

// ---- Where the script may come from ----------------------------------------------------------

// Sets an environment variable for one test.
struct ScopedVariable {
    ScopedVariable(const char* variable, const std::string& value) : name(variable) {
        setenv(variable, value.c_str(), 1);
    }
    ~ScopedVariable() { unsetenv(name); }
    const char* name;
};

TEST_F(UpdateCheck, AScriptInTheWorkingFolderNeverRuns) {
    turnCheckOn();
    writeScript(workFolder, plantedScript());
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, Boxes{scriptMissing});
    EXPECT_FALSE(fs::exists(plantedMarker()));

    scripted::script.boxes.clear();
    writeScript(gameFolder, answersZero);
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, Boxes{});
    EXPECT_FALSE(fs::exists(plantedMarker()));
}

TEST_F(UpdateCheck, TheGameFolderLeadsTheSearchPathAndTheWorkingFolderIsNotOnIt) {
    turnCheckOn();
    writeScript(gameFolder,
                "import os, sys\n"
                "def checkVersion(name, version):\n"
                "    path = [os.path.abspath(entry) for entry in sys.path]\n"
                "    return int(path[0] == r'" +
                    gameFolder.string() +
                    "'\n"
                    "               and r'" +
                    workFolder.string() +
                    "' not in path\n"
                    "               and sys.flags.no_user_site == 1\n"
                    "               and not [name for name in os.environ\n"
                    "                        if name.upper().startswith('PYTHON')\n"
                    "                        and name not in ('PYTHONNOUSERSITE',\n"
                    "                                         'PYTHONDONTWRITEBYTECODE')]\n"
                    "               and sys.dont_write_bytecode)\n");
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, Boxes{updateRequired});
}

TEST_F(UpdateCheck, TheWorkingFolderServesWhenItIsTheGamesFolder) {
    turnCheckOn();
    writeScript(workFolder, answersOne);
    scripted::script.executableFolder = workFolder.string();
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, Boxes{updateRequired});
}

TEST_F(UpdateCheck, AGameFolderThatIsNotAbsoluteIsNotSearched) {
    turnCheckOn();
    writeScript(workFolder, plantedScript());
    scripted::script.executableFolder = ".";
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, Boxes{scriptMissing});
    EXPECT_FALSE(fs::exists(plantedMarker()));
}

TEST_F(UpdateCheck, TheEnvironmentCannotBringInAnotherScript) {
    turnCheckOn();
    fs::path planted = root / "planted";
    fs::create_directories(planted);
    writeScript(planted, plantedScript());
    std::string userSite = std::string(".local/lib/python") + PYTHON_VERSION + "/site-packages";
    fs::create_directories(root / "home" / userSite);
    writeScript(root / "home" / userSite, plantedScript());
    // Run at start-up by an interpreter that reads these folders.
    writeFile(planted / "sitecustomize.py", plantedModule());
    writeFile(root / "home" / userSite / "usercustomize.py", plantedModule());
    writeScript(gameFolder, answersZero);
    {
        ScopedVariable path("PYTHONPATH", planted.string());
        ScopedVariable home("PYTHONHOME", planted.string());
        ScopedVariable user("PYTHONUSERBASE", (root / "home" / ".local").string());
        ScopedVariable startup("PYTHONSTARTUP", (planted / "checkpy3.py").string());
        checkForUpdates();
    }
    EXPECT_EQ(scripted::script.boxes, Boxes{});
    EXPECT_FALSE(fs::exists(plantedMarker()));
}

TEST_F(UpdateCheck, AModulePlantedInTheWorkingFolderNeverRuns) {
    turnCheckOn();
    writeScript(gameFolder, "import helper\ndef checkVersion(name, version):\n    return 0\n");
    for (const char* module : {"helper.py", "sitecustomize.py", "encodings.py"})
        writeFile(workFolder / module, plantedModule());
    checkForUpdates(); // helper is nowhere the script may look, so the import fails
    EXPECT_EQ(scripted::script.boxes, Boxes{scriptMissing});
    EXPECT_FALSE(fs::exists(plantedMarker()));
}

TEST_F(UpdateCheck, NoBytecodeIsWrittenBesideTheGame) {
    turnCheckOn();
    writeFile(gameFolder / "helper.py", "ANSWER = 1\n");
    writeScript(gameFolder,
                "import helper\ndef checkVersion(name, version):\n    return helper.ANSWER\n");
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, Boxes{updateRequired});
    EXPECT_FALSE(fs::exists(gameFolder / "__pycache__"));
}

TEST_F(UpdateCheck, TheGamesSignalHandlingIsLeftAsItWas) {
    turnCheckOn();
    writeScript(gameFolder, answersZero);
    auto gameHandler = [](int) {};
    auto previousInterrupt = std::signal(SIGINT, gameHandler);
    auto previousPipe = std::signal(SIGPIPE, SIG_DFL);
    checkForUpdates();
    EXPECT_EQ(std::signal(SIGINT, previousInterrupt), +gameHandler);
    EXPECT_EQ(std::signal(SIGPIPE, previousPipe), SIG_DFL);
}

TEST_F(UpdateCheck, TheAnswerArrivesWhenTheGameIgnoresItsChildrensEnd) {
    turnCheckOn();
    writeScript(gameFolder, answersOne);
    auto previous = std::signal(SIGCHLD, SIG_IGN);
    checkForUpdates();
    EXPECT_EQ(std::signal(SIGCHLD, previous), SIG_IGN);
    EXPECT_EQ(scripted::script.boxes, Boxes{updateRequired});
}

// ---- The script started early, while the window opens ----------------------------------------

// The same start with the early start and without it: the same boxes, the same files.
struct EarlyCase {
    const char* what;
    std::string setting;
    bool folders, marker;
    std::vector<int> answers;
    Boxes boxes;
};
void PrintTo(const EarlyCase& c, std::ostream* out) {
    *out << c.what;
}

class EarlyStart : public UpdateCheck, public testing::WithParamInterface<EarlyCase> {};

TEST_P(EarlyStart, ChangesNothingTheUserSees) {
    for (bool early : {false, true}) {
        fs::path round = workFolder / (early ? "early" : "not-early");
        fs::create_directories(round);
        inWorkFolder.emplace(round);
        writeFile("check_for_updates.txt", GetParam().setting);
        if (GetParam().folders) {
            fs::create_directory("Lib");
            fs::create_directory("DLLs");
        }
        if (GetParam().marker)
            writeFile("dirCheckFile.txt", "");
        writeScript(gameFolder, answersOne);
        scripted::reset();
        scripted::script.executableFolder = gameFolder.string();
        scripted::script.answers.assign(GetParam().answers.begin(), GetParam().answers.end());
        if (early)
            startUpdateScriptEarly();
        checkForUpdates();
        EXPECT_EQ(scripted::script.boxes, GetParam().boxes) << (early ? "early" : "not early");
        EXPECT_EQ(fs::exists("dirCheckFile.txt"), GetParam().marker || !GetParam().answers.empty())
            << (early ? "early" : "not early");
    }
}

INSTANTIATE_TEST_SUITE_P(
    UpdateCheck, EarlyStart,
    testing::Values(EarlyCase{"the_folders", "1", true, false, {}, {updateRequired}},
                    EarlyCase{"the_marker", "1", false, true, {}, {updateRequired}},
                    EarlyCase{"check_off", "0", true, true, {}, {}},
                    EarlyCase{"a_question_pending",
                              "1",
                              false,
                              false,
                              {msg::idYes},
                              {foldersWarning, updateRequired}}),
    CaseName());

// This process's children, running or ended and not yet collected.
std::vector<pid_t> children() {
    std::vector<pid_t> found;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        for (pid_t child; list >> child;)
            found.push_back(child);
    }
    return found;
}

// The check turned off while the window opened: the early process is gone, collected, by the
// time the check returns, and the script never ran in it, not even its import.
TEST_F(UpdateCheck, AnEarlyStartWhoseAnswerIsNoLongerWantedIsEndedUnrun) {
    turnCheckOn();
    writeScript(gameFolder, plantedScript());
    std::vector<pid_t> before = children();
    startUpdateScriptEarly();
    std::vector<pid_t> started = children();
    for (pid_t child : before)
        started.erase(std::remove(started.begin(), started.end(), child), started.end());
    ASSERT_EQ(started.size(), 1u) << "no process started early";
    writeFile("check_for_updates.txt", "0");
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, Boxes{});
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(started[0])))
        << "the early process is left, running or uncollected";
    EXPECT_FALSE(fs::exists(plantedMarker()));
}

TEST_F(UpdateCheck, TheEarlyLookNeverWaitsOnAPipe) {
    auto looksWithoutWaiting = [] {
        EXPECT_EXIT(
            {
                endProcessAfter(20);
                startUpdateScriptEarly();
                std::fprintf(stderr, "looked");
                std::exit(0);
            },
            testing::ExitedWithCode(0), "looked");
    };
    ASSERT_EQ(mkfifo("check_for_updates.txt", 0600), 0);
    looksWithoutWaiting();
    fs::remove("check_for_updates.txt");
    writeFile("check_for_updates.txt", "1");
    ASSERT_EQ(mkfifo("dirCheckFile.txt", 0600), 0);
    looksWithoutWaiting();
}

// ---- The settings file -----------------------------------------------------------------------

struct SettingCase {
    const char* what;
    std::string content;
    bool checkOn;
};
void PrintTo(const SettingCase& c, std::ostream* out) {
    *out << c.what;
}

class SettingsFile : public UpdateCheck, public testing::WithParamInterface<SettingCase> {};

TEST_P(SettingsFile, OnlyAFirstCharacterOneTurnsTheCheckOn) {
    turnCheckOn();
    writeFile("check_for_updates.txt", GetParam().content);
    writeScript(gameFolder, answersOne);
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, GetParam().checkOn ? Boxes{updateRequired} : Boxes{});
    EXPECT_EQ(readFile("check_for_updates.txt"), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    UpdateCheck, SettingsFile,
    testing::Values(SettingCase{"one", "1", true}, SettingCase{"ten", "10", true},
                    SettingCase{"one_line_end", "1\n", true}, SettingCase{"space_one", " 1", false},
                    SettingCase{"zero", "0", false}, SettingCase{"letter", "y", false},
                    SettingCase{"empty", "", false}),
    CaseName());

struct FirstStartCase {
    const char* what;
    int answer;
    std::string remembered;
    Boxes boxes;
};
void PrintTo(const FirstStartCase& c, std::ostream* out) {
    *out << c.what;
}

class FirstStart : public UpdateCheck, public testing::WithParamInterface<FirstStartCase> {};

TEST_P(FirstStart, AsksOnceAndRemembersTheAnswer) {
    fs::create_directory("Lib");
    fs::create_directory("DLLs");
    writeScript(gameFolder, answersOne);
    scripted::script.answers = {GetParam().answer};
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, GetParam().boxes);
    EXPECT_EQ(readFile("check_for_updates.txt"), GetParam().remembered);

    // The next start asks nothing.
    Boxes firstBoxes = scripted::script.boxes;
    scripted::script.boxes.clear();
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, Boxes(firstBoxes.begin() + 1, firstBoxes.end()));
}

INSTANTIATE_TEST_SUITE_P(
    UpdateCheck, FirstStart,
    testing::Values(FirstStartCase{"Yes", msg::idYes, "1", {checkQuestion, updateRequired}},
                    FirstStartCase{"No", msg::idNo, "0", {checkQuestion}}),
    CaseName());

// ---- The Python folders and the marker file --------------------------------------------------

struct FoldersCase {
    const char* what;
    FileKind lib, dlls;
    bool warned;
};
void PrintTo(const FoldersCase& c, std::ostream* out) {
    *out << c.what;
}

class PythonFolders : public UpdateCheck, public testing::WithParamInterface<FoldersCase> {};

void makeName(const char* name, FileKind kind) {
    if (kind == FileKind::Folder)
        fs::create_directory(name);
    else if (kind == FileKind::File)
        writeFile(name, "");
}

TEST_P(PythonFolders, AreBothNeededToSkipTheWarning) {
    writeFile("check_for_updates.txt", "1");
    makeName("Lib", GetParam().lib);
    makeName("DLLs", GetParam().dlls);
    writeScript(gameFolder, answersOne);
    checkForUpdates(); // the warning, if any, answered No
    EXPECT_EQ(scripted::script.boxes,
              GetParam().warned ? Boxes{foldersWarning} : Boxes{updateRequired});
    EXPECT_FALSE(fs::exists("dirCheckFile.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    UpdateCheck, PythonFolders,
    testing::Values(FoldersCase{"both_folders", FileKind::Folder, FileKind::Folder, false},
                    FoldersCase{"DLLs_a_file", FileKind::Folder, FileKind::File, true},
                    FoldersCase{"Lib_a_file", FileKind::File, FileKind::Folder, true},
                    FoldersCase{"no_DLLs", FileKind::Folder, FileKind::Missing, true},
                    FoldersCase{"no_Lib", FileKind::Missing, FileKind::Folder, true},
                    FoldersCase{"neither", FileKind::Missing, FileKind::Missing, true}),
    CaseName());

TEST_F(UpdateCheck, NoToTheFoldersWarningSkipsThisStartOnly) {
    writeFile("check_for_updates.txt", "1");
    writeScript(gameFolder, answersOne);
    scripted::script.answers = {msg::idNo, msg::idNo};
    checkForUpdates();
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, (Boxes{foldersWarning, foldersWarning}));
    EXPECT_FALSE(fs::exists("dirCheckFile.txt"));
}

TEST_F(UpdateCheck, YesToTheFoldersWarningIsRememberedInAnEmptyMarker) {
    writeFile("check_for_updates.txt", "1");
    writeScript(gameFolder, answersOne);
    scripted::script.answers = {msg::idYes};
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, (Boxes{foldersWarning, updateRequired}));
    ASSERT_EQ(osFileKind("dirCheckFile.txt"), FileKind::File);
    EXPECT_EQ(readFile("dirCheckFile.txt"), "");

    scripted::script.boxes.clear();
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, Boxes{updateRequired});
}

TEST_F(UpdateCheck, AMarkerThatIsAFolderDoesNotCount) {
    writeFile("check_for_updates.txt", "1");
    fs::create_directory("dirCheckFile.txt");
    checkForUpdates(); // answered No
    EXPECT_EQ(scripted::script.boxes, Boxes{foldersWarning});
}

TEST_F(UpdateCheck, AFirstStartWithoutPythonFoldersAsksBothQuestions) {
    writeScript(gameFolder, answersOne);
    scripted::script.answers = {msg::idYes, msg::idYes};
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, (Boxes{checkQuestion, foldersWarning, updateRequired}));
    EXPECT_EQ(readFile("check_for_updates.txt"), "1");
    EXPECT_EQ(readFile("dirCheckFile.txt"), "");
}

// ---- The two fatal errors --------------------------------------------------------------------

// Checked in the child process as it exits: the boxes shown, in order, and no interpreter.
Boxes expectedBeforeExit;

void reportBoxesAtExit() {
    bool asExpected = scripted::script.boxes == expectedBeforeExit && !pythonLoadedHere();
    std::fprintf(stderr, asExpected ? "boxes as expected\n" : "boxes differ\n");
    for (const scripted::MessageBox& box : scripted::script.boxes)
        std::fprintf(stderr, "box: %s: %s\n", box.title.c_str(), box.text.c_str());
}

// Runs the check in a child process, which it must end with status 1 after exactly the boxes
// expected. With a time allowed, a check still waiting then is ended by SIGALRM.
void expectFatalEnd(unsigned secondsAllowed = 0) {
    EXPECT_EXIT(
        {
            if (secondsAllowed != 0)
                endProcessAfter(secondsAllowed);
            std::atexit(reportBoxesAtExit);
            checkForUpdates();
        },
        testing::ExitedWithCode(1), "boxes as expected");
}

// The child is forked where the test stands, so the parent's tear-down clears its folders.
using FatalError = UpdateCheck;

TEST_F(FatalError, WhenTheSettingsFileCannotBeCreated) {
    fs::create_directory("check_for_updates.txt");
    fs::create_directory("Lib");
    fs::create_directory("DLLs");
    writeScript(gameFolder, answersOne);
    expectedBeforeExit = {settingsFileFatal};
    expectFatalEnd();
}

TEST_F(FatalError, WhenTheMarkerFileCannotBeCreated) {
    writeFile("check_for_updates.txt", "1");
    fs::create_directory("dirCheckFile.txt");
    writeScript(gameFolder, answersOne);
    scripted::script.answers = {msg::idYes};
    expectedBeforeExit = {foldersWarning, markerFileFatal};
    expectFatalEnd();
}

// ---- The script's process -------------------------------------------------------------------

// The game's process limit lowered by the script to one process, a count long reached: the answer
// comes all the same, the game goes on, and the script's process is collected. Root is never held
// to the limit, so there the game runs as "nobody". The hard limit stays, and the game takes its
// limit back once the check is over, so that what runs at its exit (a sanitizer's leak check
// makes a thread) is not held to it.
TEST_F(UpdateCheck, AProcessLimitReachedWhileTheScriptRunsLeavesTheGameGoingOn) {
    turnCheckOn();
    writeScript(gameFolder, "import os, resource\n"
                            "def checkVersion(name, version):\n"
                            "    game = os.getppid()\n"
                            "    hard = resource.prlimit(game, resource.RLIMIT_NPROC)[1]\n"
                            "    resource.prlimit(game, resource.RLIMIT_NPROC, (1, hard))\n"
                            "    return 1\n");
    expectedBeforeExit = {updateRequired};
    EXPECT_EXIT(
        {
            if (geteuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(nobodyId) != 0 || setuid(nobodyId) != 0))
                std::exit(2);
            std::atexit(reportBoxesAtExit);
            checkForUpdates();
            rlimit limit{};
            getrlimit(RLIMIT_NPROC, &limit);
            if (limit.rlim_cur != 1)
                std::exit(4); // the script never lowered it: the test proves nothing
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NPROC, &limit);
            std::exit(children().empty() ? 0 : 3);
        },
        testing::ExitedWithCode(0), "boxes as expected");
}

// ---- Settings names that are no files ---------------------------------------------------------

// What anyone can leave under a settings name in a shared folder.
enum class Planted { Pipe, Socket, LinkToNothing, LinkToDevice };

struct PlantedCase {
    const char* what;
    Planted planted;
};
void PrintTo(const PlantedCase& c, std::ostream* out) {
    *out << c.what;
}

// Leaves the thing under the name; a link to nothing points at `missing`.
void plant(const char* name, Planted planted, const fs::path& missing) {
    switch (planted) {
    case Planted::Pipe:
        ASSERT_EQ(mkfifo(name, 0666), 0);
        break;
    case Planted::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
        int listening = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(listening);
        break;
    }
    case Planted::LinkToNothing:
        fs::create_symlink(missing, name);
        break;
    case Planted::LinkToDevice:
        fs::create_symlink("/dev/zero", name);
        break;
    }
}

const PlantedCase pipeCase{"pipe", Planted::Pipe};
const PlantedCase socketCase{"socket", Planted::Socket};
const PlantedCase linkToDeviceCase{"link_to_a_device", Planted::LinkToDevice};

// A pipe or socket under the settings name is never waited on: the start ends at once as for a
// settings file that cannot be created. (The user's own links, and links and pipes of other users,
// are tried as real users by settings_files_users.sh.)
class PlantedSettingsFile : public UpdateCheck, public testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedSettingsFile, EndsTheStartAtOnceWithTheFatalError) {
    plant("check_for_updates.txt", GetParam().planted, root / "elsewhere");
    expectedBeforeExit = {settingsFileFatal};
    expectFatalEnd(10);
}

INSTANTIATE_TEST_SUITE_P(UpdateCheck, PlantedSettingsFile, testing::Values(pipeCase, socketCase),
                         CaseName());

// The marker counts by its existence: whatever stands under its name, other than a folder, skips
// the folder warning, and nothing of it is waited on.
class PlantedMarker : public UpdateCheck, public testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedMarker, CountsWithoutWaiting) {
    writeFile("check_for_updates.txt", "1");
    writeScript(gameFolder, answersOne);
    plant("dirCheckFile.txt", GetParam().planted, root / "elsewhere");
    TimeLimit limit(10);
    checkForUpdates();
    EXPECT_FALSE(limit.expired()) << "the check waited on dirCheckFile.txt";
    EXPECT_EQ(scripted::script.boxes, Boxes{updateRequired});
}

INSTANTIATE_TEST_SUITE_P(UpdateCheck, PlantedMarker,
                         testing::Values(pipeCase, socketCase, linkToDeviceCase), CaseName());

// The user's own link to nothing names no marker yet: the warning comes, and its Yes makes the
// marker where the link points, which then counts.
TEST_F(UpdateCheck, AMarkerLinkOfTheUsersOwnToNothingIsFollowed) {
    writeFile("check_for_updates.txt", "1");
    writeScript(gameFolder, answersOne);
    plant("dirCheckFile.txt", Planted::LinkToNothing, root / "elsewhere");
    scripted::script.answers = {msg::idYes};
    checkForUpdates();
    checkForUpdates();
    EXPECT_EQ(scripted::script.boxes, (Boxes{foldersWarning, updateRequired, updateRequired}));
    EXPECT_EQ(readFile(root / "elsewhere"), "");
    EXPECT_TRUE(fs::is_symlink("dirCheckFile.txt"));
}

// The marker is looked at under the file rule: a link that another user left under its name in
// a shared sticky folder does not count, whether it points at a file or at nothing, so the
// warning comes (and its No skips the check for this start).
TEST_F(UpdateCheck, AMarkerLinkOfAnotherUserDoesNotCount) {
    if (geteuid() != 0)
        GTEST_SKIP() << "links of other users need root to make";
    constexpr uid_t ann = 1001, ben = 1002;
    ASSERT_EQ(chmod(workFolder.c_str(), 01777), 0);
    writeFile("check_for_updates.txt", "1");
    writeFile(root / "file", "");
    for (const char* target : {"file", "nothing"}) {
        SCOPED_TRACE(target);
        fs::create_symlink(root / target, "dirCheckFile.txt");
        ASSERT_EQ(lchown("dirCheckFile.txt", ann, ann), 0);
        scripted::script.boxes.clear();
        scripted::script.answers = {msg::idNo};
        {
            ActAsUser player(ben, ben);
            checkForUpdates();
        }
        EXPECT_EQ(scripted::script.boxes, Boxes{foldersWarning});
        fs::remove("dirCheckFile.txt");
    }
}

// ---- No Python, or one that cannot start ------------------------------------------------------

// Whether this system lets a process change its own view of the file system (a mount namespace,
// which needs root): the cases below hide files from the check that way.
bool canHideFiles() {
    pid_t child = fork();
    if (child == 0)
        _exit(unshare(CLONE_NEWNS) == 0 &&
                      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                  ? 0
                  : 1);
    int status = 1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// From here on this process and its children see each of the names covered by an empty file or
// folder, as on a machine without them.
bool hideFromHere(const std::vector<fs::path>& names, const fs::path& emptyFolder) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        return false;
    for (const fs::path& name : names) {
        fs::path cover = fs::is_directory(name) ? emptyFolder : fs::path("/dev/null");
        if (mount(cover.c_str(), name.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
    }
    return !names.empty();
}

// Every Python 3 runtime library the system's loader knows of.
std::vector<fs::path> pythonLibraries() {
    std::vector<fs::path> libraries;
    std::FILE* listing = popen("ldconfig -p", "r");
    char line[1024];
    while (listing && std::fgets(line, sizeof line, listing)) {
        std::string entry = line;
        std::string::size_type arrow = entry.find(" => ");
        if (entry.find("libpython3") != std::string::npos && arrow != std::string::npos)
            libraries.push_back(fs::canonical(entry.substr(arrow + 4, entry.size() - arrow - 5)));
    }
    if (listing)
        pclose(listing);
    return libraries;
}

// Every Python 3 standard library folder: without it a runtime cannot start.
std::vector<fs::path> pythonStandardLibraries() {
    std::vector<fs::path> folders;
    for (const char* base : {"/usr/lib", "/usr/local/lib"}) {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(base, error))
            if (entry.is_directory() && entry.path().filename().string().rfind("python3.", 0) == 0)
                folders.push_back(entry.path());
    }
    return folders;
}

struct WithoutPythonCase {
    const char* what;
    std::vector<fs::path> (*hidden)();
};
void PrintTo(const WithoutPythonCase& c, std::ostream* out) {
    *out << c.what;
}

class WithoutPython : public UpdateCheck, public testing::WithParamInterface<WithoutPythonCase> {};

TEST_P(WithoutPython, TheScriptCountsAsMissingAndTheGameGoesOn) {
    if (!canHideFiles())
        GTEST_SKIP() << "this system lets no process hide files from itself (needs root)";
    turnCheckOn();
    writeScript(gameFolder, answersOne);
    fs::create_directory(root / "empty");
    std::vector<fs::path> hidden = GetParam().hidden();
    expectedBeforeExit = {scriptMissing};
    EXPECT_EXIT(
        {
            if (!hideFromHere(hidden, root / "empty"))
                std::exit(2);
            std::atexit(reportBoxesAtExit);
            checkForUpdates();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "boxes as expected");
}

INSTANTIATE_TEST_SUITE_P(UpdateCheck, WithoutPython,
                         testing::Values(WithoutPythonCase{"no_Python_library", pythonLibraries},
                                         WithoutPythonCase{"a_runtime_that_cannot_start",
                                                           pythonStandardLibraries}),
                         CaseName());

} // namespace

// This program is also the update script's process, as the game is.
int main(int argc, char** argv) {
    int scriptStatus = 0;
    if (runUpdateScriptProcess(scriptStatus))
        return scriptStatus;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
