// The game's data folder under $XDG_DATA_HOME, made on first use and entered as the working
// folder; see data_folder.h.
#include "backends/sdl/data_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string homeFolder() {
    std::string home = environmentValue("HOME");
    if (!home.empty())
        return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

// Makes each missing folder of an absolute path from the root down, with mode 0700.
bool makeFolders(const std::string& path, std::string& error) {
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string folder = path.substr(0, end);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "Could not make the folder '" + folder + "' (" + std::strerror(errno) + ").";
            return false;
        }
        if (end == std::string::npos)
            return true;
    }
}

// Whether a user other than `user` may be in the group. The user database has no index of users
// by their own group, and walking all of it is slow or hangs on a directory service, so only the
// group itself is looked up: a group counts as the user's alone only when it is the user's
// private group (named after the user, the user's own group) and lists no one else. Any other
// group is taken as shared, as is a group or user the system cannot name: a folder of such a group
// is refused rather than risked. What this cannot see is another user given that private group as
// their own by hand (`useradd -g`), against the convention that makes such a group one user's.
bool groupHasOtherMembers(gid_t groupId, uid_t user) {
    const passwd* self = getpwuid(user);
    if (!self || self->pw_gid != groupId)
        return true;
    std::string name = self->pw_name;
    const group* entry = getgrgid(groupId);
    if (!entry || name != entry->gr_name)
        return true;
    for (char** member = entry->gr_mem; member && *member; ++member)
        if (name != *member)
            return true;
    return false;
}

// Whether a user other than the folder's owner can make or replace files in the open folder: it
// is writable by everyone, or writable by its group and the group has other members, or it has
// an access list, whose entries for other users and groups the group bits then bound.
bool othersCanWrite(int folder, const struct stat& status) {
    if (status.st_mode & S_IWOTH)
        return true;
    if (!(status.st_mode & S_IWGRP))
        return false;
    bool accessList = fgetxattr(folder, "system.posix_acl_access", nullptr, 0) > 0;
    return accessList || groupHasOtherMembers(status.st_gid, status.st_uid);
}

std::string anotherUsersFolder(const std::string& path) {
    return "The folder '" + path +
           "' for the game's files belongs to another user, who could read and change them.";
}

// Whether the open folder is safe to keep the game's files in: it belongs to the user who runs
// the game, and no other user can write to it. Otherwise says why in `error`.
bool folderIsOwnAndPrivate(int folder, const std::string& path, std::string& error) {
    struct stat status {};
    if (fstat(folder, &status) != 0) {
        error = "Could not examine the folder '" + path + "' (" + std::strerror(errno) + ").";
        return false;
    }
    if (status.st_uid != geteuid()) {
        error = anotherUsersFolder(path);
        return false;
    }
    if (othersCanWrite(folder, status)) {
        error = "Other users can write to the folder '" + path +
                "' for the game's files, so they could change them.";
        return false;
    }
    return true;
}

} // namespace

std::string dataFolderPath() {
    std::string dataHome = environmentValue("XDG_DATA_HOME");
    if (dataHome.empty() || dataHome[0] != '/') {
        std::string home = homeFolder();
        if (home.empty())
            return "";
        dataHome = home + "/.local/share";
    }
    while (dataHome.size() > 1 && dataHome.back() == '/')
        dataHome.pop_back();
    return dataHome == "/" ? "/brinx" : dataHome + "/brinx";
}

bool enterDataFolder(std::string& error) {
    std::string folder = dataFolderPath();
    if (folder.empty() || folder[0] != '/') {
        error = "There is no home folder to keep the game's files in.";
        return false;
    }
    if (!makeFolders(folder, error))
        return false;
    // The folder is examined as it was opened and entered through that same descriptor, so it
    // cannot be swapped for another between the two.
    int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        int reason = errno;
        struct stat status {};
        if (stat(folder.c_str(), &status) == 0 && status.st_uid != geteuid())
            error = anotherUsersFolder(folder);
        else
            error = "Could not open the folder '" + folder + "' (" + std::strerror(reason) + ").";
        return false;
    }
    bool entered = folderIsOwnAndPrivate(opened, folder, error);
    if (entered && fchdir(opened) != 0) {
        error = "Could not work in the folder '" + folder + "' (" + std::strerror(errno) + ").";
        entered = false;
    }
    close(opened);
    return entered;
}
