// The file primitives of file_primitives.h on Windows. Names are opened relative to the folder
// already open (NtCreateFile with a root folder), with FILE_OPEN_REPARSE_POINT, so a symbolic link
// or junction is held itself and never followed here; a reparse point that stands for no name
// elsewhere (a file kept in the cloud, say) is opened again in the same folder as Windows would
// open it, and kept only when it is the same file. A folder is held without FILE_SHARE_DELETE, so
// that neither it nor a folder above it can be renamed while a save works in it. Only disk files
// are read or written: a console, pipe or serial port could keep a read or write waiting for
// ever. A new file takes the old one's access list and attributes from `carryOver`, and its name
// with one MoveFileExW, which replaces the old file or changes nothing; the owner cannot be
// carried, so only the saver's own file is replaced.
#include "files/file_primitives.h"

#include <windows.h>

#include <aclapi.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <string>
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

HANDLE handleOf(const SystemObject& object) {
    return reinterpret_cast<HANDLE>(object.value());
}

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

// Names that the system followed although it was asked not to, with where they led: Wine shows a
// Linux link as the file it leads to. Such an object counts as a link to that place, made by
// nobody the program can tell.
std::map<std::intptr_t, fs::path> followedBySystem;

// The name the system gives the open object, with every link on its way followed, without the
// "\\?\" that lets it be longer than MAX_PATH.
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

bool sameName(const fs::path& left, const fs::path& right) {
    const std::wstring& a = left.native();
    const std::wstring& b = right.native();
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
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

OpenOutcome outcomeOf(NTSTATUS status) {
    if (status == statusNameNotFound || status == statusPathNotFound) {
        return OpenOutcome::missing;
    }
    return status == statusNameCollision ? OpenOutcome::exists : OpenOutcome::refused;
}

bool identityOf(HANDLE object, BY_HANDLE_FILE_INFORMATION& information) {
    return GetFileInformationByHandle(object, &information) != 0;
}

bool sameObject(HANDLE left, HANDLE right) {
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return identityOf(left, a) && identityOf(right, b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// The upper half of the object's 128-bit file id, which tells apart objects that share the lower
// half the 64-bit index gives (on ReFS); 0 where the system gives no such id. NTFS's 64-bit index
// already changes when its record is used for a new file.
std::uint64_t idUpperHalf(HANDLE object) {
    FILE_ID_INFO id{};
    std::uint64_t upper = 0;
    if (GetFileInformationByHandleEx(object, FileIdInfo, &id, sizeof id)) {
        std::memcpy(&upper, id.FileId.Identifier + sizeof upper, sizeof upper);
    }
    return upper;
}

// Whether the open object is a reparse point, and whether it stands for a name elsewhere (a
// symbolic link, a junction) rather than, say, a file kept in the cloud.
bool isReparsePoint(HANDLE object, bool& isLink) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!identityOf(object, information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        isLink = false;
        return false;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    isLink = !GetFileInformationByHandleEx(object, FileAttributeTagInfo, &tag, sizeof tag) ||
             IsReparseTagNameSurrogate(tag.ReparseTag);
    return true;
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

// Notes the object as a link when the system followed one to reach it: its name is not the
// folder's name with the part added. A short (8.3) name, which always holds a "~", is no link.
void noteFollowedLink(HANDLE folder, const std::string& name, const SystemObject& entry) {
    fs::path folderName, entryName;
    if (!finalName(folder, folderName) || !finalName(handleOf(entry), entryName)) {
        return;
    }
    if (sameName(entryName.parent_path(), folderName) &&
        (sameName(entryName.filename(), fs::path(name)) || name.find('~') != std::string::npos)) {
        return;
    }
    followedBySystem[entry.value()] = entryName;
}

// The user running the program.
std::vector<char> currentUser() {
    std::vector<char> user;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size);
        if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
            user.clear();
        }
        CloseHandle(token);
    }
    return user;
}

bool isSaver(PSID sid) {
    static const std::vector<char> user = currentUser();
    return !user.empty() &&
           EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
}

// The saving user or the system (Local System, the Administrators group).
bool isTrusted(PSID sid) {
    return isSaver(sid) || IsWellKnownSid(sid, WinLocalSystemSid) ||
           IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

// Whether the access list lets anyone but the saver and the system add, remove or rename names
// in the folder, or change who may. No list lets everyone.
bool othersMayWrite(PACL list) {
    if (list == nullptr) {
        return true;
    }
    constexpr ACCESS_MASK writing = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                    DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    for (DWORD index = 0; index < list->AceCount; ++index) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(list, index, reinterpret_cast<void**>(&header))) {
            return true;
        }
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0 ||
            header->AceType == ACCESS_DENIED_ACE_TYPE) {
            continue;
        }
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            return true; // a kind of entry not read here may grant anything
        }
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        if ((allowed->Mask & writing) != 0 && !isTrusted(&allowed->SidStart)) {
            return true;
        }
    }
    return false;
}

