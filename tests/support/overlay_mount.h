// An overlay mount of a test's own, as a live system's or a container's root is one: a folder
// beside the test program (so inside the build folder) holds its lower and upper layers and the
// merged folder. The test fills the lower layer before the mount and works in the merged folder,
// where a file or folder stays in the lower layer until a change copies it up. Mounting needs root
// and a file system that takes an overlay's layers; `why` says what stood in the way. At the end
// the mount is taken down and the folder removed with all it holds.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class OverlayMount {
  public:
    // Makes the layers, has `fill` put what the test needs in the lower one, and mounts.
    template <typename Fill> explicit OverlayMount(Fill fill) {
        if (geteuid() != 0) {
            why_ = "an overlay mount needs root";
            return;
        }
        std::error_code error;
        std::filesystem::path beside =
            std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
        std::string pattern = (beside / "overlay-XXXXXX").string();
        if (error || mkdtemp(pattern.data()) == nullptr) {
            why_ = "no folder can be made beside the test program";
            return;
        }
        top_ = pattern;
        chmod(top_.c_str(), 0755);
        for (const char* part : {"lower", "upper", "work", "merged"}) {
            std::filesystem::create_directory(top_ / part, error);
        }
        fill(lower());
        std::string options = "lowerdir=" + lower().string() + ",upperdir=" + upper().string() +
                              ",workdir=" + (top_ / "work").string();
        if (mount("overlay", merged().c_str(), "overlay", 0, options.c_str()) != 0) {
            why_ = std::string("the system refused an overlay mount in the build folder: ") +
                   std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~OverlayMount() {
        if (mounted_) {
            umount2(merged().c_str(), MNT_DETACH);
        }
        std::error_code error;
        if (!top_.empty()) {
            std::filesystem::remove_all(top_, error);
        }
    }
    OverlayMount(const OverlayMount&) = delete;
    OverlayMount& operator=(const OverlayMount&) = delete;

    std::filesystem::path lower() const { return top_ / "lower"; }
    std::filesystem::path upper() const { return top_ / "upper"; }
    std::filesystem::path merged() const { return top_ / "merged"; }

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

  private:
    std::filesystem::path top_;
    std::string why_;
    bool mounted_ = false;
};
