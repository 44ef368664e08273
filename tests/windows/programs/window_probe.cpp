// Reports the fixed properties of a running program's window, found by its title: class name
// and style, window styles and where the window and its client area lie, as the system sees them
// from outside, then the class icon and the pixel format, as window_report.dll sees them from
// inside the program. A test compares the lines with what the game sets up.
// Usage: window_probe.exe <title>   (window_report.dll lies beside the probe)
// Platform: Windows (cross-built with mingw-w64).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What the report from inside is waiting for, for the line that says so when it gives up.
const char* volatile waitingFor = "";

std::string besideProbe(const char* name) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file = path;
    return file.substr(0, file.find_last_of("\\/") + 1) + name;
}

// The class icon and the pixel format can be read only inside the window's own process, and
// Wine answers 0 to anyone else: window_report.dll is loaded into the program by a thread of
// its own, writes them down beside itself, and the lines are copied here.
// Runs on a thread of its own: the result is the thread's exit code, 1 when the lines are
// printed.
DWORD WINAPI reportFromInside(void* parameter) {
    HWND window = static_cast<HWND>(parameter);
    std::string library = besideProbe("window_report.dll");
    std::string report = besideProbe("window_report.txt");
    DeleteFileA(report.c_str());

    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    if (!process)
        return 0;
    bool loaded = false;
    waitingFor = "memory in the program for the library's name";
    void* name = VirtualAllocEx(process, nullptr, library.size() + 1, MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
    if (name && WriteProcessMemory(process, name, library.c_str(), library.size() + 1, nullptr)) {
        // kernel32 lies at the same address in every process of a session.
        auto loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
        waitingFor = "a thread in the program that loads window_report.dll";
        HANDLE thread = CreateRemoteThread(process, nullptr, 0, loadLibrary, name, 0, nullptr);
        if (thread) {
            DWORD module = 0;
            loaded = WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeThread(thread, &module) && module != 0;
            CloseHandle(thread);
        }
    }
    waitingFor = "the program to free the library's name";
    if (name)
        VirtualFreeEx(process, name, 0, MEM_RELEASE);
    CloseHandle(process);
    if (!loaded)
        return 0;

    waitingFor = "window_report.txt from the library in the program";
    FILE* in = nullptr;
    while (!(in = std::fopen(report.c_str(), "r")))
        Sleep(100);
    char line[256];
    while (std::fgets(line, sizeof line, in))
        std::fputs(line, stdout);
    std::fclose(in);
    DeleteFileA(report.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: window_probe <title> <seconds>\n");
        return 2;
    }
    DWORD limit = static_cast<DWORD>(std::atoi(argv[2])) * 1000;
    HWND window = FindWindowA(nullptr, argv[1]);
    if (!window) {
        std::printf("no window titled \"%s\"\n", argv[1]);
        return 1;
    }
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    std::printf("title: %s\n", text);
    GetClassNameA(window, text, sizeof text);
    std::printf("class: %s\n", text);
    std::printf("class style: 0x%lx\n",
                static_cast<unsigned long>(GetClassLongPtrA(window, GCL_STYLE)));
    std::printf("style: 0x%lx\n", static_cast<unsigned long>(GetWindowLongPtrA(window, GWL_STYLE)));
    std::printf("extended style: 0x%lx\n",
                static_cast<unsigned long>(GetWindowLongPtrA(window, GWL_EXSTYLE)));

    RECT outer{};
    GetWindowRect(window, &outer);
    std::printf("window: %ld,%ld %ldx%ld\n", outer.left, outer.top, outer.right - outer.left,
                outer.bottom - outer.top);
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("client: %ldx%ld at %ld,%ld\n", client.right - client.left,
                client.bottom - client.top, origin.x, origin.y);
    // The outer rectangle of an 800 x 600 client area at (0, 0) with this system's frame.
    RECT frame{0, 0, 800, 600};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE)));
    std::printf("frame of 800x600: %ld,%ld,%ld,%ld\n", frame.left, frame.top, frame.right,
                frame.bottom);

    std::fflush(stdout);
    HANDLE reporter = CreateThread(nullptr, 0, reportFromInside, window, 0, nullptr);
    DWORD reported = 0;
    if (!reporter) {
        std::printf("nothing reported from inside the program: no thread to ask it\n");
    } else if (WaitForSingleObject(reporter, limit) != WAIT_OBJECT_0) {
        std::printf("nothing reported from inside the program: waited %s s for %s\n", argv[2],
                    waitingFor);
    } else if (!GetExitCodeThread(reporter, &reported) || reported != 1) {
        std::printf("nothing reported from inside the program\n");
    }
    std::fflush(stdout);
    // The thread may still wait for a program that never answers: the process ends without it.
    ExitProcess(reported == 1 ? 0 : 1);
}
