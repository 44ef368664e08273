// How a file in a shared place is found, read and written, on every system: the name is walked
// part by part from where it starts, each link met on the way is followed only when no other user
// could have planted it, and everything after that happens in the folder the walk ended in, by
// its open object, never by the name again. A save then replaces the file with a complete new one
// made beside it, or writes it in place and puts the old bytes back when that fails. The calls
// each system supplies are in file_primitives.h.
#include "files/file_system.h"
#include "files/file_primitives.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whether no other user could have put the entry at its name in the folder: the folder is the
// user's or the system's and nobody else may add, remove or rename names in it, or it is sticky
// and the entry is the user's or the system's own, which nobody else may rename or remove there.
bool nameIsTheirs(const ObjectInfo& entry, const ObjectInfo& folder) {
    return folder.trustedOwner && (!folder.othersMayWrite || (folder.sticky && entry.trustedOwner));
}

// A link is followed only when no other user could have put it, or any folder the walk passed on
// the way to it, at its name (`wayIsTheirs`). A link's owner alone says nothing: in a folder
// others may write, another user can move the user's own link into the table's place, and
// anywhere below a folder others may rename names in, they can move in a folder of the user's
// that holds one. In a sticky folder a link with a second name may have been given this one by
// whoever made the other, and where the system lets other users give the user's links further
// names, any link there may have been. A link of any other user, even the owner of the folder it
// lies in, could aim the user's read or write at the user's own files.
bool mayFollow(const ObjectInfo& link, const ObjectInfo& folder, bool wayIsTheirs) {
    return wayIsTheirs && nameIsTheirs(link, folder) &&
           (!folder.othersMayWrite || (link.names == 1 && secondNamesGuarded()));
}

// Where a name leads: the folder that holds its last part, the last part's name there (empty
// when the walk stopped before it), and what has that name, looked at without following (not
// open when nothing has it; a link that may not be followed when the walk stopped at one).
struct Place {
    SystemObject folder;
    std::string name;
    SystemObject entry;
    ObjectInfo entryInfo;
};

// Linux itself gives up after 40 links.
constexpr int mostLinks = 40;

// Puts the parts of a path on the stack of parts still to walk, its first part on top.
void pushParts(const fs::path& path, std::vector<fs::path>& parts) {
    fs::path relative = path.relative_path();
    std::vector<fs::path> ordered(relative.begin(), relative.end());
    parts.insert(parts.end(), ordered.rbegin(), ordered.rend());
}

// Walks the path part by part, as the system would, but looks at each part without following it:
// a link is followed only when `mayFollow` allows it, its text taking its place among the parts
// still to walk (a text from a root starts again there), and ".." leads to the parent of the
// folder the walk has reached, as the system's own walk does after a link. Opened when the walk
// reached the last part, whether or not something has that name; missing when a folder on the
// way is missing; link when a link may not be followed or links loop; refused when a part cannot
// be looked at or is no folder.
OpenOutcome walk(const fs::path& path, Place& place) {
    if (openStartFolder(path.root_path(), place.folder) != OpenOutcome::opened) {
        return OpenOutcome::refused;
    }
    std::vector<fs::path> parts;
    pushParts(path, parts);
    int links = 0;
    // Whether no other user could have put a folder passed since the walk started at its name.
    // It starts again with the text of a link that passed the rule, which only the user or the
    // system could have written; ".." leads back up the way the walk came and changes nothing.
    bool wayIsTheirs = true;
    while (!parts.empty()) {
        std::string part = parts.back().string();
        parts.pop_back();
        bool last = parts.empty();
        if (last && (part.empty() || part == "." || part == "..")) {
            return OpenOutcome::refused; // the path ends in a folder, not a file
        }
        if (part.empty() || part == ".") {
            continue;
        }
        SystemObject entry;
        ObjectInfo info;
        OpenOutcome looked = lookAt(place.folder, part, entry);
        if (looked == OpenOutcome::missing && last) {
            place.name = part;
            return OpenOutcome::opened;
        }
        if (looked != OpenOutcome::opened) {
            return looked;
        }
        if (!describe(entry, info)) {
            return OpenOutcome::refused;
        }
        if (info.kind == ObjectKind::link) {
            ObjectInfo folder;
            fs::path text;
            if (++links > mostLinks || !describe(place.folder, folder) ||
                !mayFollow(info, folder, wayIsTheirs) || !readLinkText(entry, text) ||
                text.empty()) {
                if (last) {
                    place.name = part;
                }
                place.entry = std::move(entry);
                place.entryInfo = info;
                return OpenOutcome::link;
            }
            if (text.has_root_path()) {
                if (openStartFolder(text.root_path(), place.folder) != OpenOutcome::opened) {
                    return OpenOutcome::refused;
                }
                wayIsTheirs = true;
            }
            pushParts(text, parts);
            continue;
        }
        if (last) {
            place.name = part;
            place.entry = std::move(entry);
            place.entryInfo = info;
            return OpenOutcome::opened;
        }
        if (info.kind != ObjectKind::folder) {
            return OpenOutcome::refused;
        }
        if (wayIsTheirs && part != "..") {
            ObjectInfo folder;
            wayIsTheirs = describe(place.folder, folder) && nameIsTheirs(info, folder);
        }
        place.folder = std::move(entry);
    }
    return OpenOutcome::refused;
}

