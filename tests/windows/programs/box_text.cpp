// Prints the text of a message box another program shows, found by its title: the box is a
// dialog window (class "#32770"), and its text is the one static control that holds text beside
// its icon. Prints nothing, and ends with status 1, when no box has that title.
// Usage: box_text.exe <title>
// Platform: Windows (cross-built with mingw-w64).
#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK printStaticText(HWND control, LPARAM) {
    char className[16] = "";
    char text[4096] = "";
    GetClassNameA(control, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0 && GetWindowTextA(control, text, sizeof text) > 0)
        std::fputs(text, stdout);
    return TRUE;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2)
        return 2;
    HWND box = FindWindowA("#32770", argv[1]);
    if (!box)
        return 1;
    EnumChildWindows(box, printStaticText, 0);
    return 0;
}
