// The start-up update check: asks once whether the user wants it, remembers the answer in
// check_for_updates.txt, makes sure a Python installation is likely to be usable, and calls
// checkVersion of the update script checkpy3.py through an embedded Python interpreter that
// lives only while checkForUpdates waits for it, in a process of its own (python_script.h). The
// flow and every text the user sees are here.
#include "update/update_check.h"

#include "update/python_script.h"

#include "files/file_system.h"
#include "os/messages.h"
#include "os/os.h"

#include <cstdlib>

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

// The settings files are read and written as the high-score file is (files/file_system.h): a
// link is followed only when no other user could have planted it, a dangling one of the user's
// own included; nothing ever waits on a pipe or socket; a write makes a complete new file and
// gives it the name, or fails and leaves what was there; the signals that end the game wait for
// it, so the game never ends with an empty file in place of the answer, which would turn the
// check off without asking again.

// Reads the settings file's first character: false when it cannot be read (missing, or not a
// file that can be read without waiting); otherwise `checkOn` says whether the character is "1"
// (an empty file, /dev/null among them, turns the check off).
bool readCheckSetting(bool& checkOn) {
    char first = 0;
    std::size_t count = 0;
    if (readFileStart(settingsFileName, &first, 1, count) != ReadOutcome::read)
        return false;
    checkOn = count == 1 && first == '1';
    return true;
}

// Whether the marker file is there, looked at under the file rule like the settings file, so
// that no link is followed that another user could have put there. It counts by its existence
// alone and its content is never read: a file, even one the user may not read, a device, a pipe
// or a socket counts; a folder does not, nor does a link that may not be followed, whatever it
// points at (a Yes to the warning then fails to write through it, as for the settings file).
bool markerPresent() {
    std::size_t count = 0;
    FilePlace place;
    ReadOutcome outcome = readFileStart(markerFileName, nullptr, 0, count, &place);
    return outcome == ReadOutcome::read || (outcome == ReadOutcome::refused && place.entryFound &&
                                            !place.entryIsFolder && !place.entryIsLink);
}

// The first start in this folder: asks whether to check for updates and writes the answer,
// "1" or "0" with no line end. Ends the process when the file cannot be created or the answer
// cannot be written whole (a full disk, a file-size limit): a failed write leaves no file, so the
// next start asks again. The file is written only once the question is answered, so a game ended
// while the question is up leaves none either. A file of the player's own that they may write but
// not read is asked about too, and the answer is written over it in place; it cannot be read
// back, so the check stays off for this start.
void askAndRememberCheckSetting() {
    // Found by trying what the write does first, so that the question never comes when its answer
    // cannot be kept. Nothing is left in the file's place while the question is up.
    if (!canWriteWholeFile(settingsFileName, Unreadable::overwrite))
        fatalError(settingsFileFatalText);
    int answer =
        osMessageBox(checkQuestionText, "Check For Updates", msg::mbYesNo | msg::mbIconQuestion);
    const char* remembered = answer == msg::idYes ? "1" : "0";
    if (!writeWholeFile(settingsFileName, remembered, 1, {}, Unreadable::overwrite))
        fatalError(settingsFileFatalText);
}

// Whether the check is on for this start. A settings file just written that cannot be read
// again leaves the check off for this start.
bool updateCheckWanted() {
    bool checkOn = false;
    if (!readCheckSetting(checkOn)) {
        askAndRememberCheckSetting();
        readCheckSetting(checkOn);
    }
    return checkOn;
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
    if (!writeWholeFile(markerFileName, "", 0))
        fatalError(markerFileFatalText);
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
    bool checkOn = false;
    return readCheckSetting(checkOn) && checkOn && (markerPresent() || pythonFoldersPresent());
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
