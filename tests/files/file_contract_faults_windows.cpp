// The failures of file_contract_faults.h on Windows: this program's own entries take the place of
// the system's in the import table the file layer calls through (__imp_<name>), pass each call on
// to the system's function, and fail it with the error Windows gives while its fault is armed.
// Platform: Windows (cross-built with mingw-w64).
#include "tests/files/file_contract_faults.h"

#include <windows.h>

#include <aclapi.h>

namespace {

// Whether the call fails with the fault; sets the last error when it does.
bool fails(Fault fault, DWORD error) {
    if (!meetFault(fault)) {
        return false;
    }
    SetLastError(error);
    return true;
}

// The system's own function of that name.
template <typename Function> Function systems(const wchar_t* library, const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(library), name)));
}

// The count a read or write moves: fewer than it was given while calls stop short; while calls
// are interrupted, one byte in the first call and in every call that follows a whole one
// (Windows ends such a call early rather than failing it).
DWORD moved(DWORD size) {
    static bool lastWas = false;
    lastWas = size > 1 && !lastWas && meetFault(interrupted);
    if (lastWas) {
        return 1;
    }
    return size > 1 && meetFault(shortCalls) ? (size + 1) / 2 : size;
}

BOOL WINAPI readFile(HANDLE file, LPVOID bytes, DWORD size, LPDWORD got, LPOVERLAPPED at) {
    static const auto system = systems<decltype(&ReadFile)>(L"kernel32.dll", "ReadFile");
    return system(file, bytes, moved(size), got, at);
}

BOOL WINAPI writeFile(HANDLE file, LPCVOID bytes, DWORD size, LPDWORD written, LPOVERLAPPED at) {
    static const auto system = systems<decltype(&WriteFile)>(L"kernel32.dll", "WriteFile");
    return !fails(diskFull, ERROR_DISK_FULL) && system(file, bytes, moved(size), written, at);
}

BOOL WINAPI setFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID data,
                                       DWORD size) {
    static const auto system = systems<decltype(&SetFileInformationByHandle)>(
        L"kernel32.dll", "SetFileInformationByHandle");
    // Room taken ahead is refused on a full disk.
    return !(kind == FileAllocationInfo && fails(diskFull, ERROR_DISK_FULL)) &&
           system(file, kind, data, size);
}

BOOL WINAPI flushFileBuffers(HANDLE file) {
    static const auto system =
        systems<decltype(&FlushFileBuffers)>(L"kernel32.dll", "FlushFileBuffers");
    return !fails(flushFails, ERROR_IO_DEVICE) && system(file);
}

BOOL WINAPI moveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags) {
    static const auto system = systems<decltype(&MoveFileExW)>(L"kernel32.dll", "MoveFileExW");
    return !fails(replaceFails, ERROR_ACCESS_DENIED) && system(from, to, flags);
}

// Wine keeps no owner but the user's: another user's file is one whose owner, as read, is
// everyone's well-known identity. Folders keep their real owner.
bool isDirectory(HANDLE object) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(object, &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

DWORD WINAPI getSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION wanted,
                             PSID* owner, PSID* group, PACL* list, PACL* audit,
                             PSECURITY_DESCRIPTOR* security) {
    static const auto system =
        systems<decltype(&GetSecurityInfo)>(L"advapi32.dll", "GetSecurityInfo");
    static SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    static PSID everyone = [] {
        PSID sid = nullptr;
        AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid);
        return sid;
    }();
    DWORD result = system(object, type, wanted, owner, group, list, audit, security);
    if (result == ERROR_SUCCESS && owner != nullptr && (wanted & OWNER_SECURITY_INFORMATION) &&
        !isDirectory(object) && meetFault(notOwned)) {
        *owner = everyone;
    }
    return result;
}

} // namespace

// MoveFileExW puts the new name on the disk itself (MOVEFILE_WRITE_THROUGH): a folder's flush
// does not fail apart from it.
const unsigned faultsGiven =
    diskFull | flushFails | notOwned | replaceFails | shortCalls | interrupted;

// The file layer's calls go through these entries rather than the system's.
extern "C" {
decltype(&ReadFile) __imp_ReadFile = readFile;
decltype(&WriteFile) __imp_WriteFile = writeFile;
decltype(&SetFileInformationByHandle) __imp_SetFileInformationByHandle = setFileInformationByHandle;
decltype(&FlushFileBuffers) __imp_FlushFileBuffers = flushFileBuffers;
decltype(&MoveFileExW) __imp_MoveFileExW = moveFileEx;
decltype(&GetSecurityInfo) __imp_GetSecurityInfo = getSecurityInfo;
}
