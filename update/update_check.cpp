// The start-up update check: asks once whether the user wants it, remembers the answer in
// check_for_updates.txt, makes sure a Python installation is likely to be usable, and calls
// checkVersion of the update script checkpy3.py through an embedded Python interpreter that
// lives only while checkForUpdates waits for it, in a process of its own (python_script.h). The
// flow and every text the user sees are here.
#include "update/update_check.h"

#include "update/python_script.h"

#include "os/messages.h"
#include "os/os.h"

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char* const settingsFileName = "check_for_updates.txt";
const char* const markerFileName = "dirCheckFile.txt";

const char* const settingsFileFatalText =
    "A fatal error has occurred. Could not create file 'check_for_updates.txt'. Program will now "
    "close.\n(If you are not already, try running the program as an Administrator)";
const char* const markerFileFatalText =
    "A fatal error has occurred. Could not create file 'dirCheckFile.txt'. Program will now "
    "close.\n(If you are not already, try running the program as an Administrator)";
const char* const checkQuestionText =
    "Would you like Brinx to check for updates each time it starts up?\n(Edit the "
    "'check_for_updates.txt' file to change)";
const char* const foldersWarningText =
    "The 'Lib' and/or 'DLLs' directories for Python are not in the\nprogram folder. If you "
    "already have Python 3 installed you can continue anyway, otherwise the program will skip "
    "the update check. Continue? (This message will not be displayed again if you click 'Yes')";
const char* const scriptMissingText =
    "The file 'checkpy3.py' is missing. Update checking cannot continue.";
const char* const scriptTamperedText =
    "The file 'checkpy3.py' has been tampered with. Update checking cannot continue.";
const char* const updateRequiredText = "You need to update the program.";

[[noreturn]] void fatalError(const char* text) {
    osMessageBox(text, "Fatal Error", msg::mbOk | msg::mbIconWarning);
    std::exit(1);
}

#ifdef _WIN32
// Opens a settings file for reading ("r") or writing ("w"). A folder cannot be opened as a file,
// but the C library here opens one happily, so a folder of that name counts as a file that cannot
// be opened.
std::FILE* openSettingsFile(const char* name, const char* mode) {
    if (osFileKind(name) == FileKind::Folder)
        return nullptr;
    return std::fopen(name, mode);
}

// Whether the marker file is there; it counts only when it can be opened.
bool markerPresent() {
    std::FILE* marker = openSettingsFile(markerFileName, "r");
    if (!marker)
        return false;
    std::fclose(marker);
    return true;
}

// Nothing on Windows can end the game between making a settings file and writing it.
struct HeldEndSignals {
    HeldEndSignals() {}
};
#else
// While a settings file is made and written, the signals that end the game (a session that ends,
// Ctrl+C, the terminal closed) wait, so the game never ends with an empty file in place of the
// answer, which would turn the check off without asking again.
class HeldEndSignals {
  public:
    HeldEndSignals() {
        sigset_t endSignals;
        sigemptyset(&endSignals);
        sigaddset(&endSignals, SIGTERM);
        sigaddset(&endSignals, SIGINT);
        sigaddset(&endSignals, SIGHUP);
        sigprocmask(SIG_BLOCK, &endSignals, &before_);
    }
    ~HeldEndSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    HeldEndSignals(const HeldEndSignals&) = delete;
    HeldEndSignals& operator=(const HeldEndSignals&) = delete;

  private:
    sigset_t before_;
};

// Opens a settings file for reading ("r") or writing ("w"), but only as a regular file: a pipe,
// socket or device of that name counts as a file that cannot be opened, and opening never waits
// for a pipe's other end. Writing never follows a link, so a link planted in a shared folder
// cannot make the game create or empty a file elsewhere.
std::FILE* openSettingsFile(const char* name, const char* mode) {
    bool writing = mode[0] == 'w';
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                (writing ? O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW : O_RDONLY);
    int descriptor = open(name, flags, 0666);
    if (descriptor < 0)
        return nullptr;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, mode);
    if (!file)
        close(descriptor);
    return file;
}

