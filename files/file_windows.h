// What the Windows sources of the file primitives (file_primitives.h) share. Names are opened
// relative to the folder already open (file_names_windows.cpp), with FILE_OPEN_REPARSE_POINT, so
// a symbolic link or junction is held itself and never followed; links, and Wine's way of showing
// a Linux link as the file it leads to, are told apart in file_links_windows.cpp; what an object
// is and who may change it, from its access list and owner, in file_owners_windows.cpp; reading
// and writing in file_io_windows.cpp; the console's signals and other processes in
// file_process_windows.cpp.
#pragma once

#include "files/file_primitives.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

inline HANDLE handleOf(const SystemObject& object) {
    return reinterpret_cast<HANDLE>(object.value());
}

// The object's volume, index, attributes, size and number of names.
bool identityOf(HANDLE object, BY_HANDLE_FILE_INFORMATION& information);

// The name the system gives the open object, with every link on its way followed, without the
// "\\?\" that lets it be longer than MAX_PATH.
bool finalName(HANDLE object, std::filesystem::path& name);

// Whether the open object is a reparse point, and whether it stands for a name elsewhere (a
// symbolic link, a junction) rather than, say, a file kept in the cloud.
bool isReparsePoint(HANDLE object, bool& isLink);

// Notes the object looked at by the name in the folder as a link when the system followed one to
// reach it (Wine shows a Linux link as the file it leads to); such an object counts as a link to
// that place, made by nobody the program can tell.
void noteFollowedLink(HANDLE folder, const std::string& name, const SystemObject& entry);
// Whether the object is one the system reached by following a link; forgets it once closed.
bool followedBySystem(const SystemObject& object);
void forgetFollowed(std::intptr_t value);

// A security descriptor whose access list lets the saver alone in, protected from the folder's.
struct PrivateSecurity {
    SECURITY_DESCRIPTOR descriptor{};
    std::vector<char> list;
};
bool makePrivate(PrivateSecurity& security);
