// Names on Windows, always relative to a folder already open (NtCreateFile with a root folder),
// with FILE_OPEN_REPARSE_POINT, so a symbolic link or junction is held itself and never followed
// here; a reparse point that stands for no name elsewhere (a file kept in the cloud, say) is
// opened again in the same folder as Windows would open it, and kept only when it is the same
// file. A folder is held without FILE_SHARE_DELETE, so that neither it nor a folder above it can
// be renamed while a save works in it. A new file takes its name with one MoveFileExW, which
// replaces the old file or changes nothing, and is refused while anything holds the old one open.
#include "files/file_windows.h"

#include <winternl.h>

#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr ULONG shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A folder held while a save works in it can be read and written in, but not renamed or removed.
constexpr ULONG shareFolder = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ACCESS_MASK folderAccess =
    FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;

constexpr NTSTATUS statusNameNotFound = static_cast<NTSTATUS>(0xC0000034);
constexpr NTSTATUS statusNameCollision = static_cast<NTSTATUS>(0xC0000035);
constexpr NTSTATUS statusPathNotFound = static_cast<NTSTATUS>(0xC000003A);

OpenOutcome outcomeOf(HANDLE handle, SystemObject& object) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? OpenOutcome::missing
                   : OpenOutcome::refused;
    }
    object = SystemObject(reinterpret_cast<std::intptr_t>(handle));
    return OpenOutcome::opened;
}

OpenOutcome outcomeOf(NTSTATUS status) {
    if (status == statusNameNotFound || status == statusPathNotFound) {
        return OpenOutcome::missing;
    }
    return status == statusNameCollision ? OpenOutcome::exists : OpenOutcome::refused;
}

// Opens the name in the folder, which must be one part of a path: no separator, no stream.
NTSTATUS openIn(HANDLE folder, const std::string& name, ACCESS_MASK access, ULONG share,
                ULONG disposition, ULONG options, HANDLE& opened,
                PSECURITY_DESCRIPTOR security = nullptr) {
    opened = nullptr;
    std::wstring part = fs::path(name).wstring();
    if (part.empty() || part.find_first_of(L"\\/:") != std::wstring::npos) {
        return statusNameNotFound;
    }
    UNICODE_STRING text;
    text.Buffer = part.data();
    text.Length = text.MaximumLength = static_cast<USHORT>(part.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, security);
    IO_STATUS_BLOCK status{};
    return NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &status, nullptr,
                        FILE_ATTRIBUTE_NORMAL, share, disposition,
                        options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
}

bool sameObject(HANDLE left, HANDLE right) {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return identityOf(left, a) && identityOf(right, b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Opens the name in the folder without following a link, and a reparse point that is no link as
// Windows would open it, in the same folder, kept only when it is the object looked at.
OpenOutcome openWithoutFollowing(HANDLE folder, const std::string& name, ACCESS_MASK access,
                                 ULONG share, ULONG disposition, ULONG options,
                                 SystemObject& object) {
    HANDLE opened = nullptr;
    NTSTATUS status =
        openIn(folder, name, access, share, disposition, options | FILE_OPEN_REPARSE_POINT, opened);
    if (!NT_SUCCESS(status)) {
        return outcomeOf(status);
    }
    SystemObject held(reinterpret_cast<std::intptr_t>(opened));
    bool isLink = false;
    if (isReparsePoint(opened, isLink) && !isLink) {
        HANDLE again = nullptr;
        if (!NT_SUCCESS(openIn(folder, name, access, share, FILE_OPEN, options, again))) {
            return OpenOutcome::refused;
        }
        SystemObject reopened(reinterpret_cast<std::intptr_t>(again));
        if (!sameObject(opened, again)) {
            return OpenOutcome::refused;
        }
        held = std::move(reopened);
    }
    object = std::move(held);
    return OpenOutcome::opened;
}

} // namespace

bool identityOf(HANDLE object, BY_HANDLE_FILE_INFORMATION& information) {
    return GetFileInformationByHandle(object, &information) != 0;
}

bool finalName(HANDLE object, fs::path& name) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        DWORD length =
            GetFinalPathNameByHandleW(object, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0) {
            return false;
        }
        if (length < path.size()) {
            std::wstring text(path.data(), length);
            if (text.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
                text.replace(0, 8, L"\\\\");
            } else if (text.compare(0, 4, L"\\\\?\\") == 0 && text.size() > 5 && text[5] == L':') {
                text.erase(0, 4);
            }
            name = text;
            return true;
        }
        path.resize(length + 1);
    }
}

