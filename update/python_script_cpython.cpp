// The update check's calls into Python over the CPython embedding library, linked at build time
// (Linux). The interpreter lives only between startInterpreter and stopInterpreter.
//
// The script is code the game runs, so it is taken only from the game's own folder: the
// interpreter is started isolated from the environment (PYTHONPATH, PYTHONHOME and the user's
// site folder are not read), the game's folder comes first on the module search path, the
// working folder is never added to it, and no bytecode cache is written beside the game.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "update/python_script.h"

#include "platform/os.h"

#include <string>

namespace {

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

} // namespace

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

ScriptAnswer askUpdateScript() {
    PyObject* module = importUpdateScript();
    if (!module)
        return ScriptAnswer::Missing;
    PyObject* checkVersion = PyObject_GetAttrString(module, "checkVersion");
    ScriptAnswer answer = ScriptAnswer::Tampered;
    if (!checkVersion || !PyCallable_Check(checkVersion))
        PyErr_Clear();
    else
        answer =
            scriptWantsUpdate(checkVersion) ? ScriptAnswer::UpdateRequired : ScriptAnswer::NoUpdate;
    Py_XDECREF(checkVersion);
    Py_DECREF(module);
    return answer;
}
