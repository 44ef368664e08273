// The game's own data folder on Windows, %LOCALAPPDATA%\Brinx, where it works when started from
// its Start-menu entry, so that highscores.dat and the update-check settings lie in a folder the
// player owns, whichever folder the game was installed in. Started any other way, the game keeps
// the folder it was started in.
#pragma once

#include <string>

// Makes the data folder if it is missing and works in it. On failure says in `error` which folder
// it could not use and why, and returns false.
bool enterDataFolder(std::wstring& error);
