// The update script's run, written once for every system. The game starts its own executable
// again with a hidden argument and a clean environment; that child process loads the Python
// runtime at run time through a table of entry points and starts the interpreter, then waits
// for the game's word before it imports checkpy3 from the game's folder, calls
// checkVersion("brinx", "1.0") and sends the answer back over the channel as one small frame. The
// game can so start the process and the runtime early, while no code of the script runs before
// the check has come to it. The frame is the only answer: a process that ends before its frame is
// whole (a runtime that cannot start and ends its process, a crash, a script that ends the process
// itself instead of returning) counts as a script that could not run, whatever its exit status. A
// runtime that is missing or cannot start never ends the game, and the game never holds a Python
// runtime itself.
//
// The script is code the game runs, so it comes from the game's folder alone: the child works in
// that folder (nothing relative can then name the user's working folder), its environment holds
// no PYTHON* variable but the two the game sets (no user site folder, no bytecode written), and
// the game's folder is put first on the module search path. The interpreter is the runtime that
// was loaded, with its own standard library and site folders: its home and program are set from
// where the library lies, so that neither a python3 along PATH nor an active virtual environment
// decides which ones it uses. Only entry points of Python's stable ABI are used, since on
// Windows python3.dll offers nothing more (no flags to set, for one).
#include "update/python_script.h"

#include "update/script_process.h"
#include "update/update_check.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>

namespace {

// Starts this program as the update script's process.
const char* const scriptProcessArgument = "--run-update-script";
// The game's word that the check has come to the script: until it comes, the process does no
// more than start the runtime, and when the game closes the channel instead, it ends.
constexpr char runScript = 'r';

// The child's answer: a tag, then one letter for what the script said. The frame is sent in one
// piece once the script has been called; bytes that do not form one (too few, another tag or
// letter) are no answer.
constexpr char answerTag[] = {'b', 'r', 'x', 'A'};
constexpr std::size_t answerSize = sizeof answerTag + 1;

struct AnswerLetter {
    ScriptAnswer answer;
    char letter;
};
constexpr AnswerLetter answerLetters[] = {{ScriptAnswer::Missing, 'm'},
                                          {ScriptAnswer::Tampered, 't'},
                                          {ScriptAnswer::NoUpdate, 'n'},
                                          {ScriptAnswer::UpdateRequired, 'u'}};

struct PyObject; // opaque: only ever handed back to the runtime
using PySsize = std::intptr_t;

// The runtime's entry points, filled from the library the system's loader opened.
struct PythonRuntime {
    void (*setProgramName)(const wchar_t*);
    void (*setPythonHome)(const wchar_t*);
    void (*initializeEx)(int);
    int (*isInitialized)();
    void (*finalize)();
    PyObject* (*sysGetObject)(const char*);
    PyObject* (*unicodeDecodeFSDefault)(const char*);
    PyObject* (*unicodeFromString)(const char*);
    int (*listInsert)(PyObject*, PySsize, PyObject*);
    PyObject* (*importImport)(PyObject*);
    PyObject* (*objectGetAttrString)(PyObject*, const char*);
    int (*callableCheck)(PyObject*);
    PyObject* (*tupleNew)(PySsize);
    int (*tupleSetItem)(PyObject*, PySsize, PyObject*);
    PyObject* (*objectCallObject)(PyObject*, PyObject*);
    long (*longAsLong)(PyObject*);
    PyObject* (*errOccurred)();
    void (*errClear)();
    void (*decRef)(PyObject*); // takes null, like Py_XDECREF
};

PythonRuntime python;

template <typename Entry> bool find(Entry& entry, const char* name) {
    // Every entry comes back with one type; through void (*)() it takes its real one.
    entry = reinterpret_cast<Entry>(findPythonEntry(name));
    return entry != nullptr;
}

bool loadRuntime() {
    return openPythonLibrary() && find(python.setProgramName, "Py_SetProgramName") &&
           find(python.setPythonHome, "Py_SetPythonHome") &&
           find(python.initializeEx, "Py_InitializeEx") &&
           find(python.isInitialized, "Py_IsInitialized") && find(python.finalize, "Py_Finalize") &&
           find(python.sysGetObject, "PySys_GetObject") &&
           find(python.unicodeDecodeFSDefault, "PyUnicode_DecodeFSDefault") &&
           find(python.unicodeFromString, "PyUnicode_FromString") &&
           find(python.listInsert, "PyList_Insert") &&
           find(python.importImport, "PyImport_Import") &&
           find(python.objectGetAttrString, "PyObject_GetAttrString") &&
           find(python.callableCheck, "PyCallable_Check") && find(python.tupleNew, "PyTuple_New") &&
           find(python.tupleSetItem, "PyTuple_SetItem") &&
           find(python.objectCallObject, "PyObject_CallObject") &&
           find(python.longAsLong, "PyLong_AsLong") && find(python.errOccurred, "PyErr_Occurred") &&
           find(python.errClear, "PyErr_Clear") && find(python.decRef, "Py_DecRef");
}

// Puts the folder the child works in, the game's, in front of the module search path, so the
// update script and whatever it imports come from beside the game first. The name goes over in
// the encoding Python decodes file names from: the bytes as they are on Linux, UTF-8 on Windows.
bool putGameFolderFirst() {
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).u8string();
    if (error)
        return false;
    PyObject* searchPath = python.sysGetObject("path"); // borrowed
    PyObject* entry = python.unicodeDecodeFSDefault(folder.c_str());
    bool put = searchPath && entry && python.listInsert(searchPath, 0, entry) == 0;
    python.decRef(entry);
    if (!put)
        python.errClear();
    return put;
}

