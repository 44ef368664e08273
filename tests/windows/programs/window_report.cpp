// Loaded into a running game by window_probe.exe, this library reports what only the game's own
// process can read about its window "OpenGL": the class icon and the pixel format of the
// window's device context. On loading it starts a thread that writes the lines to
// window_report.txt beside the library and then unloads it.
// Platform: Windows (cross-built with mingw-w64).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HMODULE self;

std::string reportFile() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(self, path, MAX_PATH);
    std::string file = path;
    return file.substr(0, file.find_last_of("\\/") + 1) + "window_report.txt";
}

void reportIcon(FILE* out, HWND window) {
    HICON icon = reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICON));
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) {
        std::fprintf(out, "icon: none\n");
        return;
    }
    BITMAP mask{};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    // Icons loaded with LoadIconA are shared: the program's resource 101 is this very handle.
    HICON resource = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101));
    std::fprintf(out, "icon: %ldx%ld, %s\n", mask.bmWidth,
                 info.hbmColor ? mask.bmHeight : mask.bmHeight / 2,
                 icon == resource ? "resource 101 of the program" : "another icon");
}

void reportPixelFormat(FILE* out, HWND window) {
    HDC dc = GetDC(window);
    int format = GetPixelFormat(dc);
    PIXELFORMATDESCRIPTOR descriptor{};
    if (format == 0 || !DescribePixelFormat(dc, format, sizeof descriptor, &descriptor)) {
        std::fprintf(out, "pixel format: none\n");
    } else {
        std::fprintf(out,
                     "pixel format: flags 0x%lx, type %d, colour bits %d, depth bits %d, "
                     "layer %d\n",
                     static_cast<unsigned long>(descriptor.dwFlags), descriptor.iPixelType,
                     descriptor.cColorBits, descriptor.cDepthBits, descriptor.iLayerType);
    }
    ReleaseDC(window, dc);
}

DWORD WINAPI report(void*) {
    std::string file = reportFile();
    std::string written = file + ".part";
    FILE* out = std::fopen(written.c_str(), "w");
    if (out) {
        // The window of this process with the game's class.
        HWND window = FindWindowExA(nullptr, nullptr, "OpenGL", nullptr);
        DWORD owner = 0;
        while (window && (GetWindowThreadProcessId(window, &owner), owner != GetCurrentProcessId()))
            window = FindWindowExA(nullptr, window, "OpenGL", nullptr);
        if (!window) {
            std::fprintf(out, "no window of class OpenGL in the program\n");
        } else {
            reportIcon(out, window);
            reportPixelFormat(out, window);
        }
        std::fclose(out);
        // Whole or not at all: the prober waits for the file's name.
        MoveFileA(written.c_str(), file.c_str());
    }
    FreeLibraryAndExitThread(self, 0);
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = module;
        HANDLE thread = CreateThread(nullptr, 0, report, nullptr, 0, nullptr);
        if (thread)
            CloseHandle(thread);
    }
    return TRUE;
}