// What the walk found, for the caller: the folder it ended in and what had the name there.
FilePlace placeOf(const Place& place) {
    FilePlace found;
    ObjectInfo folder;
    if (!place.name.empty() && describe(place.folder, folder)) {
        found.folderFound = true;
        found.folder = folder.identity;
    }
    if (place.entry.isOpen()) {
        found.entryFound = true;
        found.entry = place.entryInfo.identity;
        found.entryIsFolder = place.entryInfo.kind == ObjectKind::folder;
        found.entryIsLink = place.entryInfo.kind == ObjectKind::link;
    }
    return found;
}

// Opens the file the walk looked at, by its name in the folder the walk ended in; false when
// another object took that name since.
bool openLookedAt(const Place& place, Access access, SystemObject& file, ObjectInfo& info) {
    return openFile(place.folder, place.name, access, file) == OpenOutcome::opened &&
           describe(file, info) && info.identity == place.entryInfo.identity;
}

// Reads `size` bytes at the offset, or from where the object stands when `offset` is negative,
// however many reads of the system that takes: fewer only when the file ends first, or when a
// device has no more to give now. The count read; -1 on an error before any byte came.
std::int64_t readAll(const SystemObject& file, std::int64_t offset, void* bytes, std::size_t size) {
    char* next = static_cast<char*>(bytes);
    std::size_t count = 0;
    while (count < size) {
        std::int64_t at = offset < 0 ? -1 : offset + static_cast<std::int64_t>(count);
        std::int64_t got = readSome(file, at, next + count, size - count);
        if (got < 0) {
            return count > 0 ? static_cast<std::int64_t>(count) : -1;
        }
        if (got == 0) {
            break;
        }
        count += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(count);
}

// Writes all the bytes at the offset, or where the object stands when `offset` is negative,
// however many writes of the system that takes; false when any part could not be written (a full
// disk, a file-size limit, an error of the device).
bool writeAll(const SystemObject& file, std::int64_t offset, const void* bytes, std::size_t size) {
    const char* next = static_cast<const char*>(bytes);
    std::size_t count = 0;
    while (count < size) {
        std::int64_t at = offset < 0 ? -1 : offset + static_cast<std::int64_t>(count);
        std::int64_t written = writeSome(file, at, next + count, size - count);
        if (written <= 0) {
            return false;
        }
        count += static_cast<std::size_t>(written);
    }
    return true;
}

// Whether the open file holds exactly these bytes and nothing more.
bool holds(const SystemObject& file, const void* bytes, std::size_t size) {
    ObjectInfo info;
    std::vector<char> found(size);
    return describe(file, info) && info.size == size &&
           readAll(file, 0, found.data(), size) == static_cast<std::int64_t>(size) &&
           std::memcmp(found.data(), bytes, size) == 0;
}

// The process id in a name that saveFileName made for the named file; 0 for any other name.
unsigned long saveFileOwner(const fs::path& name, const fs::path& candidate) {
    std::string prefix = name.filename().string() + ".save-";
    std::string tail = candidate.filename().string();
    if (tail.compare(0, prefix.size(), prefix) != 0) {
        return 0;
    }
    tail.erase(0, prefix.size());
    std::size_t dash = tail.find('-');
    auto allDigits = [](const std::string& text) {
        return !text.empty() && text.size() <= 10 &&
               text.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos || !allDigits(tail.substr(0, dash)) ||
        !allDigits(tail.substr(dash + 1))) {
        return 0;
    }
    return std::strtoul(tail.c_str(), nullptr, 10);
}

// Whether the name in the folder is a file's (not a link's or a folder's), looked at without
// following it; what was looked at is closed again when this returns.
bool namesFile(const SystemObject& folder, const std::string& name) {
    SystemObject entry;
    ObjectInfo info;
    return lookAt(folder, name, entry) == OpenOutcome::opened && describe(entry, info) &&
           info.kind == ObjectKind::file;
}

// Removes what saves of the file left in its folder when their process ended before they did.
// Since the program saves from one thread, a leftover that carries this process's own id is one of
// an earlier process that had the same id. Only files are removed, never what a link points at,
// and each is closed before its name is removed.
void clearLeftovers(const Place& place) {
    std::vector<std::string> names;
    if (!listFolder(place.folder, names)) {
        return;
    }
    for (const std::string& name : names) {
        unsigned long owner = saveFileOwner(place.name, name);
        if (owner != 0 && (owner == currentProcessId() || !processIsRunning(owner)) &&
            namesFile(place.folder, name)) {
            removeName(place.folder, name);
        }
    }
}

// Creates a file beside the one the walk found, in its folder, that nothing else uses, under a name
// that carries this process's id; false when the folder takes no new file.
bool createBeside(const Place& place, bool replacing, std::string& newName, SystemObject& made) {
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        newName = saveFileName(place.name, currentProcessId(), attempt).string();
        OpenOutcome created = createFile(place.folder, newName, replacing, made);
        if (created != OpenOutcome::exists) {
            return created == OpenOutcome::opened;
        }
    }
    return false;
}

