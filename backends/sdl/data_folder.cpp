// The game's data folder under $XDG_DATA_HOME, made on first use and entered as the working
// folder; see data_folder.h.
#include "backends/sdl/data_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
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
            error = "cannot make " + folder + ": " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos)
            return true;
    }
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
        error = "no home folder to keep the game's files in";
        return false;
    }
    if (!makeFolders(folder, error))
        return false;
    if (chdir(folder.c_str()) != 0) {
        error = "cannot work in " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
