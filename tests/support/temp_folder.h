// Test helpers shared by the test folders: a private temporary folder removed with all it holds,
// working in a folder for a while, whole-file reads and writes, and a way to act as an ordinary
// user when the tests run as root (as CI does), where file permissions would otherwise never
// refuse anything.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The user "nobody", whom permissions restrict like any ordinary user.
constexpr uid_t nobodyId = 65534;

class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "brinx-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        // Open to every user, so that tests acting as "nobody" can work in it, and sticky, as the
        // system's temporary folder is: the links a test makes in it are then its own to follow.
        chmod(path_.c_str(), 01777);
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

// While it exists, the process works in the given folder; then it goes back where it was.
class WorkingFolder {
  public:
    explicit WorkingFolder(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

  private:
    std::filesystem::path previous_;
};

inline std::string readFile(const std::filesystem::path& name) {
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// While it exists, a root test process acts as the given user with the given groups, as a login
// of that user would (file permissions and the group of new files follow them); for anyone else
// it does nothing.
class ActAsUser {
  public:
    ActAsUser(uid_t user, gid_t group, const std::vector<gid_t>& groups = {})
        : wasRoot_(geteuid() == 0) {
        if (!wasRoot_) {
            return;
        }
        rootGroups_.resize(static_cast<std::size_t>(getgroups(0, nullptr)));
        if (getgroups(static_cast<int>(rootGroups_.size()), rootGroups_.data()) < 0 ||
            setgroups(groups.size(), groups.data()) != 0 || setegid(group) != 0 ||
            seteuid(user) != 0) {
            std::abort();
        }
    }
    ~ActAsUser() {
        if (wasRoot_ && (seteuid(0) != 0 || setegid(0) != 0 ||
                         setgroups(rootGroups_.size(), rootGroups_.data()) != 0)) {
            std::abort();
        }
    }
    ActAsUser(const ActAsUser&) = delete;
    ActAsUser& operator=(const ActAsUser&) = delete;

  private:
    bool wasRoot_;
    std::vector<gid_t> rootGroups_;
};

// While it exists, a root test process acts as "nobody"; for anyone else it does nothing.
class ActAsNobody : public ActAsUser {
  public:
    ActAsNobody() : ActAsUser(nobodyId, nobodyId) {}
};
