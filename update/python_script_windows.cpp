// The update check's calls into Python on Windows, over the Python runtime that lies beside the
// game: python3.dll, the stable ABI, loaded at run time. The game so builds without Python's
// headers or import library, and runs on machines without Python, where the script simply
// counts as missing. Only the few stable-ABI functions used here are declared, by hand, with
// the signatures Python documents for them.
// Platform: Windows. Needs nothing at build time beyond kernel32.
//
// As in the Linux build the script is taken only from the game's folder: the runtime is loaded
// from there alone (never from the system's search path), the interpreter is started isolated
// (environment variables such as PYTHONPATH and PYTHONHOME, the user's site folder and the
// working folder are all left out; an embedded interpreter given no arguments never puts the
// working folder on its path), writes no bytecode, and gets the game's folder first on its
// module search path. The stable ABI offers only the global flags for this, set before start.
#include <windows.h>

#include "platform/win32/executable_path.h"
#include "update/python_script.h"

#include <cstdint>
#include <string>

namespace {

struct PyObject; // opaque: only ever handed back to the runtime
using PySsize = std::intptr_t;

// The runtime's entry points, filled once from the loaded DLL; the DLL stays loaded for the rest
// of the run, since an interpreter's runtime is not made to be unloaded.
struct PythonRuntime {
    HMODULE library = nullptr;
    bool loaded = false;

    int* isolatedFlag = nullptr;
    int* ignoreEnvironmentFlag = nullptr;
    int* noUserSiteDirectory = nullptr;
    int* dontWriteBytecodeFlag = nullptr;

    void (*initializeEx)(int) = nullptr;
    int (*isInitialized)() = nullptr;
    void (*finalize)() = nullptr;
    PyObject* (*sysGetObject)(const char*) = nullptr;
    PyObject* (*unicodeFromWideChar)(const wchar_t*, PySsize) = nullptr;
    PyObject* (*unicodeFromString)(const char*) = nullptr;
    int (*listInsert)(PyObject*, PySsize, PyObject*) = nullptr;
    PyObject* (*importImport)(PyObject*) = nullptr;
    PyObject* (*objectGetAttrString)(PyObject*, const char*) = nullptr;
    int (*callableCheck)(PyObject*) = nullptr;
    PyObject* (*tupleNew)(PySsize) = nullptr;
    int (*tupleSetItem)(PyObject*, PySsize, PyObject*) = nullptr;
    PyObject* (*objectCallObject)(PyObject*, PyObject*) = nullptr;
    long (*longAsLong)(PyObject*) = nullptr;
    PyObject* (*errOccurred)() = nullptr;
    void (*errClear)() = nullptr;
    void (*decRef)(PyObject*) = nullptr; // takes null, like Py_XDECREF
};

PythonRuntime python;

// The folder of the game's executable, in wide characters so that any folder name survives.
std::wstring gameFolder() {
    std::wstring path = executablePath<wchar_t>();
    std::wstring::size_type separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring{} : path.substr(0, separator);
}

template <typename Entry> bool find(Entry& entry, const char* name) {
    // GetProcAddress gives every entry one type; through void (*)() it takes its real one.
    FARPROC address = GetProcAddress(python.library, name);
    entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(address));
    return entry != nullptr;
}

bool findFunctions() {
    return find(python.initializeEx, "Py_InitializeEx") &&
           find(python.isInitialized, "Py_IsInitialized") && find(python.finalize, "Py_Finalize") &&
           find(python.sysGetObject, "PySys_GetObject") &&
           find(python.unicodeFromWideChar, "PyUnicode_FromWideChar") &&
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

// Loads python3.dll from the game's folder, once. Its own runtime (python3X.dll) is then looked
// for in that folder first too. A runtime that lacks an entry the game calls is not used.
bool loadRuntime(const std::wstring& folder) {
    if (python.loaded)
        return true;
    if (folder.empty())
        return false;
    if (!python.library) {
        std::wstring name = folder + L"\\python3.dll";
        python.library = LoadLibraryExW(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    if (!python.library || !findFunctions())
        return false;
    // The flags are data; a runtime without one of them is isolated as far as it allows.
    find(python.isolatedFlag, "Py_IsolatedFlag");
    find(python.ignoreEnvironmentFlag, "Py_IgnoreEnvironmentFlag");
    find(python.noUserSiteDirectory, "Py_NoUserSiteDirectory");
    find(python.dontWriteBytecodeFlag, "Py_DontWriteBytecodeFlag");
    python.loaded = true;
    return true;
}

void raise(int* flag) {
    if (flag)
        *flag = 1;
}

bool putGameFolderFirst(const std::wstring& folder) {
    PyObject* searchPath = python.sysGetObject("path"); // borrowed
    PyObject* entry =
        python.unicodeFromWideChar(folder.c_str(), static_cast<PySsize>(folder.size()));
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

} // namespace

bool startInterpreter() {
    std::wstring folder = gameFolder();
    if (!loadRuntime(folder))
        return false;
    raise(python.isolatedFlag);
    raise(python.ignoreEnvironmentFlag);
    raise(python.noUserSiteDirectory);
    raise(python.dontWriteBytecodeFlag);
    python.initializeEx(0); // 0: the game's own signal handling stays as it is
    if (!python.isInitialized())
        return false;
    return putGameFolderFirst(folder);
}

void stopInterpreter() {
    if (python.loaded && python.isInitialized())
        python.finalize();
}

ScriptAnswer askUpdateScript() {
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