// What a reparse point holds: its tag and, for a link, the name it stands for.
struct ReparseData {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
    // A symbolic link has flags here (relative or not) before its names; a junction does not.
    WCHAR buffer[1];
};

constexpr ULONG symbolicLinkTag = 0xA000000C;
constexpr ULONG junctionTag = 0xA0000003;
constexpr ULONG relativeLink = 1;

// A link's name for its target as a path Windows programs use: "\??\C:\x" is "C:\x", and
// "\??\UNC\server\share" is "\\server\share". A volume named by its id has no such path: empty.
fs::path fromSystemName(const std::wstring& name) {
    if (name.compare(0, 8, L"\\??\\UNC\\") == 0) {
        return L"\\\\" + name.substr(8);
    }
    if (name.compare(0, 4, L"\\??\\") == 0 && name.size() > 5 && name[5] == L':') {
        return name.substr(4);
    }
    return {};
}

// A security descriptor whose access list lets the saver alone in, protected from the folder's.
struct PrivateSecurity {
    SECURITY_DESCRIPTOR descriptor{};
    std::vector<char> list;
};

bool makePrivate(PrivateSecurity& security) {
    static const std::vector<char> user = currentUser();
    if (user.empty()) {
        return false;
    }
    PSID saver = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(saver);
    security.list.assign(size, 0);
    auto* list = reinterpret_cast<PACL>(security.list.data());
    return InitializeAcl(list, size, ACL_REVISION) &&
           AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, saver) &&
           InitializeSecurityDescriptor(&security.descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&security.descriptor, TRUE, list, FALSE) &&
           SetSecurityDescriptorControl(&security.descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

// The attributes a new file can be given; any other (compressed, encrypted, sparse, ...) it
// cannot be given here.
constexpr DWORD settableAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

DWORD attributesOf(HANDLE file) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    return basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_NORMAL};
}

// Gives the new file the old one's attributes; true when it now has exactly those.
bool sameAttributes(HANDLE made, HANDLE old) {
    DWORD wanted = attributesOf(old);
    if (wanted == INVALID_FILE_ATTRIBUTES || (wanted & ~settableAttributes) != 0) {
        return false;
    }
    FILE_BASIC_INFO basic{}; // times of 0 stay as they are
    basic.FileAttributes = wanted != 0 ? wanted : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(made, FileBasicInfo, &basic, sizeof basic) &&
           attributesOf(made) == wanted;
}

// Whether the file has a stream besides its data, which a replacement would not have. A file
// system that lists none (FAT, or one that cannot tell) keeps none.
bool hasNamedStreams(HANDLE file) {
    std::vector<char> buffer(64 * 1024);
    if (!GetFileInformationByHandleEx(file, FileStreamInfo, buffer.data(),
                                      static_cast<DWORD>(buffer.size()))) {
        return GetLastError() == ERROR_MORE_DATA;
    }
    const std::wstring data = L"::$DATA";
    for (std::size_t at = 0;;) {
        const auto* stream = reinterpret_cast<const FILE_STREAM_INFO*>(buffer.data() + at);
        std::wstring name(stream->StreamName, stream->StreamNameLength / sizeof(wchar_t));
        if (name != data) {
            return true;
        }
        if (stream->NextEntryOffset == 0) {
            return false;
        }
        at += stream->NextEntryOffset;
    }
}