enum class Replacement { done, failed, impossible };

// Writes the bytes into a complete new file beside the old one and gives it the old one's name, so
// that a failed write leaves the old file as it was. With an old file, the new file must first
// take on everything the old one carries; when it cannot, or the folder takes no new file or
// refuses the new name (a sticky folder, another user's file), nothing has changed and the
// caller writes in place. When the system reports, after the new file took the name, that the
// folder could not be put on the disk, the save has failed though the name has the new bytes.
// Every file is closed before its name is given away or removed (the walk's look at the old one
// was closed before): the old one may then be closed when this returns.
Replacement replaceFile(const Place& place, SystemObject* old, const void* bytes,
                        std::size_t size) {
    std::string newName;
    SystemObject made;
    if (!createBeside(place, old != nullptr, newName, made)) {
        return Replacement::impossible;
    }
    Replacement outcome = Replacement::impossible;
    if (old == nullptr || carryOver(made, *old)) {
        outcome = Replacement::failed;
        if (writeAll(made, 0, bytes, size) && flush(made) && made.close()) {
            if (old != nullptr) {
                old->close();
            }
            switch (replaceName(place.folder, newName, place.name)) {
            case Renamed::onDisk:
                return Replacement::done;
            case Renamed::notOnDisk:
                return Replacement::failed;
            case Renamed::unchanged:
                break;
            }
            outcome = Replacement::impossible;
        }
    }
    if (made.isOpen()) {
        made.close();
    }
    removeName(place.folder, newName);
    return outcome;
}

// Writes the bytes over the start of the open file and cuts it to their length. Room for them is
// taken first, so that a full disk refuses the save before a byte changes, and the old bytes are
// read first, so that a write, cut or flush that fails can put them back, with the old length.
// The save counts as done exactly when the file holds the new bytes: after a failure that could
// not be undone, and after a close that reported an error, the file itself is read to tell.
bool rewriteInPlace(const Place& place, SystemObject& file, const ObjectInfo& old,
                    const void* bytes, std::size_t size) {
    // A table is 320 bytes; the old bytes of a file too large to hold in memory cannot be put
    // back, and such a file is not written.
    constexpr std::uint64_t largestKept = 64u << 20;
    if (old.size > largestKept || !reserve(file, size)) {
        return false;
    }
    std::vector<char> oldBytes(static_cast<std::size_t>(old.size));
    if (readAll(file, 0, oldBytes.data(), oldBytes.size()) !=
        static_cast<std::int64_t>(oldBytes.size())) {
        return false;
    }
    bool written = writeAll(file, 0, bytes, size) && flush(file) &&
                   (old.size <= size || (setLength(file, size) && flush(file)));
    if (!written) {
        bool putBack = writeAll(file, 0, oldBytes.data(), oldBytes.size()) &&
                       setLength(file, old.size) && flush(file);
        return !putBack && holds(file, bytes, size);
    }
    if (file.close()) {
        return true;
    }
    SystemObject again;
    ObjectInfo info;
    return openLookedAt(place, Access::read, again, info) && holds(again, bytes, size);
}

// Writes the bytes over a file of the user's own that the user may write but not read, as far
// as it goes: with no old bytes to read, none can be put back, and the save counts as done only
// when every step was. Room is still taken first, so that a full disk changes nothing.
bool rewriteUnread(SystemObject& file, const void* bytes, std::size_t size) {
    return reserve(file, size) && writeAll(file, 0, bytes, size) && setLength(file, size) &&
           flush(file) && file.close();
}

