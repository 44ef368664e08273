// What `brinx --help` and `brinx --version` show, written once for every system: each system's
// entry point looks at the first argument and shows the text its own way, before any window or
// file is made.
#pragma once

#include <string>

// The text the program's first argument asks for: the help for --help, the version for
// --version, each ending in a line end; empty for any other argument. `dataFolder` says where
// --data-folder keeps the game's files on this system.
std::string informationText(const char* argument, const char* dataFolder);
