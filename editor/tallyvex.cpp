// Tallyvex, the console editor of Brinx's high-score file: lists the file's ten entries, carries
// out one command (remove an entry, or change its user name, score or lives), saves the table and
// ends. It talks only through standard output and standard input, read the way C++ streams read.
#include "editor/session.h"

#include <iostream>

int main(int argc, char* argv[]) {
    return runTallyvex(argc, argv, std::cin, stdout);
}