// Writes that hold the end of the program: a console's Ctrl+C, Ctrl+Break or closing waits for the
// one in progress. Held by the writing thread, any number of times over.
CRITICAL_SECTION writing;

// Runs on a thread of its own when the console asks the program to end: waits until no write is
// in progress, then lets the next handler, or the system's, end the program.
BOOL WINAPI waitForWrites([[maybe_unused]] DWORD event) {
    EnterCriticalSection(&writing);
    LeaveCriticalSection(&writing);
    return FALSE;
}

} // namespace

bool closeSystemObject(std::intptr_t value) {
    followedBySystem.erase(value);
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

bool describe(const SystemObject& object, ObjectInfo& info) {
    HANDLE handle = handleOf(object);
    BY_HANDLE_FILE_INFORMATION information{};
    DWORD type = GetFileType(handle);
    info = ObjectInfo{};
    if (type != FILE_TYPE_DISK) {
        // A console, pipe or port: never read or written.
        return type != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
    }
    if (!identityOf(handle, information)) {
        return false;
    }
    bool isLink = false;
    isReparsePoint(handle, isLink);
    if (isLink || followedBySystem.count(object.value()) != 0) {
        info.kind = ObjectKind::link;
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        info.kind = ObjectKind::folder;
    } else {
        info.kind = ObjectKind::file;
    }
    info.identity = {information.dwVolumeSerialNumber,
                     (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
                     idUpperHalf(handle)};
    info.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    info.names = information.nNumberOfLinks;
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &list, nullptr, &security) == ERROR_SUCCESS) {
        // Who made a link the system followed cannot be told: only its folder can vouch for it.
        info.trustedOwner = isTrusted(owner) && followedBySystem.count(object.value()) == 0;
        info.othersMayWrite = othersMayWrite(list);
        info.ownedByUser = isSaver(owner);
        LocalFree(security);
    }
    // Whether another user may rename an entry of a folder it may add to depends on that entry's
    // own access list, not on the folder: no folder counts as sticky.
    info.sticky = false;
    return true;
}

// Never asked: no Windows folder counts as sticky.
bool secondNamesGuarded() {
    return false;
}

bool readLinkText(const SystemObject& link, fs::path& text) {
    auto followed = followedBySystem.find(link.value());
    if (followed != followedBySystem.end()) {
        text = followed->second;
        return true;
    }
    std::vector<char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    if (!DeviceIoControl(handleOf(link), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &size, nullptr) ||
        size < offsetof(ReparseData, buffer)) {
        return false;
    }
    const auto* data = reinterpret_cast<const ReparseData*>(buffer.data());
    const char* names = reinterpret_cast<const char*>(data->buffer);
    bool relative = false;
    if (data->tag == symbolicLinkTag) {
        ULONG flags = 0;
        std::memcpy(&flags, names, sizeof flags);
        relative = (flags & relativeLink) != 0;
        names += sizeof flags;
    } else if (data->tag != junctionTag) {
        return false;
    }
    std::size_t end = static_cast<std::size_t>(names - buffer.data()) + data->substituteOffset +
                      data->substituteLength;
    if (end > size) {
        return false;
    }
    std::wstring name(reinterpret_cast<const wchar_t*>(names + data->substituteOffset),
                      data->substituteLength / sizeof(wchar_t));
    text = relative ? fs::path(name) : fromSystemName(name);
    return !text.empty();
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

std::int64_t readAt(const SystemObject& file, std::int64_t offset, void* bytes, std::size_t size) {
    char* next = static_cast<char*>(bytes);
    std::size_t count = 0;
    while (count < size) {
        OVERLAPPED at{};
        std::uint64_t from = static_cast<std::uint64_t>(offset) + count;
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD got = 0;
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - count, 1 << 20));
        if (!ReadFile(handleOf(file), next + count, chunk, &got, offset < 0 ? nullptr : &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            return count > 0 ? static_cast<std::int64_t>(count) : -1;
        }
        count += got;
        // Read from where it stands, a device gives what it has now; the caller asks again.
        if (got == 0 || offset < 0) {
            break;
        }
    }
    return static_cast<std::int64_t>(count);
}

