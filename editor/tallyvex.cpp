// Tallyvex, the console editor of Brinx's high-score file: lists the file's ten entries, carries
// out one command (remove an entry, or change its user name, score or lives), saves the table and
// ends. It talks only through standard output and standard input, read the way C++ streams read.
// Started in a console window of its own, it keeps the window open until Enter is pressed.
#include "editor/console_window.h"
#include "editor/session.h"

#ifndef _WIN32
#include "os/standard_descriptors.h"
#endif

#include <iostream>

int main(int argc, char* argv[]) {
#ifndef _WIN32
    if (!openStandardDescriptors())
        return 1;
#endif
    int status = runTallyvex(argc, argv, std::cin, stdout);
    holdOwnConsoleWindow();
    return status;
}