PyObject* importUpdateScript() {
    PyObject* name = python.unicodeFromString("checkpy3");
    PyObject* module = name ? python.importImport(name) : nullptr;
    python.decRef(name);
    if (!module)
        python.errClear(); // a missing script, a syntax error or an error raised while importing
    return module;
}

// Calls checkVersion("brinx", "1.0"); true when it answers 1 (or true). Whatever the script
// raises, and a result that is not an integer, is cleared here and means no update.
bool scriptWantsUpdate(PyObject* checkVersion) {
    PyObject* name = python.unicodeFromString("brinx");
    PyObject* version = python.unicodeFromString("1.0");
    PyObject* arguments = name && version ? python.tupleNew(2) : nullptr;
    if (!arguments) {
        python.decRef(name);
        python.decRef(version);
        python.errClear();
        return false;
    }
    // The tuple takes over both strings.
    python.tupleSetItem(arguments, 0, name);
    python.tupleSetItem(arguments, 1, version);
    PyObject* result = python.objectCallObject(checkVersion, arguments);
    python.decRef(arguments);
    if (!result) {
        python.errClear();
        return false;
    }
    long answer = python.longAsLong(result);
    python.decRef(result);
    if (answer == -1 && python.errOccurred())
        python.errClear();
    return answer == 1;
}

ScriptAnswer callUpdateScript() {
    PyObject* module = importUpdateScript();
    if (!module)
        return ScriptAnswer::Missing;
    PyObject* checkVersion = python.objectGetAttrString(module, "checkVersion");
    ScriptAnswer answer = ScriptAnswer::Tampered;
    if (!checkVersion || !python.callableCheck(checkVersion))
        python.errClear();
    else
        answer =
            scriptWantsUpdate(checkVersion) ? ScriptAnswer::UpdateRequired : ScriptAnswer::NoUpdate;
    python.decRef(checkVersion);
    python.decRef(module);
    return answer;
}

bool sendAnswer(ScriptAnswer answer) {
    char frame[answerSize] = {};
    std::copy(std::begin(answerTag), std::end(answerTag), frame);
    for (const AnswerLetter& known : answerLetters)
        if (known.answer == answer)
            frame[sizeof answerTag] = known.letter;
    return sendToGame(frame, sizeof frame);
}

// The answer a whole frame carries; Missing for anything else, as for a script that could not
// run.
ScriptAnswer answerIn(const char* frame, std::size_t size) {
    if (size == answerSize && std::equal(std::begin(answerTag), std::end(answerTag), frame))
        for (const AnswerLetter& known : answerLetters)
            if (known.letter == frame[sizeof answerTag])
                return known.answer;
    return ScriptAnswer::Missing;
}

// The runtime's own home and program, as far as they are known. Older runtimes keep the
// strings rather than copies of them, so they live until the process ends.
void settleRuntimeHome() {
    static const PythonHome runtimeHome = pythonHome();
    if (!runtimeHome.program.empty())
        python.setProgramName(runtimeHome.program.c_str());
    if (!runtimeHome.home.empty())
        python.setPythonHome(runtimeHome.home.c_str());
}

// The child's whole run: the interpreter lives only here, and the script runs only once the
// game has said so. True when the answer went to the game; every path that ends before then
// leaves the game with none, which it takes for a runtime that could not run the script.
bool runUpdateScript() {
    if (!tieToGame() || !loadRuntime())
        return false;
    settleRuntimeHome();
    // 0: the signal handling stays as it was. A runtime that cannot start ends the process here.
    python.initializeEx(0);
    if (!python.isInitialized())
        return false;
    bool answered = false;
    // Sent before the interpreter closes, which can take as long as threads the script left
    // running: the game need not wait for that.
    if (putGameFolderFirst() && receiveFromGame() == runScript)
        answered = sendAnswer(callUpdateScript());
    python.finalize();
    return answered;
}

// The game's environment without a single PYTHON* variable (Windows' names are case-blind, so
// "PythonPath" goes too), and the two that keep the user's site folder off the search path and
// bytecode from being written beside the game.
std::vector<std::string> cleanEnvironment() {
    std::vector<std::string> environment;
    for (std::string& entry : processEnvironment()) {
        std::string prefix = entry.substr(0, 6);
        for (char& c : prefix)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (prefix != "PYTHON")
            environment.push_back(std::move(entry));
    }
    environment.push_back("PYTHONNOUSERSITE=1");
    environment.push_back("PYTHONDONTWRITEBYTECODE=1");
    return environment;
}

} // namespace

bool runUpdateScriptProcess(int& exitStatus) {
    std::vector<std::string> arguments = processArguments();
    if (arguments.size() != 1 || arguments[0] != scriptProcessArgument)
        return false;
    // Read by nobody: the answer went over the channel, or there is none.
    exitStatus = runUpdateScript() ? 0 : 1;
    return true;
}

ScriptRun startUpdateScript(const std::string& gameFolder) {
    return {true, startThisProgram({scriptProcessArgument}, cleanEnvironment(), gameFolder)};
}

ScriptAnswer awaitUpdateScript(ScriptRun& run) {
    // A child that has already ended never reads this, and sends nothing.
    sendToChild(run.process, runScript);
    run.started = false;
    char frame[answerSize] = {};
    std::size_t received = receiveFromChild(run.process, frame, sizeof frame);
    // Answered or ended: either way the child has nothing more to say, and its interpreter may
    // still be closing.
    leaveChild(run.process);
    return answerIn(frame, received);
}

void abandonUpdateScript(ScriptRun& run) {
    endChild(run.process);
    run.started = false;
}

ScriptAnswer askUpdateScript(const std::string& gameFolder) {
    ScriptRun run = startUpdateScript(gameFolder);
    return awaitUpdateScript(run);
}
