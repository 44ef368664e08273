// Saves the table over a file while ReplaceFileW fails in each of the ways Windows documents, which
// Wine cannot make it fail: the table must survive every one. This program's own ReplaceFileW takes
// the place of the system's for the score library linked into it, leaves the two files as Windows
// leaves them after that failure, and returns it. Prints "ok: <case>" or "FAIL: <case>: <what>" a
// case; the exit status counts the failures. Runs in the folder it is started in.
// Platform: Windows (cross-built with mingw-w64).
#include <windows.h>

#include "scores/scores.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ReplaceFileFunction = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID);

// The failure the next ReplaceFileW call makes; 0 runs the system's own.
DWORD failure = 0;

BOOL WINAPI failingReplaceFile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                               LPVOID exclude, LPVOID reserved) {
    if (failure == 0) {
        auto system = reinterpret_cast<ReplaceFileFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "ReplaceFileW")));
        return system(replaced, replacement, backup, flags, exclude, reserved);
    }
    if (failure == ERROR_UNABLE_TO_MOVE_REPLACEMENT && backup == nullptr) {
        // The replaced file no longer exists; the replacement keeps its own name.
        DeleteFileW(replaced);
    } else if (failure == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        // The replaced file has another name, the backup's when one was given; the replacement
        // keeps its own.
        std::wstring aside = backup != nullptr ? backup : std::wstring(replaced) + L"~";
        MoveFileExW(replaced, aside.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    // ERROR_UNABLE_TO_REMOVE_REPLACED, and ERROR_UNABLE_TO_MOVE_REPLACEMENT with a backup name:
    // both files keep their names.
    SetLastError(failure);
    return FALSE;
}

} // namespace

// The score library's calls to ReplaceFileW go through this pointer rather than the system's.
extern "C" {
ReplaceFileFunction __imp_ReplaceFileW = failingReplaceFile;
}

namespace {

ScoreTable tableNamed(const char* name) {
    ScoreTable table{};
    std::strcpy(table.entries[0].name, name);
    table.entries[0].score = 7;
    return table;
}

std::string contents(const char* name) {
    std::string bytes;
    if (FILE* file = std::fopen(name, "rb")) {
        char buffer[512];
        bytes.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
        std::fclose(file);
    }
    return bytes;
}

std::string bytesOf(const ScoreTable& table) {
    return std::string(reinterpret_cast<const char*>(&table), sizeof table);
}

// The names in the working folder other than the table's.
std::vector<std::string> others() {
    std::vector<std::string> names;
    WIN32_FIND_DATAA item{};
    HANDLE search = FindFirstFileA("*", &item);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        std::string name = item.cFileName;
        if (name != "." && name != ".." && name != "highscores.dat") {
            names.push_back(name);
        }
    } while (FindNextFileA(search, &item));
    FindClose(search);
    return names;
}

} // namespace

int main() {
    struct Case {
        const char* name;
        DWORD failure;
    };
    const Case cases[] = {
        {"the old file cannot be removed", ERROR_UNABLE_TO_REMOVE_REPLACED},
        {"the new file cannot be moved", ERROR_UNABLE_TO_MOVE_REPLACEMENT},
        {"the new file cannot be moved once the old one was moved aside",
         ERROR_UNABLE_TO_MOVE_REPLACEMENT_2},
    };
    const ScoreTable oldTable = tableNamed("old");
    const ScoreTable newTable = tableNamed("new");
    int failures = 0;
    for (const Case& test : cases) {
        failure = 0;
        if (saveScores("highscores.dat", oldTable) != 0) {
            std::printf("FAIL: %s: the old table could not be saved\n", test.name);
            ++failures;
            continue;
        }
        failure = test.failure;
        int result = saveScores("highscores.dat", newTable);
        failure = 0;
        // Whatever the save reports, the file holds one whole table: the new one exactly when the
        // save reports success; and nothing of the save is left beside it.
        std::string found = contents("highscores.dat");
        std::string why;
        if (found != bytesOf(oldTable) && found != bytesOf(newTable)) {
            why = found.empty() ? "the table is gone" : "the table is torn";
        } else if ((found == bytesOf(newTable)) != (result == 0)) {
            why = result == 0 ? "reported saved, but the old table is there"
                              : "reported failed, but the new table is there";
        } else if (!others().empty()) {
            why = "left beside it: " + others().front();
        }
        if (why.empty()) {
            std::printf("ok: %s (%s)\n", test.name, result == 0 ? "saved" : "not saved");
        } else {
            std::printf("FAIL: %s: %s\n", test.name, why.c_str());
            ++failures;
        }
        for (const std::string& name : others()) {
            DeleteFileA(name.c_str());
        }
    }
    return failures;
}