bool writeAt(const SystemObject& file, std::int64_t offset, const void* bytes, std::size_t size) {
    const char* next = static_cast<const char*>(bytes);
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
        if (!WriteFile(handleOf(file), next, chunk, &written, offset < 0 ? nullptr : &at) ||
            written == 0) {
            return false;
        }
        next += written;
        size -= written;
        if (offset >= 0) {
            offset += written;
        }
    }
    return true;
}

bool flush(const SystemObject& file) {
    return FlushFileBuffers(handleOf(file)) != 0;
}

bool setLength(const SystemObject& file, std::uint64_t length) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
    return SetFileInformationByHandle(handleOf(file), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool reserve(const SystemObject& file, std::uint64_t size) {
    // Room is only ever added: an allocation below the file's length would cut it.
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(handleOf(file), &length) ||
        static_cast<std::uint64_t>(length.QuadPart) >= size) {
        return true;
    }
    FILE_ALLOCATION_INFO room{};
    room.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    return SetFileInformationByHandle(handleOf(file), FileAllocationInfo, &room, sizeof room) ||
           GetLastError() != ERROR_DISK_FULL;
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

// The new file takes the old one's access list, protected from the folder's or not as the old
// one's is, and its attributes; the owner it cannot take, so only the saver's own file is
// carried over. A file with attributes that cannot be set (compressed, encrypted, sparse, ...)
// or with named streams is not.
bool carryOver(const SystemObject& made, const SystemObject& old,
               [[maybe_unused]] const ObjectInfo& oldInfo) {
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (GetSecurityInfo(handleOf(old), SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &list, nullptr, &security) != ERROR_SUCCESS) {
        return false;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    bool carried =
        isSaver(owner) && GetSecurityDescriptorControl(security, &control, &revision) &&
        SetSecurityInfo(handleOf(made), SE_FILE_OBJECT,
                        DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0
                                                         ? PROTECTED_DACL_SECURITY_INFORMATION
                                                         : UNPROTECTED_DACL_SECURITY_INFORMATION),
                        nullptr, nullptr, list, nullptr) == ERROR_SUCCESS;
    LocalFree(security);
    return carried && sameAttributes(handleOf(made), handleOf(old)) &&
           !hasNamedStreams(handleOf(old));
}

bool replaceName(const SystemObject& folder, const std::string& from, const std::string& to) {
    // The folder is held and cannot be renamed, so its name leads to it for as long as it is.
    fs::path folderName;
    if (!finalName(handleOf(folder), folderName)) {
        return false;
    }
    fs::path fromName = folderName / fs::path(from);
    fs::path toName = folderName / fs::path(to);
    return MoveFileExW(fromName.c_str(), toName.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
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

// Windows has no file-size limit that ends a program.
struct FileSizeLimitHeld::Saved {};
FileSizeLimitHeld::FileSizeLimitHeld() = default;
FileSizeLimitHeld::~FileSizeLimitHeld() = default;

// Nothing to put back: the handler stays, and waits only while a write is held.
struct EndSignalsHeld::Saved {};

EndSignalsHeld::EndSignalsHeld() {
    static const bool handled = [] {
        InitializeCriticalSection(&writing);
        return SetConsoleCtrlHandler(waitForWrites, TRUE) != 0;
    }();
    (void)handled;
    EnterCriticalSection(&writing);
}

EndSignalsHeld::~EndSignalsHeld() {
    LeaveCriticalSection(&writing);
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
