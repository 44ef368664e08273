// Links on Windows: a reparse point that stands for a name elsewhere (a symbolic link, a junction)
// and the name it holds, read without following it; and the links the system followed although
// it was asked not to, as Wine does with a Linux link, which it shows as the file it leads to.
#include "files/file_windows.h"

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Objects the system reached by following a link, with where it led.
std::map<std::intptr_t, fs::path> followed;

bool sameName(const fs::path& left, const fs::path& right) {
    const std::wstring& a = left.native();
    const std::wstring& b = right.native();
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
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

} // namespace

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

// The system followed a link when the object's name is not the folder's name with the part added.
// A short (8.3) name, which always holds a "~", is no link.
void noteFollowedLink(HANDLE folder, const std::string& name, const SystemObject& entry) {
    fs::path folderName, entryName;
    if (!finalName(folder, folderName) || !finalName(handleOf(entry), entryName)) {
        return;
    }
    if (sameName(entryName.parent_path(), folderName) &&
        (sameName(entryName.filename(), fs::path(name)) || name.find('~') != std::string::npos)) {
        return;
    }
    followed[entry.value()] = entryName;
}

bool followedBySystem(const SystemObject& object) {
    return followed.count(object.value()) != 0;
}

void forgetFollowed(std::intptr_t value) {
    followed.erase(value);
}

// Never asked: no Windows folder counts as sticky.
bool secondNamesGuarded() {
    return false;
}

bool readLinkText(const SystemObject& link, fs::path& text) {
    auto found = followed.find(link.value());
    if (found != followed.end()) {
        text = found->second;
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
