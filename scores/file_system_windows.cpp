// File-system services of the score file on Windows. Only disk files are read or written: a
// console, pipe or serial port could keep a read or write waiting for ever. A symbolic link or
// junction in the table's place is followed only when it belongs to the saver or the system. A save
// replaces the saver's own file with ReplaceFileW, which keeps its security, attributes and
// identity, and fails rather than drop an access list it cannot carry; the old file is kept under
// a backup name until the new one is in place. Another user's file, a file with more than one
// name, or one that cannot be replaced, is written in place.
#include "scores/file_system.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes a handle when it goes out of scope. An unopened handle (INVALID_HANDLE_VALUE) is held as
// null, so that nothing closes it.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle owned(HANDLE handle) {
    return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Closing can report the last write's error, so it counts.
bool closeNow(Handle& file) {
    return CloseHandle(file.release()) != 0;
}

bool isMissing(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Whether the open thing is a symbolic link, a junction or another reparse point that stands for
// a name elsewhere (rather than, say, a file kept in the cloud).
bool isLink(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) {
        return true;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return false;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    return !GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) ||
           IsReparseTagNameSurrogate(tag.ReparseTag);
}

// Opens the named file itself, never where a link in its place points: a link that took the
// table's place after it was looked at makes the open fail.
Handle openExisting(const std::filesystem::path& name, DWORD access) {
    Handle file = owned(CreateFileW(name.c_str(), access, shareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file && isLink(file.get())) {
        SetLastError(ERROR_CANT_ACCESS_FILE);
        return nullptr;
    }
    // Any other reparse point is opened as Windows would open it.
    BY_HANDLE_FILE_INFORMATION information{};
    if (file && GetFileInformationByHandle(file.get(), &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        file = owned(CreateFileW(name.c_str(), access, shareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    return file;
}

enum class Owner { saver, system, other };

// Who owns the open file: the saving user, the system (Local System, the Administrators group)
// or anyone else.
Owner ownerOf(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &security) != ERROR_SUCCESS) {
        return Owner::other;
    }
    Owner found = Owner::other;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<char> user(size);
        if (size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
            EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid)) {
            found = Owner::saver;
        }
        CloseHandle(token);
    }
    if (found == Owner::other && (IsWellKnownSid(owner, WinLocalSystemSid) ||
                                  IsWellKnownSid(owner, WinBuiltinAdministratorsSid))) {
        found = Owner::system;
    }
    LocalFree(security);
    return found;
}

// What has the name, by identity; the folder is left unknown.
FilePlace placeOf(const std::filesystem::path& name) {
    FilePlace place;
    Handle entry =
        owned(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (entry && GetFileInformationByHandle(entry.get(), &information)) {
        place.entryFound = true;
        place.entry = {information.dwVolumeSerialNumber,
                       (std::uint64_t{information.nFileIndexHigh} << 32) |
                           information.nFileIndexLow};
    }
    return place;
}

// The name the system gives the open file or folder, with every link on its way followed.
bool finalName(HANDLE file, std::filesystem::path& name) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD length =
            GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0) {
            return false;
        }
        if (length < path.size()) {
            name = std::wstring(path.data(), length);
            return true;
        }
        path.resize(length + 1);
    }
}