// Whether the marker file is there. A regular file counts when it can be opened; a pipe, socket
// or device of that name counts by its existence alone and is never opened; a folder does not
// count.
bool markerPresent() {
    struct stat status {};
    if (stat(markerFileName, &status) != 0 || S_ISDIR(status.st_mode))
        return false;
    if (!S_ISREG(status.st_mode))
        return true;
    int descriptor = open(markerFileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}
#endif

// Whether the settings file can be made in the working folder, found by making it as it will be
// written: a file that was not there before is taken away again, so nothing stands in its place
// while the question is up.
bool canCreate(const char* name) {
    HeldEndSignals held;
    bool existed = osFileKind(name) != FileKind::Missing;
    std::FILE* file = openSettingsFile(name, "w");
    if (!file)
        return false;
    std::fclose(file);
    if (!existed)
        std::remove(name);
    return true;
}

// The first start in this folder: asks whether to check for updates and writes the answer,
// "1" or "0" with no line end. Ends the process when the file cannot be created. The file is
// written whole once the question is answered, so a game ended while the question is up leaves
// none, and the next start asks again.
void askAndRememberCheckSetting() {
    if (!canCreate(settingsFileName))
        fatalError(settingsFileFatalText);
    int answer =
        osMessageBox(checkQuestionText, "Check For Updates", msg::mbYesNo | msg::mbIconQuestion);
    {
        HeldEndSignals held;
        std::FILE* file = openSettingsFile(settingsFileName, "w");
        if (file) {
            std::fprintf(file, "%s", answer == msg::idYes ? "1" : "0");
            std::fclose(file);
            return;
        }
    }
    fatalError(settingsFileFatalText);
}

// Reads the opened settings file and closes it: only a first character "1" turns the check on.
bool settingTurnsCheckOn(std::FILE* file) {
    int first = std::fgetc(file);
    std::fclose(file);
    return first == '1';
}

// Whether the check is on for this start. A settings file just written that cannot be opened
// again leaves the check off for this start.
bool updateCheckWanted() {
    std::FILE* file = openSettingsFile(settingsFileName, "r");
    if (!file) {
        askAndRememberCheckSetting();
        file = openSettingsFile(settingsFileName, "r");
        if (!file)
            return false;
    }
    return settingTurnsCheckOn(file);
}

// Whether an interpreter placed beside the program is likely: Lib and then DLLs both folders.
bool pythonFoldersPresent() {
    return osFileKind("Lib") == FileKind::Folder && osFileKind("DLLs") == FileKind::Folder;
}

// Whether to go on with the check: yes when the folders are present or the user agreed before
// (the marker file exists); otherwise the user is asked, and a Yes is remembered in the marker.
// Ends the process when the marker cannot be created.
bool pythonUsable() {
    if (markerPresent())
        return true;
    if (pythonFoldersPresent())
        return true;
    if (osMessageBox(foldersWarningText, "Warning", msg::mbYesNo | msg::mbIconWarning) == msg::idNo)
        return false;
    std::FILE* marker = openSettingsFile(markerFileName, "w");
    if (!marker)
        fatalError(markerFileFatalText);
    std::fclose(marker);
    return true;
}

// Tells the user what they must know of the script's answer.
void tellScriptAnswer(ScriptAnswer answer) {
    switch (answer) {
    case ScriptAnswer::Missing:
        osMessageBox(scriptMissingText, "Warning", msg::mbOk | msg::mbIconWarning);
        break;
    case ScriptAnswer::Tampered:
        osMessageBox(scriptTamperedText, "Warning", msg::mbOk | msg::mbIconWarning);
        break;
    case ScriptAnswer::UpdateRequired:
        osMessageBox(updateRequiredText, "Update Required", msg::mbOk | msg::mbIconWarning);
        break;
    case ScriptAnswer::NoUpdate:
        break;
    }
}

// The script's run started before the check, while the window opened, when nothing was left to
// ask; checkForUpdates takes its answer where it would have started the script.
ScriptRun earlyRun;

// Whether the check will run the script with no question asked: the settings file begins with
// "1", and the marker is there or the Python folders are. The files are looked at as the check
// looks at them, so that the look never waits either.
bool scriptRunsWithoutAsking() {
    std::FILE* file = openSettingsFile(settingsFileName, "r");
    return file && settingTurnsCheckOn(file) && (markerPresent() || pythonFoldersPresent());
}

} // namespace

void startUpdateScriptEarly() {
    if (!earlyRun.started && scriptRunsWithoutAsking())
        earlyRun = startUpdateScript(osExecutableFolder());
}

void checkForUpdates() {
    if (!updateCheckWanted() || !pythonUsable()) {
        // The files changed since the early look: the script's answer is not wanted.
        if (earlyRun.started)
            abandonUpdateScript(earlyRun);
        return;
    }
    // A runtime that is missing or cannot start cannot import the script either: the user is
    // told, as for a missing script, and the game goes on.
    tellScriptAnswer(earlyRun.started ? awaitUpdateScript(earlyRun)
                                      : askUpdateScript(osExecutableFolder()));
}
