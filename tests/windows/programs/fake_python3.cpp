// A stand-in for the Python runtime DLL (python3.dll) for the tests of the Windows update check:
// the few stable-ABI entry points the game calls, over a toy object model that counts every
// reference. It writes what the game did on standard output ("python: ..." lines), so a test
// sees how the interpreter was started, where the script was looked for, and whether every
// reference was released by the time it was stopped.
// Platform: Windows (cross-built with mingw-w64); the tests run it under Wine.
//
// The "script" is the file checkpy3.py in the folder at the front of sys.path; its first word
// says what checkVersion does: a number is its answer, "raise" raises, "nofunction" means the
// module has no checkVersion.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define PYTHON_EXPORT extern "C" __declspec(dllexport)

namespace {

enum class Kind { Text, Number, Tuple, Module, Function };

struct PyObject {
    explicit PyObject(Kind made) : kind(made) {}
    Kind kind;
    int references = 1;
    std::string text;        // Text; Module: the script's first word
    long number = 0;         // Number
    PyObject* items[2] = {}; // Tuple, owned
};

int liveObjects = 0;
bool initialized = false;
bool errorSet = false;
std::vector<PyObject*> searchPath; // sys.path; its entries are owned by the list
PyObject pathList(Kind::Tuple);    // the list object itself is the runtime's own

PyObject* make(Kind kind) {
    ++liveObjects;
    return new PyObject(kind);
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

} // namespace

extern "C" {
__declspec(dllexport) int Py_IsolatedFlag = 0;
__declspec(dllexport) int Py_IgnoreEnvironmentFlag = 0;
__declspec(dllexport) int Py_NoUserSiteDirectory = 0;
__declspec(dllexport) int Py_DontWriteBytecodeFlag = 0;
}

PYTHON_EXPORT void Py_InitializeEx(int signalHandlers) {
    std::printf("python: start isolated=%d ignore-environment=%d no-user-site=%d "
                "no-bytecode=%d signal-handlers=%d\n",
                Py_IsolatedFlag, Py_IgnoreEnvironmentFlag, Py_NoUserSiteDirectory,
                Py_DontWriteBytecodeFlag, signalHandlers);
    initialized = true;
}

PYTHON_EXPORT int Py_IsInitialized() {
    return initialized ? 1 : 0;
}

PYTHON_EXPORT void Py_Finalize() {
    for (PyObject* entry : searchPath)
        release(entry);
    searchPath.clear();
    std::printf("python: stop with %d objects alive%s\n", liveObjects,
                errorSet ? " and an error set" : "");
    initialized = false;
    errorSet = false;
}

PYTHON_EXPORT PyObject* PySys_GetObject(const char* name) {
    return std::strcmp(name, "path") == 0 ? &pathList : nullptr;
}

PYTHON_EXPORT PyObject* PyUnicode_FromWideChar(const wchar_t* text, std::intptr_t size) {
    PyObject* object = make(Kind::Text);
    for (std::intptr_t i = 0; i < size; ++i)
        object->text += static_cast<char>(text[i]); // the tests' folders are plain ASCII
    return object;
}

PYTHON_EXPORT PyObject* PyUnicode_FromString(const char* text) {
    PyObject* object = make(Kind::Text);
    object->text = text;
    return object;
}

PYTHON_EXPORT int PyList_Insert(PyObject* list, std::intptr_t index, PyObject* item) {
    if (list != &pathList || index != 0 || !item)
        return fail(), -1;
    ++item->references;
    searchPath.insert(searchPath.begin(), item);
    return 0;
}

PYTHON_EXPORT PyObject* PyImport_Import(PyObject* name) {
    if (name->text != "checkpy3" || searchPath.empty())
        return fail();
    const std::string& folder = searchPath.front()->text;
    std::printf("python: import %s from %s\n", name->text.c_str(),
                folder == ownFolder() ? "the game folder" : folder.c_str());
    std::FILE* file = std::fopen((folder + "\\checkpy3.py").c_str(), "r");
    if (!file)
        return fail();
    char word[32] = {};
    int read = std::fscanf(file, "%31s", word);
    std::fclose(file);
    PyObject* module = make(Kind::Module);
    module->text = read == 1 ? word : "";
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

PYTHON_EXPORT PyObject* PyObject_CallObject(PyObject* function, PyObject* arguments) {
    PyObject** items = arguments->items;
    bool expected = items[0] && items[1] && items[0]->text == "brinx" && items[1]->text == "1.0";
    std::printf("python: checkVersion(%s)\n", expected ? "'brinx', '1.0'" : "unexpected");
    if (function->text == "raise")
        return fail();
    PyObject* result = make(Kind::Number);
    result->number = std::atol(function->text.c_str());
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

PYTHON_EXPORT void Py_DecRef(PyObject* object) {
    release(object);
}
