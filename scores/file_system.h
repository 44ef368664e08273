// The few file-system services the score file needs beyond standard C++: creating a file that
// must not exist yet, pushing written data to the disk, and keeping a replaced file's owner.
// One source file per operating system implements them.
#pragma once

#include <cstdio>
#include <filesystem>

// Opens a new, empty file for binary writing, failing (null) when the name already exists.
std::FILE* createNewFile(const std::filesystem::path& name);

// Pushes a written file's data to the disk; false when the disk did not take all of it.
bool flushToDisk(std::FILE* file);

// Gives a file that replaces another the owner of the one it replaces, where the system allows.
void keepOwner(std::FILE* file, const std::filesystem::path& replaced);
