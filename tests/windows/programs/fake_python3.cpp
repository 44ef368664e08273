// A stand-in for the Python runtime DLL (python3.dll) for the tests of the Windows update check.
// It exports what the real python3.dll, the stable-ABI forwarder, exports of the calls an
// embedding program could use to start and configure an interpreter, import a module and call
// it: functions only, since the forwarder exports no configuration flags. Over a toy object
// model that counts every reference, it writes what the program did into python.log beside
// itself ("python: ..." lines), so a test sees how the interpreter was started, where the script
// was found, and whether every reference was released by the time it was stopped.
// Built twice: as a runtime that works, and with FAKE_PYTHON_CANNOT_START as one that cannot
// start, which ends its process from Py_InitializeEx as the real one does (exit(1)).
// Platform: Windows (cross-built with mingw-w64); the tests run it under Wine.
//
// Like the real runtime it reads the environment: PYTHONPATH's folders go on the search path,
// and a PYTHONHOME without a Lib folder ends the start. Its search path then holds the Lib folder
// of the home set with Py_SetPythonHome, or else the relative folder "Lib", which a real runtime
// that finds no home of its own looks in, relative to the working folder. The "script" is the
// first checkpy3.py along the search path; its first word says what checkVersion does: a number
// is its answer, "raise" raises, "crash" ends the process with an access violation, as a crash
// in an extension module would, "exit<N>" ends the process with status N without returning, as
// os._exit(N) does, "nofunction" means the module has no checkVersion. The cases of the table
// tests/update/script_process_cases.tsv are words too: "stdin" reads a byte of standard input and
// answers 1 when one came, else 2; "helper-exit" starts a helper and ends the process with status
// 80; "helper-one" starts a helper and answers 1. A helper is rundll32 running this library's
// HelperSleep for an hour, started with every inheritable handle of the process, as os.system
// starts a program; the test ends it.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define PYTHON_EXPORT extern "C" __declspec(dllexport)

namespace {

enum class Kind { Text, Number, Tuple, List, Module, Function };

struct PyObject {
    explicit PyObject(Kind made) : kind(made) {}
    Kind kind;
    int references = 1;
    std::string text;        // Text; Module: the script's first word
    long number = 0;         // Number
    PyObject* items[2] = {}; // Tuple, owned
};

#ifdef FAKE_PYTHON_CANNOT_START
constexpr bool cannotStart = true;
#else
constexpr bool cannotStart = false;
#endif

int liveObjects = 0;
bool initialized = false;
bool errorSet = false;
std::vector<PyObject*> searchPath; // sys.path; its entries are owned by the list
PyObject pathList(Kind::List);     // the list object itself is the runtime's own

PyObject* make(Kind kind) {
    ++liveObjects;
    return new PyObject(kind);
}

PyObject* makeText(const std::string& text) {
    PyObject* object = make(Kind::Text);
    object->text = text;
    return object;
}

PyObject* fail() {
    errorSet = true;
    return nullptr;
}

void release(PyObject* object) {
    if (!object || --object->references > 0)
        return;
    for (PyObject* item : object->items)
        release(item);
    --liveObjects;
    delete object;
}

std::string ownFolder() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ownFolder), &self);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(self, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of("\\/"));
}

std::string workingFolder() {
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}

// The script's process works in the game's folder; the runtime's own folder is the game's when
// it lies beside the game. Named so, the log reads the same in every test folder.
std::string shown(const std::string& folder) {
    if (folder == workingFolder())
        return "the game folder";
    return folder == ownFolder() ? "the runtime folder" : folder;
}

std::string home; // as set with Py_SetPythonHome

void log(const std::string& line) {
    if (std::FILE* file = std::fopen((ownFolder() + "\\python.log").c_str(), "a")) {
        std::fprintf(file, "python: %s\n", line.c_str());
        std::fclose(file);
    }
}

// Every PYTHON* variable of the environment, whatever the case of its name, as NAME=value
// with the name in capitals, in order.
std::vector<std::string> pythonVariables() {
    std::vector<std::string> variables;
    char* block = GetEnvironmentStringsA();
    for (const char* entry = block; entry && *entry; entry += std::strlen(entry) + 1) {
        std::string variable = entry;
        std::string::size_type equals = variable.find('=', 1);
        for (std::string::size_type i = 0; i < equals && i < variable.size(); ++i)
            variable[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(variable[i])));
        if (variable.rfind("PYTHON", 0) == 0)
            variables.push_back(variable);
    }
    FreeEnvironmentStringsA(block);
    std::sort(variables.begin(), variables.end());
    return variables;
}