// Opens, for writing alone, the file the walk looked at, when it is a file of the user's own: one
// the user made unreadable but may still write is written in place, as nothing else is.
bool openUnreadable(const Place& place, SystemObject& file) {
    ObjectInfo info;
    return place.entryInfo.kind == ObjectKind::file &&
           openFile(place.folder, place.name, Access::write, file) == OpenOutcome::opened &&
           describe(file, info) && info.identity == place.entryInfo.identity &&
           info.kind == ObjectKind::file && info.ownedByUser;
}

} // namespace

fs::path saveFileName(const fs::path& name, unsigned long processId, unsigned attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".save-%lu-%u", processId, attempt);
    fs::path saveName = name;
    saveName += suffix;
    return saveName;
}

ReadOutcome readFileStart(const fs::path& name, void* bytes, std::size_t size, std::size_t& count,
                          FilePlace* found) {
    count = 0;
    Place place;
    OpenOutcome walked = walk(name, place);
    if (found != nullptr) {
        *found = placeOf(place);
    }
    if (walked == OpenOutcome::missing ||
        (walked == OpenOutcome::opened && !place.entry.isOpen())) {
        return ReadOutcome::missing;
    }
    // A folder holds no table; a pipe or socket only holds what another program puts in.
    SystemObject file;
    ObjectInfo info;
    if (walked != OpenOutcome::opened ||
        (place.entryInfo.kind != ObjectKind::file && place.entryInfo.kind != ObjectKind::device) ||
        !openLookedAt(place, Access::read, file, info)) {
        return ReadOutcome::refused;
    }
    // A file that ends early, or a device with nothing to give now, fills only what it gave.
    count = static_cast<std::size_t>(std::max<std::int64_t>(readAll(file, -1, bytes, size), 0));
    return ReadOutcome::read;
}

bool writeWholeFile(const fs::path& name, const void* bytes, std::size_t size,
                    const WriteCheck& mayWrite, Unreadable unreadable) {
    EndSignalsHeld endHeld;
    Place place;
    if (walk(name, place) != OpenOutcome::opened || (mayWrite && !mayWrite(placeOf(place)))) {
        return false;
    }
    clearLeftovers(place);
    FileSizeLimitHeld limitHeld;
    if (!place.entry.isOpen()) {
        return replaceFile(place, nullptr, bytes, size) == Replacement::done;
    }
    // From here on the file looked at is known by its identity: what the walk holds of it is
    // closed, so that nothing the program holds keeps its name from being given to the new file.
    place.entry.close();
    // Opened for reading too: a file this program may not read is one it may not overwrite, but
    // for the user's own where the caller allows it. An object that took the name since it was
    // looked at is not written, and the save fails.
    SystemObject file;
    ObjectInfo old;
    if (!openLookedAt(place, Access::readWrite, file, old)) {
        return unreadable == Unreadable::overwrite && openUnreadable(place, file) &&
               rewriteUnread(file, bytes, size);
    }
    // A device is written in place, and any error it gives counts.
    if (old.kind == ObjectKind::device) {
        return writeAll(file, -1, bytes, size) && file.close();
    }
    if (old.kind != ObjectKind::file) {
        return false;
    }
    // A file with more than one name is written in place, so that every name sees the new bytes.
    if (old.names == 1) {
        Replacement replaced = replaceFile(place, &file, bytes, size);
        if (replaced != Replacement::impossible) {
            return replaced == Replacement::done;
        }
        // The old file was closed before the replace was tried: it is opened again, and must
        // still be the file looked at.
        if (!file.isOpen() && !openLookedAt(place, Access::readWrite, file, old)) {
            return false;
        }
    }
    return rewriteInPlace(place, file, old, bytes, size);
}

bool canWriteWholeFile(const fs::path& name, Unreadable unreadable) {
    EndSignalsHeld endHeld;
    Place place;
    if (walk(name, place) != OpenOutcome::opened) {
        return false;
    }
    if (place.entry.isOpen()) {
        SystemObject file;
        ObjectInfo info;
        return (openLookedAt(place, Access::readWrite, file, info) &&
                (info.kind == ObjectKind::file || info.kind == ObjectKind::device)) ||
               (unreadable == Unreadable::overwrite && openUnreadable(place, file));
    }
    std::string newName;
    SystemObject made;
    return createBeside(place, false, newName, made) && made.close() &&
           removeName(place.folder, newName);
}
