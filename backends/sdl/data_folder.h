// The game's own data folder, where it works when started from the desktop menu, so that
// highscores.dat and the update-check settings stay together instead of landing loose in the
// home folder. Started from a terminal the game keeps the folder it was started in.
#pragma once

#include <string>

// $XDG_DATA_HOME/brinx, or ~/.local/share/brinx when XDG_DATA_HOME is unset, empty or relative
// (a relative one is invalid). Empty when there is no home folder to put it in.
std::string dataFolderPath();

// Makes the data folder if it is missing, every missing folder on the way with mode 0700 (folders
// that exist keep their modes), and works in it. A folder that belongs to another user, or that
// another user can write to, is never used: it is left as it is. On failure says why in `error`,
// one or two sentences for the player, and returns false.
bool enterDataFolder(std::string& error);
