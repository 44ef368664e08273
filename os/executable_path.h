// The full path of the running program's executable on Windows, in ANSI or wide characters,
// however long it is. Part of the operating-system interface's Windows side, so the backend and
// the update check's Python loader both reach it.
// Platform: Windows. Needs kernel32.
#pragma once

#include <windows.h>

#include <string>

inline DWORD moduleFileName(char* buffer, DWORD size) {
    return GetModuleFileNameA(nullptr, buffer, size);
}

inline DWORD moduleFileName(wchar_t* buffer, DWORD size) {
    return GetModuleFileNameW(nullptr, buffer, size);
}

// Empty when the system cannot tell.
template <typename Char> std::basic_string<Char> executablePath() {
    std::basic_string<Char> path(MAX_PATH, Char{});
    for (;;) {
        DWORD length = moduleFileName(path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A name that filled the buffer may have been cut: try again with room to spare.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}
