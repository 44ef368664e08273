// Reports the fixed properties of a running program's window, found by its title: class name
// and style, window styles and where the window and its client area lie, as the system sees them
// from outside, then the class icon and the pixel format, as window_report.dll sees them from
// inside the program. A test compares the lines with what the game sets up.
// Usage: window_probe.exe <title>   (window_report.dll lies beside the probe)
// Platform: Windows (cross-built with mingw-w64).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string besideProbe(const char* name) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file = path;
    return file.substr(0, file.find_last_of("\\/") + 1) + name;
}

// The class icon and the pixel format can be read only inside the window's own process, and
// Wine answers 0 to anyone else: window_report.dll is loaded into the program by a thread of
// its own, writes them down beside itself, and the lines are copied here.
bool reportFromInside(HWND window) {
    std::string library = besideProbe("window_report.dll");
    std::string report = besideProbe("window_report.txt");
    DeleteFileA(report.c_str());

    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId);
    if (!process)
        return false;
    bool loaded = false;
    void* name = VirtualAllocEx(process, nullptr, library.size() + 1, MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
    if (name && WriteProcessMemory(process, name, library.c_str(), library.size() + 1, nullptr)) {
        // kernel32 lies at the same address in every process of a session.
        auto loadLibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
        HANDLE thread = CreateRemoteThread(process, nullptr, 0, loadLibrary, name, 0, nullptr);
        if (thread) {
            DWORD module = 0;
            loaded = WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0 &&
                     GetExitCodeThread(thread, &module) && module != 0;
            CloseHandle(thread);
        }
    }
    if (name)
        VirtualFreeEx(process, name, 0, MEM_RELEASE);
    CloseHandle(process);
    if (!loaded)
        return false;

    // A busy machine may take a while to run the report's thread: up to a minute.
    FILE* in = nullptr;
    for (int wait = 0; wait < 600 && !(in = std::fopen(report.c_str(), "r")); ++wait)
        Sleep(100);
    if (!in)
        return false;
    char line[256];
    while (std::fgets(line, sizeof line, in))
        std::fputs(line, stdout);
    std::fclose(in);
    DeleteFileA(report.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_probe <title>\n");
        return 2;
    }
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

    if (!reportFromInside(window)) {
        std::printf("nothing reported from inside the program\n");
        return 1;
    }
    return 0;
}
