// Loading and saving the high-score table. The file is the table's 320-byte image; a save builds a
// complete new file before it lets go of the old one, so a full disk never costs the old table.
#include "scores/scores.h"
#include "scores/file_system.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Links are followed by hand, so that a save replaces the file a link points at, even one that does
// not exist yet, and never the link itself. Past Linux's own limit of 40 a loop is left as it is
// and the open that follows fails on it.
fs::path followLinks(fs::path name) {
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(name, error); ++hops) {
        fs::path target = fs::read_symlink(name, error);
        if (error) {
            break;
        }
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    return name;
}

// True when the whole table left the program's buffers without an error.
bool writeTable(std::FILE* file, const ScoreTable& table) {
    return std::fwrite(&table, sizeof table, 1, file) == 1 && std::fflush(file) == 0;
}

// A device or a pipe cannot be replaced; it is written in place, and any error it gives counts.
int writeInPlace(const fs::path& name, const ScoreTable& table) {
    std::FILE* file = std::fopen(name.string().c_str(), "wb");
    if (file == nullptr) {
        return 1;
    }
    bool written = writeTable(file, table);
    bool closed = std::fclose(file) == 0;
    return written && closed ? 0 : 1;
}

// Without a writable folder the new table cannot be built beside the file, so it is written over
// the old one byte for byte rather than cutting the file first: the old table is lost only if the
// disk fails under blocks the file already holds.
int overwriteInPlace(const fs::path& name, const ScoreTable& table) {
    std::FILE* file = std::fopen(name.string().c_str(), "r+b");
    if (file == nullptr) {
        return 1;
    }
    bool written = writeTable(file, table) && flushToDisk(file);
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        return 1;
    }
    std::error_code error;
    std::uintmax_t size = fs::file_size(name, error);
    if (!error && size > sizeof table) {
        fs::resize_file(name, sizeof table, error);
    }
    return error ? 1 : 0;
}

// Creates a file that nothing else uses beside the named one and tells its name. Gives up at once
// when the folder refuses new files.
std::FILE* createBeside(const fs::path& name, fs::path& newName) {
    std::minstd_rand random(static_cast<std::minstd_rand::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 8; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".save-%08lx", static_cast<unsigned long>(random()));
        newName = name;
        newName += suffix;
        if (std::FILE* file = createNewFile(newName)) {
            return file;
        }
        std::error_code error;
        if (!fs::exists(fs::symlink_status(newName, error))) {
            return nullptr;
        }
    }
    return nullptr;
}

// Gives the new file the old one's owner and permissions before anything is written to it.
bool takeOver(std::FILE* file, const fs::path& newName, const fs::path& oldName) {
    keepOwner(file, oldName);
    std::error_code error;
    fs::perms permissions = fs::status(oldName, error).permissions();
    if (!error) {
        fs::permissions(newName, permissions, error);
    }
    return !error;
}

// A regular file, or a name not taken yet, gets the table in a complete new file that then takes
// the old name, so that a failed write leaves the old table as it was.
int replaceFile(const fs::path& name, bool exists, const ScoreTable& table) {
    if (exists) {
        // A file the user may not write stays as it is, even where its folder allows replacing it.
        std::FILE* check = std::fopen(name.string().c_str(), "ab");
        if (check == nullptr) {
            return 1;
        }
        std::fclose(check);
    }
    fs::path newName;
    std::FILE* file = createBeside(name, newName);
    if (file == nullptr) {
        return exists ? overwriteInPlace(name, table) : 1;
    }
    bool written =
        (!exists || takeOver(file, newName, name)) && writeTable(file, table) && flushToDisk(file);
    bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed) {
        fs::rename(newName, name, error);
        if (!error) {
            return 0;
        }
    }
    fs::remove(newName, error);
    return 1;
}

} // namespace

std::string entryName(const ScoreEntry& entry) {
    const void* end = std::memchr(entry.name, '\0', sizeof entry.name);
    std::size_t length = end != nullptr
                             ? static_cast<std::size_t>(static_cast<const char*>(end) - entry.name)
                             : sizeof entry.name - 1;
    return std::string(entry.name, length);
}

int loadScores(const char* fileName, ScoreTable& table) {
    // Linux's C library opens a folder for reading, but a folder holds no table.
    std::error_code error;
    if (fs::is_directory(fileName, error)) {
        return 1;
    }
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        return 1;
    }
    // A short file fills the table only as far as it goes; the rest keeps what it held.
    unsigned char bytes[sizeof(ScoreTable)];
    std::size_t count = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    std::memcpy(&table, bytes, count);
    return 0;
}

int saveScores(const char* fileName, const ScoreTable& table) {
    fs::path name = followLinks(fileName);
    std::error_code error;
    fs::file_status status = fs::status(name, error);
    if (fs::is_regular_file(status)) {
        return replaceFile(name, true, table);
    }
    if (status.type() == fs::file_type::not_found && name.has_filename()) {
        return replaceFile(name, false, table);
    }
    return writeInPlace(name, table);
}
