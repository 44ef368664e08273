// Loaded into a running game as window_probe.exe's message hook on the thread of the game's
// window, this library reports what only the game's own process can read about that window: the
// class icon and the pixel format of the window's device context. The hook runs on the window's
// own thread when that thread takes the probe's request from its queue, and writes the lines to
// window_report.txt beside the library (window_report.h).
// Platform: Windows (cross-built with mingw-w64).
#include "window_report.h"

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

void report(HWND window) {
    std::string file = reportFile();
    std::string written = file + ".part";
    FILE* out = std::fopen(written.c_str(), "w");
    if (!out)
        return;
    if (!IsWindow(window)) {
        std::fprintf(out, "the request came with no window\n");
    } else {
        reportIcon(out, window);
        reportPixelFormat(out, window);
    }
    std::fclose(out);
    // Whole or not at all: the probe waits for the file's name.
    MoveFileExA(written.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
}

} // namespace

// Called by the system on the hooked thread for every message that thread takes from its queue;
// the probe's request, once it is removed from the queue, is answered with the report.
extern "C" __declspec(dllexport) LRESULT CALLBACK
    reportHook(int code, WPARAM removal, LPARAM parameter) {
    const MSG* message = reinterpret_cast<const MSG*>(parameter);
    if (code == HC_ACTION && removal == PM_REMOVE && message->message == WM_NULL &&
        message->wParam == reportRequest)
        report(message->hwnd);
    return CallNextHookEx(nullptr, code, removal, parameter);
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH)
        self = module;
    return TRUE;
}
