// The program's own end on Windows while it writes, and other processes: a console's Ctrl+C,
// Ctrl+Break or closing waits for the write in progress; Windows has no file-size limit that ends
// a program; and whether a process that left a save behind still runs.
#include "files/file_windows.h"

namespace {

// Writes that hold the end of the program. Held by the writing thread, any number of times over.
CRITICAL_SECTION writing;

// Runs on a thread of its own when the console asks the program to end: waits until no write is
// in progress, then lets the next handler, or the system's, end the program.
BOOL WINAPI waitForWrites([[maybe_unused]] DWORD event) {
    EnterCriticalSection(&writing);
    LeaveCriticalSection(&writing);
    return FALSE;
}

} // namespace

struct FileSizeLimitHeld::Saved {};
FileSizeLimitHeld::FileSizeLimitHeld() = default;
FileSizeLimitHeld::~FileSizeLimitHeld() = default;

// Nothing to put back: the handler stays, and waits only while a write is held.
struct EndSignalsHeld::Saved {};

EndSignalsHeld::EndSignalsHeld() {
    static const bool handled = [] {
        InitializeCriticalSection(&writing);
        return SetConsoleCtrlHandler(waitForWrites, TRUE) != 0;
    }();
    (void)handled;
    EnterCriticalSection(&writing);
}

EndSignalsHeld::~EndSignalsHeld() {
    LeaveCriticalSection(&writing);
}

unsigned long currentProcessId() {
    return GetCurrentProcessId();
}

bool processIsRunning(unsigned long processId) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr) {
        // Another user's process may refuse to be opened, but it runs.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}
