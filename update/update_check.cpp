// The start-up update check: asks once whether the user wants it, remembers the answer in
// check_for_updates.txt, makes sure a Python installation is likely to be usable, and calls
// checkVersion of the update script checkpy3.py through an embedded CPython interpreter that
// lives only inside checkForUpdates.
//
// The script is code the game runs, so it is taken only from the game's own folder: the
// interpreter is started isolated from the environment (PYTHONPATH, PYTHONHOME and the user's
// site folder are not read), the game's folder comes first on the module search path, the
// working folder is never added to it, and no bytecode cache is written beside the game.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "update/update_check.h"

#include "platform/messages.h"
#include "platform/os.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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
    osMessageBox(text, "Fatal Error", MB_OK | MB_ICONWARNING);
    std::exit(1);
}

// Opens a settings file for reading. On Windows a folder cannot be opened as a file, but the C
// library here opens one happily, so a folder of that name counts as a file that cannot be
// opened.
std::FILE* openForReading(const char* name) {
    if (osFileKind(name) == FileKind::Folder)
        return nullptr;
    return std::fopen(name, "r");
}

// The first start in this folder: asks whether to check for updates and writes the answer,
// "1" or "0" with no line end. Ends the process when the file cannot be created.
void askAndRememberCheckSetting() {
    std::FILE* file = std::fopen(settingsFileName, "w");
    if (!file)
        fatalError(settingsFileFatalText);
    int answer = osMessageBox(checkQuestionText, "Check For Updates", MB_YESNO | MB_ICONQUESTION);
    std::fprintf(file, "%s", answer == IDYES ? "1" : "0");
    std::fclose(file);
}

// Whether the check is on for this start: only a first character "1" turns it on. A settings
// file just written that cannot be opened again leaves the check off for this start.
bool updateCheckWanted() {
    std::FILE* file = openForReading(settingsFileName);
    if (!file) {
        askAndRememberCheckSetting();
        file = openForReading(settingsFileName);
        if (!file)
            return false;
    }
    int first = std::fgetc(file);
    std::fclose(file);
    return first == '1';
}

// Whether an interpreter placed beside the program is likely: Lib and then DLLs both folders.
bool pythonFoldersPresent() {
    return osFileKind("Lib") == FileKind::Folder && osFileKind("DLLs") == FileKind::Folder;
}

// Whether to go on with the check: yes when the folders are present or the user agreed before
// (the marker file exists); otherwise the user is asked, and a Yes is remembered in the marker.
// Ends the process when the marker cannot be created.
bool pythonUsable() {
    if (std::FILE* marker = openForReading(markerFileName)) {
        std::fclose(marker);
        return true;
    }
    if (pythonFoldersPresent())
        return true;
    if (osMessageBox(foldersWarningText, "Warning", MB_YESNO | MB_ICONWARNING) == IDNO)
        return false;
    std::FILE* marker = std::fopen(markerFileName, "w");
    if (!marker)
        fatalError(markerFileFatalText);
    std::fclose(marker);
    return true;
}

// Puts the game's folder in front of the module search path, so the update script and whatever
// it imports come from beside the game first. A folder that is not absolute would be looked up
// from the working folder, so then nothing is put there and the script is not found.
bool putGameFolderFirst() {
    std::string folder = osExecutableFolder();
    if (folder.empty() || folder.front() != '/')
        return false;
    PyObject* searchPath = PySys_GetObject("path"); // borrowed
    PyObject* entry = PyUnicode_DecodeFSDefault(folder.c_str());
    bool put = searchPath && entry && PyList_Insert(searchPath, 0, entry) == 0;
    Py_XDECREF(entry);
    if (!put)
        PyErr_Clear();
    return put;
}

// Starts the interpreter isolated from the environment and the working folder. False when it
// could not be started or the game's folder could not be put on its search path; whatever was
// started is still finalised by the caller.
bool startInterpreter() {
    PyConfig config;
    PyConfig_InitIsolatedConfig(&config);
    config.use_environment = 0;
    config.user_site_directory = 0;
    config.safe_path = 1;
    config.write_bytecode = 0;
    config.install_signal_handlers = 0; // the game's own signal handling stays as it is
    PyStatus status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    if (PyStatus_Exception(status) || !Py_IsInitialized())
        return false;
    return putGameFolderFirst();
}

void stopInterpreter() {
    if (Py_IsInitialized())
        Py_FinalizeEx();
}

PyObject* importUpdateScript() {
    PyObject* name = PyUnicode_FromString("checkpy3");
    PyObject* module = name ? PyImport_Import(name) : nullptr;
    Py_XDECREF(name);
    if (!module)
        PyErr_Clear(); // a missing script, a syntax error or an error raised while importing
    return module;
}

// Calls checkVersion("brinx", "1.0"); true when it answers 1 (or true). Whatever the script
// raises, and a result that is not an integer, is cleared here and means no update.
bool scriptWantsUpdate(PyObject* checkVersion) {
    PyObject* name = PyUnicode_FromString("brinx");
    PyObject* version = PyUnicode_FromString("1.0");
    PyObject* arguments = name && version ? PyTuple_New(2) : nullptr;
    if (!arguments) {
        Py_XDECREF(name);
        Py_XDECREF(version);
        PyErr_Clear();
        return false;
    }
    // The tuple takes over both strings.
    PyTuple_SetItem(arguments, 0, name);
    PyTuple_SetItem(arguments, 1, version);
    PyObject* result = PyObject_CallObject(checkVersion, arguments);
    Py_DECREF(arguments);
    if (!result) {
        PyErr_Clear();
        return false;
    }
    long answer = PyLong_AsLong(result);
    Py_DECREF(result);
    if (answer == -1 && PyErr_Occurred())
        PyErr_Clear();
    return answer == 1;
}

// Imports the update script and asks it whether an update is needed, telling the user what
// they must know.
void runUpdateScript() {
    PyObject* module = importUpdateScript();
    if (!module) {
        osMessageBox(scriptMissingText, "Warning", MB_OK | MB_ICONWARNING);
        return;
    }
    PyObject* checkVersion = PyObject_GetAttrString(module, "checkVersion");
    if (!checkVersion || !PyCallable_Check(checkVersion)) {
        PyErr_Clear();
        osMessageBox(scriptTamperedText, "Warning", MB_OK | MB_ICONWARNING);
        Py_XDECREF(checkVersion);
        Py_DECREF(module);
        return;
    }
    if (scriptWantsUpdate(checkVersion))
        osMessageBox(updateRequiredText, "Update Required", MB_OK | MB_ICONWARNING);
    Py_DECREF(checkVersion);
    Py_DECREF(module);
}

} // namespace

void checkForUpdates() {
    if (!updateCheckWanted())
        return;
    if (!pythonUsable())
        return;
    // An interpreter that cannot start cannot import the script either: the user is told, as
    // for a missing script, and the game goes on.
    if (startInterpreter())
        runUpdateScript();
    else
        osMessageBox(scriptMissingText, "Warning", MB_OK | MB_ICONWARNING);
    stopInterpreter();
}
