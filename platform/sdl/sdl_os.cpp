// The Linux backend (placeholder until it lands).
#include "platform/os.h"

bool osCounterFrequency(int64_t&) {
    return false;
}
int64_t osCounter() {
    return 0;
}
bool osPeekMessage(OsMessage&) {
    return false;
}
void osDispatchMessage(const OsMessage&) {}
int64_t osDefaultWindowProc(void*, uint32_t, uint64_t, int64_t) {
    return 0;
}
void osPostQuitMessage(int) {}
int osMessageBox(const char*, const char*, unsigned) {
    return 1;
}
void osHideCursor() {}
std::string osExecutableFolder() {
    return ".";
}
FileKind osFileKind(const char*) {
    return FileKind::Missing;
}
bool osOpenWindow(GameWindow&, int, int, const char*) {
    return false;
}
void osCloseWindow(GameWindow&) {}
void osPresentFrame(GameWindow&) {}
void osMakeGlyphLists(GameWindow&, const char*, int, int, unsigned) {}
