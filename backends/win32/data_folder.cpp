// The game's data folder under the user's local application data folder, made on first use and
// entered as the working folder; see data_folder.h. Paths stay wide from end to end, so a user
// name outside the ANSI code page works as well as any other.
#include "backends/win32/data_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace {

// The system's text for an error code, without its trailing line end.
std::wstring errorText(DWORD code) {
    wchar_t* text = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result = length ? std::wstring(text, length) : L"error " + std::to_wstring(code);
    LocalFree(text);
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' ||
                               result.back() == L' ' || result.back() == L'.'))
        result.pop_back();
    return result;
}

} // namespace

bool enterDataFolder(std::wstring& error) {
    wchar_t* localAppData = nullptr;
    HRESULT result =
        SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &localAppData);
    if (FAILED(result)) {
        CoTaskMemFree(localAppData);
        error = L"Could not find the local application data folder: " +
                errorText(static_cast<DWORD>(result));
        return false;
    }
    std::wstring folder = std::wstring(localAppData) + L"\\Brinx";
    CoTaskMemFree(localAppData);
    // A new folder takes the access rules of the user's own folder it lies in.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = L"Could not make the folder '" + folder + L"': " + errorText(GetLastError());
        return false;
    }
    if (!SetCurrentDirectoryW(folder.c_str())) {
        error = L"Could not use the folder '" + folder + L"': " + errorText(GetLastError());
        return false;
    }
    return true;
}
