// Test helpers for the score file: a private temporary folder, whole-file reads and writes, and a
// way to act as an ordinary user when the tests run as root (as CI does), where file permissions
// would otherwise never refuse anything.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The user "nobody", whom permissions restrict like any ordinary user.
constexpr uid_t nobodyId = 65534;

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brinx-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        // Open to every user, so that tests acting as "nobody" can work in it.
        chmod(path_.c_str(), 0777);
    }
    ~TempFolder() {
        chmod(path_.c_str(), 0700);
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// While it exists, a root test process acts as "nobody"; for anyone else it does nothing.
class ActAsNobody {
  public:
    ActAsNobody() : wasRoot_(geteuid() == 0) {
        if (wasRoot_ && seteuid(nobodyId) != 0) {
            std::abort();
        }
    }
    ~ActAsNobody() {
        if (wasRoot_ && seteuid(0) != 0) {
            std::abort();
        }
    }
    ActAsNobody(const ActAsNobody&) = delete;
    ActAsNobody& operator=(const ActAsNobody&) = delete;

  private:
    bool wasRoot_;
};