std::string variable(const char* name) {
    char value[4096] = {};
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? value : "";
}

bool isFolder(const std::string& name) {
    DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// ---- Start and stop --------------------------------------------------------------------------

PYTHON_EXPORT void Py_SetPath(const wchar_t*) {
    log("Py_SetPath");
}

PYTHON_EXPORT void Py_SetPythonHome(const wchar_t* folder) {
    home.clear();
    for (; folder && *folder; ++folder)
        home += static_cast<char>(*folder); // the tests' folders are plain ASCII
    log("home " + shown(home));
}

PYTHON_EXPORT void Py_SetProgramName(const wchar_t*) {
    log("Py_SetProgramName");
}

PYTHON_EXPORT void Py_InitializeEx(int signalHandlers) {
    if (cannotStart) {
        log("Fatal Python error: failed to get the Python codec of the filesystem encoding");
        std::exit(1);
    }
    std::string environment;
    for (const std::string& entry : pythonVariables())
        environment += " " + entry;
    log(std::string(signalHandlers ? "start with signal handlers" : "start") + " in " +
        shown(workingFolder()) + " with" + environment);
    std::string environmentHome = variable("PYTHONHOME");
    if (!environmentHome.empty() && !isFolder(environmentHome + "\\Lib")) {
        log("Fatal Python error: no standard library in PYTHONHOME");
        std::exit(1);
    }
    std::string path = variable("PYTHONPATH");
    for (std::string::size_type start = 0; start < path.size();) {
        std::string::size_type end = std::min(path.find(';', start), path.size());
        searchPath.push_back(makeText(path.substr(start, end - start)));
        start = end + 1;
    }
    searchPath.push_back(makeText(home.empty() ? "Lib" : home + "\\Lib"));
    initialized = true;
}

PYTHON_EXPORT void Py_Initialize() {
    Py_InitializeEx(1);
}

PYTHON_EXPORT int Py_IsInitialized() {
    return initialized ? 1 : 0;
}

PYTHON_EXPORT int Py_FinalizeEx() {
    for (PyObject* entry : searchPath)
        release(entry);
    searchPath.clear();
    log("stop with " + std::to_string(liveObjects) + " objects alive" +
        (errorSet ? " and an error set" : ""));
    initialized = false;
    errorSet = false;
    return 0;
}

PYTHON_EXPORT void Py_Finalize() {
    Py_FinalizeEx();
}

// ---- Objects ---------------------------------------------------------------------------------

PYTHON_EXPORT PyObject* PySys_GetObject(const char* name) {
    return std::strcmp(name, "path") == 0 ? &pathList : nullptr;
}

PYTHON_EXPORT PyObject* PyUnicode_FromString(const char* text) {
    return makeText(text);
}

// The file system's encoding is UTF-8; the tests' folders are plain ASCII.
PYTHON_EXPORT PyObject* PyUnicode_DecodeFSDefault(const char* text) {
    return makeText(text);
}

PYTHON_EXPORT PyObject* PyUnicode_FromWideChar(const wchar_t* text, std::intptr_t size) {
    PyObject* object = make(Kind::Text);
    for (std::intptr_t i = 0; i < size; ++i)
        object->text += static_cast<char>(text[i]);
    return object;
}

PYTHON_EXPORT int PyList_Insert(PyObject* list, std::intptr_t index, PyObject* item) {
    if (list != &pathList || index < 0 || !item)
        return fail(), -1;
    ++item->references;
    std::size_t at = std::min(static_cast<std::size_t>(index), searchPath.size());
    searchPath.insert(searchPath.begin() + static_cast<std::ptrdiff_t>(at), item);
    return 0;
}

PYTHON_EXPORT int PyList_Append(PyObject* list, PyObject* item) {
    return PyList_Insert(list, static_cast<std::intptr_t>(searchPath.size()), item);
}

PYTHON_EXPORT PyObject* PyImport_Import(PyObject* name) {
    if (name->text != "checkpy3")
        return fail();
    for (PyObject* entry : searchPath) {
        std::FILE* file = std::fopen((entry->text + "\\checkpy3.py").c_str(), "r");
        if (!file)
            continue;
        log("import checkpy3 from " + shown(entry->text));
        char word[32] = {};
        int read = std::fscanf(file, "%31s", word);
        std::fclose(file);
        PyObject* module = make(Kind::Module);
        module->text = read == 1 ? word : "";
        return module;
    }
    log("no checkpy3 on the search path");
    return fail();
}

PYTHON_EXPORT PyObject* PyImport_ImportModule(const char* name) {
    PyObject* text = makeText(name);
    PyObject* module = PyImport_Import(text);
    release(text);
    return module;
}

PYTHON_EXPORT PyObject* PyObject_GetAttrString(PyObject* object, const char* name) {
    if (object->kind != Kind::Module || std::strcmp(name, "checkVersion") != 0 ||
        object->text == "nofunction")
        return fail();
    PyObject* function = make(Kind::Function);
    function->text = object->text;
    return function;
}

PYTHON_EXPORT int PyCallable_Check(PyObject* object) {
    return object->kind == Kind::Function ? 1 : 0;
}

PYTHON_EXPORT PyObject* PyTuple_New(std::intptr_t size) {
    return size == 2 ? make(Kind::Tuple) : fail();
}

PYTHON_EXPORT int PyTuple_SetItem(PyObject* tuple, std::intptr_t index, PyObject* item) {
    if (tuple->kind != Kind::Tuple || index < 0 || index > 1)
        return release(item), fail(), -1;
    release(tuple->items[index]);
    tuple->items[index] = item; // stolen
    return 0;
}

// ---- What a script does with its process ------------------------------------------------------

namespace {

// Starts the helper, holding whatever the process has that can be inherited.
void startHelper() {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    std::string commandLine = "\"" + std::string(system) + "\\rundll32.exe\" \"" + ownFolder() +
                              "\\python3.dll\",HelperSleep";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        log("the helper could not start");
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// What a read of a byte of standard input answers: 1 when a byte came, 2 when none did.
long readStandardInput() {
    char byte = 0;
    DWORD read = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    return input && input != INVALID_HANDLE_VALUE && ReadFile(input, &byte, 1, &read, nullptr) &&
                   read == 1
               ? 1
               : 2;
}

} // namespace

// The helper's work, run by rundll32: nothing, for an hour.
PYTHON_EXPORT void CALLBACK HelperSleep(HWND, HINSTANCE, LPSTR, int) {
    Sleep(3600 * 1000);
}

PYTHON_EXPORT PyObject* PyObject_CallObject(PyObject* function, PyObject* arguments) {
    PyObject** items = arguments->items;
    bool expected = items[0] && items[1] && items[0]->text == "brinx" && items[1]->text == "1.0";
    log(std::string("checkVersion(") + (expected ? "'brinx', '1.0'" : "unexpected") + ")");
    if (function->text == "raise")
        return fail();
    if (function->text == "crash")
        RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    if (function->text.rfind("exit", 0) == 0)
        ExitProcess(static_cast<UINT>(std::atoi(function->text.c_str() + 4)));
    if (function->text.rfind("helper-", 0) == 0)
        startHelper();
    if (function->text == "helper-exit")
        ExitProcess(80);
    PyObject* result = make(Kind::Number);
    result->number = function->text == "stdin"        ? readStandardInput()
                     : function->text == "helper-one" ? 1
                                                      : std::atol(function->text.c_str());
    return result;
}

PYTHON_EXPORT long PyLong_AsLong(PyObject* object) {
    if (object->kind != Kind::Number)
        return fail(), -1;
    return object->number;
}

PYTHON_EXPORT PyObject* PyErr_Occurred() {
    return errorSet ? &pathList : nullptr; // any non-null object stands for the error
}

PYTHON_EXPORT void PyErr_Clear() {
    errorSet = false;
}

PYTHON_EXPORT void Py_IncRef(PyObject* object) {
    if (object)
        ++object->references;
}

PYTHON_EXPORT void Py_DecRef(PyObject* object) {
    release(object);
}