// Finds the file that a save of the named table writes: the name itself when nothing has it yet,
// otherwise the file it leads to, by the name the system gives that file, so that the new file is
// made beside it and takes its place rather than the place of a link on the way. False for a link
// in the table's place that is another user's (it could aim the saver's write at the saver's own
// files) and for a link that leads nowhere.
bool findTable(const std::filesystem::path& name, std::filesystem::path& table) {
    table = name;
    Handle entry = owned(CreateFileW(
        name.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry) {
        return isMissing(GetLastError());
    }
    if (isLink(entry.get())) {
        if (ownerOf(entry.get()) == Owner::other) {
            return false;
        }
        entry = owned(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    }
    return entry && finalName(entry.get(), table);
}

// Removes what saves of the table left beside it when their process ended before they did. Only
// files are removed, never a link or folder.
void clearLeftovers(const std::filesystem::path& table) {
    std::filesystem::path folder = table.has_parent_path() ? table.parent_path() : ".";
    WIN32_FIND_DATAW item{};
    HANDLE search = FindFirstFileW((folder / L"*").c_str(), &item);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        unsigned long owner = saveFileOwner(table, item.cFileName);
        if (owner == 0 || (item.dwFileAttributes &
                           (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            continue;
        }
        if (owner == currentProcessId() || !processIsRunning(owner)) {
            DeleteFileW((folder / item.cFileName).c_str());
        }
    } while (FindNextFileW(search, &item));
    FindClose(search);
}

bool writeAll(HANDLE file, const void* bytes, std::size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
        if (!WriteFile(file, next, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        next += written;
        size -= written;
    }
    return true;
}

bool seekToStart(HANDLE file) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
}

// Writes the bytes over the start of the file and cuts it to their length; the old start is read
// first, so that a write that fails halfway can put it back.
bool rewriteInPlace(const std::filesystem::path& name, const void* bytes, std::size_t size) {
    Handle file = openExisting(name, GENERIC_READ | GENERIC_WRITE);
    LARGE_INTEGER oldSize{};
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileSizeEx(file.get(), &oldSize)) {
        return false;
    }
    std::size_t oldLength = static_cast<std::size_t>(oldSize.QuadPart);
    std::vector<char> oldStart(std::min(oldLength, size));
    DWORD got = 0;
    if (!ReadFile(file.get(), oldStart.data(), static_cast<DWORD>(oldStart.size()), &got,
                  nullptr) ||
        got != oldStart.size() || !seekToStart(file.get())) {
        return false;
    }
    if (!writeAll(file.get(), bytes, size) || !FlushFileBuffers(file.get())) {
        // A short file is cut back to its old length; a longer one kept its tail.
        if (seekToStart(file.get()) && writeAll(file.get(), oldStart.data(), oldStart.size()) &&
            oldLength < size) {
            SetEndOfFile(file.get());
        }
        return false;
    }
    if (oldLength > size && (!SetEndOfFile(file.get()) || !FlushFileBuffers(file.get()))) {
        return false;
    }
    return closeNow(file);
}

// Creates a file beside the named one that nothing else uses, under a name that carries this
// process's id; an unopened handle when the folder takes no new file.
Handle createBeside(const std::filesystem::path& name, std::filesystem::path& newName) {
    HANDLE made = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 16; ++attempt) {
        newName = saveFileName(name, currentProcessId(), attempt);
        made = CreateFileW(newName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    return owned(made);
}

enum class Replacement { done, failed, impossible };

bool nameIsFree(const std::filesystem::path& name) {
    return GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Puts the complete new file in the old one's place with ReplaceFileW, which gives it the old
// one's access list, or fails when it cannot. The old file is moved to a backup name of this
// save's own: when the replace fails after moving it aside (the new file could not be moved in),
// the new file is moved into the free place, or failing that the old one back, and the table is
// never lost. Without a backup name that failure would leave no old file at all.
Replacement replaceExisting(const std::filesystem::path& name,
                            const std::filesystem::path& newName) {
    std::filesystem::path backupName;
    // Made here only to hold the name: the replace takes its place.
    if (!createBeside(name, backupName)) {
        return Replacement::impossible;
    }
    if (ReplaceFileW(name.c_str(), newName.c_str(), backupName.c_str(), 0, nullptr, nullptr)) {
        DeleteFileW(backupName.c_str());
        return Replacement::done;
    }
    if (!nameIsFree(name)) {
        // Nothing was moved: the old file is as it was.
        DeleteFileW(newName.c_str());
        DeleteFileW(backupName.c_str());
        return Replacement::impossible;
    }
    if (MoveFileExW(newName.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(backupName.c_str());
        return Replacement::done;
    }
    if (MoveFileExW(backupName.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(newName.c_str());
    }
    return Replacement::failed;
}

// Writes the bytes into a complete new file beside the named one and puts it in the old one's
// place, so that a failed write leaves the old file as it was. When the folder takes no new file
// or the old one cannot be replaced, nothing has changed and the caller writes in place.
Replacement replaceFile(const std::filesystem::path& name, bool exists, const void* bytes,
                        std::size_t size) {
    std::filesystem::path newName;
    Handle file = createBeside(name, newName);
    if (!file) {
        return Replacement::impossible;
    }
    if (!writeAll(file.get(), bytes, size) || !FlushFileBuffers(file.get()) || !closeNow(file)) {
        DeleteFileW(newName.c_str());
        return Replacement::failed;
    }
    if (exists) {
        return replaceExisting(name, newName);
    }
    if (MoveFileExW(newName.c_str(), name.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Replacement::done;
    }
    DeleteFileW(newName.c_str());
    return Replacement::impossible;
}

} // namespace

ReadOutcome readFileStart(const std::filesystem::path& name, void* bytes, std::size_t size,
                          std::size_t& count, FilePlace* place) {
    count = 0;
    if (place != nullptr) {
        *place = placeOf(name);
    }
    // A folder cannot be opened this way, and is refused with the rest.
    Handle file = openExisting(name, GENERIC_READ);
    if (!file) {
        return isMissing(GetLastError()) ? ReadOutcome::missing : ReadOutcome::refused;
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return ReadOutcome::refused;
    }
    char* next = static_cast<char*>(bytes);
    while (count < size) {
        DWORD got = 0;
        if (!ReadFile(file.get(), next + count, static_cast<DWORD>(size - count), &got, nullptr) ||
            got == 0) {
            break;
        }
        count += got;
    }
    return ReadOutcome::read;
}

bool writeWholeFile(const std::filesystem::path& name, const void* bytes, std::size_t size,
                    const WriteCheck& mayWrite) {
    std::filesystem::path table;
    if (!findTable(name, table) || (mayWrite && !mayWrite(placeOf(table)))) {
        return false;
    }
    clearLeftovers(table);
    // Opened for reading and writing first: a file this program may not read, or that is marked
    // read-only, is one it may not overwrite.
    BY_HANDLE_FILE_INFORMATION information{};
    bool saversOwn = false;
    {
        Handle file = openExisting(table, GENERIC_READ | GENERIC_WRITE);
        if (!file) {
            return isMissing(GetLastError()) &&
                   replaceFile(table, false, bytes, size) == Replacement::done;
        }
        if (GetFileType(file.get()) != FILE_TYPE_DISK ||
            !GetFileInformationByHandle(file.get(), &information)) {
            return false;
        }
        saversOwn = ownerOf(file.get()) == Owner::saver;
    }
    // A file with more than one name is written in place, so that every name sees the new table,
    // and so is another user's: a new file would belong to the saver.
    if (information.nNumberOfLinks == 1 && saversOwn) {
        Replacement replaced = replaceFile(table, true, bytes, size);
        if (replaced != Replacement::impossible) {
            return replaced == Replacement::done;
        }
    }
    return rewriteInPlace(table, bytes, size);
}

bool canWriteWholeFile(const std::filesystem::path& name) {
    std::filesystem::path table;
    if (!findTable(name, table)) {
        return false;
    }
    Handle file = openExisting(table, GENERIC_READ | GENERIC_WRITE);
    if (file) {
        return GetFileType(file.get()) == FILE_TYPE_DISK;
    }
    std::filesystem::path newName;
    Handle made = isMissing(GetLastError()) ? createBeside(table, newName) : nullptr;
    return made && closeNow(made) && DeleteFileW(newName.c_str());
}

unsigned long currentProcessId() {
    return GetCurrentProcessId();
}

bool processIsRunning(unsigned long processId) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (process == nullptr) {
        // Another user's process may refuse to be opened, but it runs.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}
