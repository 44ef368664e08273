// What an object is on Windows, and who may change it: its kind, identity and size, its owner and
// whether its access list lets others write, and what a new file must take on from the old one
// it replaces (access list, attributes). The owner cannot be carried, so only the saver's own
// file is replaced.
#include "files/file_windows.h"

#include <aclapi.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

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

const std::vector<char>& saver() {
    static const std::vector<char> user = currentUser();
    return user;
}

bool isSaver(PSID sid) {
    return !saver().empty() &&
           EqualSid(sid, reinterpret_cast<const TOKEN_USER*>(saver().data())->User.Sid);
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

} // namespace

bool makePrivate(PrivateSecurity& security) {
    if (saver().empty()) {
        return false;
    }
    PSID user = reinterpret_cast<const TOKEN_USER*>(saver().data())->User.Sid;
    DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(user);
    security.list.assign(size, 0);
    auto* list = reinterpret_cast<PACL>(security.list.data());
    return InitializeAcl(list, size, ACL_REVISION) &&
           AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, user) &&
           InitializeSecurityDescriptor(&security.descriptor, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&security.descriptor, TRUE, list, FALSE) &&
           SetSecurityDescriptorControl(&security.descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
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
    if (isLink || followedBySystem(object)) {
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
        info.trustedOwner = isTrusted(owner) && !followedBySystem(object);
        info.othersMayWrite = othersMayWrite(list);
        info.ownedByUser = isSaver(owner);
        LocalFree(security);
    }
    // Whether another user may rename an entry of a folder it may add to depends on that entry's
    // own access list, not on the folder: no folder counts as sticky.
    info.sticky = false;
    return true;
}

// The new file takes the old one's access list, protected from the folder's or not as the old
// one's is, and its attributes; the owner it cannot take, so only the saver's own file is
// carried over. A file with attributes that cannot be set (compressed, encrypted, sparse, ...)
// or with named streams is not.
bool carryOver(const SystemObject& made, const SystemObject& old) {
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
