// Reports the fixed properties of a running program's window, found by its title: class name
// and style, window styles and where the window and its client area lie, as the system sees them
// from outside, then the class icon and the pixel format, as window_report.dll sees them from
// inside the program. A test compares the lines with what the game sets up.
// Usage: window_probe.exe <title> <seconds>   (window_report.dll lies beside the probe; the
// report from inside is waited for at most <seconds>)
// Platform: Windows (cross-built with mingw-w64).
#include "window_report.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string besideProbe(const char* name) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file = path;
    return file.substr(0, file.find_last_of("\\/") + 1) + name;
}

// Copies the report file to standard output and removes it; false while there is none.
bool copyReport(const std::string& report) {
    FILE* in = std::fopen(report.c_str(), "r");
    if (!in)
        return false;
    char line[256];
    while (std::fgets(line, sizeof line, in))
        std::fputs(line, stdout);
    std::fclose(in);
    DeleteFileA(report.c_str());
    return true;
}

// The class icon and the pixel format can be read only inside the window's own process, and
// Wine answers 0 to anyone else. window_report.dll goes in as a message hook on the window's
// thread: the system loads it into the program when that thread takes the probe's request from
// its queue, and the hook, run there by the game's own loop, writes the lines beside itself.
// Nothing is started in the program from outside: Wine creates a thread asked for by another
// process inside a signal handler in the program, which waits for ever when the signal came
// while the program's thread held the C library's heap lock.
// Returns "" once the lines are printed, else what went wrong.
std::string reportFromInside(HWND window, DWORD limit) {
    std::string report = besideProbe("window_report.txt");
    DeleteFileA(report.c_str());
    HMODULE library = LoadLibraryA(besideProbe("window_report.dll").c_str());
    if (!library)
        return "window_report.dll did not load";
    auto hook = reinterpret_cast<HOOKPROC>(
        reinterpret_cast<void*>(GetProcAddress(library, reportHookName)));
    if (!hook)
        return std::string("window_report.dll has no ") + reportHookName;
    HHOOK hooked =
        SetWindowsHookExA(WH_GETMESSAGE, hook, library, GetWindowThreadProcessId(window, nullptr));
    if (!hooked)
        return "no hook on the window's thread (error " + std::to_string(GetLastError()) + ")";

    std::string problem;
    if (!PostMessageA(window, WM_NULL, reportRequest, 0)) {
        problem = "the window took no request (error " + std::to_string(GetLastError()) + ")";
    } else {
        DWORD start = GetTickCount();
        while (!copyReport(report)) {
            if (GetTickCount() - start >= limit) {
                problem = "waited " + std::to_string(limit / 1000) +
                          " s for window_report.txt from the hook in the program";
                break;
            }
            Sleep(100);
        }
    }
    UnhookWindowsHookEx(hooked);
    return problem;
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

    // The lines so far are kept if the probe is ended while it waits.
    std::fflush(stdout);
    std::string problem = reportFromInside(window, limit);
    if (!problem.empty())
        std::printf("nothing reported from inside the program: %s\n", problem.c_str());
    return problem.empty() ? 0 : 1;
}