bool closeSystemObject(std::intptr_t value) {
    forgetFollowed(value);
    return CloseHandle(reinterpret_cast<HANDLE>(value)) != 0;
}

OpenOutcome openStartFolder(const fs::path& root, SystemObject& folder) {
    std::wstring name = root.empty() ? L"." : root.wstring();
    return outcomeOf(CreateFileW(name.c_str(), folderAccess, shareFolder, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr),
                     folder);
}

OpenOutcome lookAt(const SystemObject& folder, const std::string& name, SystemObject& entry) {
    if (name == "..") {
        // A name relative to a folder cannot go up: the parent is found from the folder's name.
        fs::path folderName;
        if (!finalName(handleOf(folder), folderName)) {
            return OpenOutcome::refused;
        }
        return openStartFolder(folderName.parent_path(), entry);
    }
    // A folder is held so that it cannot be renamed; anything else lets a save replace it.
    OpenOutcome opened = openWithoutFollowing(handleOf(folder), name, folderAccess, shareFolder,
                                              FILE_OPEN, FILE_DIRECTORY_FILE, entry);
    if (opened == OpenOutcome::refused) {
        opened = openWithoutFollowing(handleOf(folder), name, FILE_READ_ATTRIBUTES | READ_CONTROL,
                                      shareAll, FILE_OPEN, FILE_NON_DIRECTORY_FILE, entry);
    }
    if (opened == OpenOutcome::opened) {
        bool isLink = false;
        if (!isReparsePoint(handleOf(entry), isLink) || !isLink) {
            noteFollowedLink(handleOf(folder), name, entry);
        }
    }
    return opened;
}

OpenOutcome openFile(const SystemObject& folder, const std::string& name, Access access,
                     SystemObject& file) {
    ACCESS_MASK rights = access == Access::read    ? GENERIC_READ
                         : access == Access::write ? GENERIC_WRITE
                                                   : GENERIC_READ | GENERIC_WRITE;
    OpenOutcome opened = openWithoutFollowing(handleOf(folder), name, rights, shareAll, FILE_OPEN,
                                              FILE_NON_DIRECTORY_FILE, file);
    bool isLink = false;
    if (opened == OpenOutcome::opened && isReparsePoint(handleOf(file), isLink) && isLink) {
        file = SystemObject();
        return OpenOutcome::link;
    }
    return opened;
}

OpenOutcome createFile(const SystemObject& folder, const std::string& name, bool replacing,
                       SystemObject& file) {
    // A file that is to replace another lets the saver alone in until it has the old one's list.
    PrivateSecurity privateSecurity;
    if (replacing && !makePrivate(privateSecurity)) {
        return OpenOutcome::refused;
    }
    HANDLE made = nullptr;
    NTSTATUS status = openIn(handleOf(folder), name, GENERIC_READ | GENERIC_WRITE | WRITE_DAC, 0,
                             FILE_CREATE, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, made,
                             replacing ? &privateSecurity.descriptor : nullptr);
    if (!NT_SUCCESS(status)) {
        return outcomeOf(status);
    }
    file = SystemObject(reinterpret_cast<std::intptr_t>(made));
    return OpenOutcome::opened;
}

Renamed replaceName(const SystemObject& folder, const std::string& from, const std::string& to) {
    // The folder is held and cannot be renamed, so its name leads to it for as long as it is.
    fs::path folderName;
    if (!finalName(handleOf(folder), folderName)) {
        return Renamed::unchanged;
    }
    fs::path fromName = folderName / fs::path(from);
    fs::path toName = folderName / fs::path(to);
    // MOVEFILE_WRITE_THROUGH returns only once the new name is on the disk.
    return MoveFileExW(fromName.c_str(), toName.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
               ? Renamed::onDisk
               : Renamed::unchanged;
}

bool removeName(const SystemObject& folder, const std::string& name) {
    HANDLE removed = nullptr;
    if (!NT_SUCCESS(openIn(handleOf(folder), name, DELETE, shareAll, FILE_OPEN,
                           FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_DELETE_ON_CLOSE,
                           removed))) {
        return false;
    }
    return CloseHandle(removed) != 0;
}

bool listFolder(const SystemObject& folder, std::vector<std::string>& names) {
    fs::path folderName;
    if (!finalName(handleOf(folder), folderName)) {
        return false;
    }
    WIN32_FIND_DATAW item{};
    HANDLE search = FindFirstFileW((folderName / L"*").c_str(), &item);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        std::wstring name = item.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(fs::path(name).string());
        }
    } while (FindNextFileW(search, &item));
    FindClose(search);
    return true;
}
