// Stands for the game in the tests of the Windows update check: runs the check once as the game
// does at start-up (the script started ahead of it when the files allow), with each message box
// written to standard output ("box: <title>: <text>") instead of shown, so a test can follow it
// under Wine without a display. Like the game, it is also the update script's process when the
// check starts it so.
// Platform: Windows (cross-built with mingw-w64).
#include <windows.h>

#include "os/executable_path.h"
#include "os/os.h"
#include "update/update_check.h"

#include <cstdio>

int osMessageBox(const char* text, const char* title, unsigned style) {
    std::printf("box: %s: %s\n", title, text);
    // A Yes/No question is answered Yes.
    return (style & 0x0F) == MB_YESNO ? IDYES : IDOK;
}

FileKind osFileKind(const char* name) {
    DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::File;
}

std::string osExecutableFolder() {
    std::string path = executablePath<char>();
    return path.substr(0, path.find_last_of("\\/"));
}

int main() {
    int scriptStatus = 0;
    if (runUpdateScriptProcess(scriptStatus))
        return scriptStatus;
    // As the game: the script starts ahead of the check when nothing is left to ask.
    startUpdateScriptEarly();
    checkForUpdates();
    std::printf("update check over\n");
    return 0;
}
