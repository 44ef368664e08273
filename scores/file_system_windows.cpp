// File-system services of the score file on Windows. Only disk files are read or written: a
// console, pipe or serial port could keep a read or write waiting for ever. A save replaces the
// old file with ReplaceFileW, which keeps its security, attributes and identity; a file with more
// than one name, or one that cannot be replaced, is written in place.
#include "scores/file_system.h"

#include <windows.h>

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

Handle openExisting(const std::filesystem::path& name, DWORD access) {
    return owned(CreateFileW(name.c_str(), access, shareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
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
    bool replaced = exists ? ReplaceFileW(name.c_str(), newName.c_str(), nullptr,
                                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                           : MoveFileExW(newName.c_str(), name.c_str(),
                                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (replaced) {
        return Replacement::done;
    }
    DeleteFileW(newName.c_str());
    return Replacement::impossible;
}

} // namespace

ReadOutcome readFileStart(const std::filesystem::path& name, void* bytes, std::size_t size,
                          std::size_t& count) {
    count = 0;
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

bool writeWholeFile(const std::filesystem::path& name, const void* bytes, std::size_t size) {
    // Opened for reading and writing first: a file this program may not read, or that is marked
    // read-only, is one it may not overwrite.
    BY_HANDLE_FILE_INFORMATION information{};
    {
        Handle file = openExisting(name, GENERIC_READ | GENERIC_WRITE);
        if (!file) {
            return isMissing(GetLastError()) &&
                   replaceFile(name, false, bytes, size) == Replacement::done;
        }
        if (GetFileType(file.get()) != FILE_TYPE_DISK ||
            !GetFileInformationByHandle(file.get(), &information)) {
            return false;
        }
    }
    // A file with more than one name is written in place, so that every name sees the new table.
    if (information.nNumberOfLinks == 1) {
        Replacement replaced = replaceFile(name, true, bytes, size);
        if (replaced != Replacement::impossible) {
            return replaced == Replacement::done;
        }
    }
    return rewriteInPlace(name, bytes, size);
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
