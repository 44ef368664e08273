// Where a start from the desktop menu keeps the game's files: the data folder's path from
// XDG_DATA_HOME and HOME, the folders made on the way, and the working folder after entering it.
#include "backends/sdl/data_folder.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sets (or, given nothing, unsets) HOME and XDG_DATA_HOME for one test, then puts them back.
class Environment {
  public:
    Environment(std::optional<std::string> home, std::optional<std::string> dataHome) {
        set("HOME", home);
        set("XDG_DATA_HOME", dataHome);
    }
    ~Environment() {
        // Each name is saved once, so the order of putting back does not matter. A variable that
        // was unset before is removed again, not left as an empty string.
        for (auto& [name, value] : saved_)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

  private:
    void set(const char* name, const std::optional<std::string>& value) {
        // The old value is copied into saved_ before the change, because setenv and unsetenv may
        // invalidate the pointer getenv returned.
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The mask 07777 keeps the sticky, setuid and setgid bits with the permissions and drops the file
// type, so 01777 compares in full. If stat fails, the zeroed status gives mode 0, which matches
// none of the modes expected here.
unsigned modeOf(const fs::path& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

} // namespace

TEST(DataFolder, PathFollowsXdgDataHomeElseHome) {
    struct Case {
        std::optional<std::string> dataHome;
        std::string expected;
    };
    const Case cases[] = {
        {"/srv/data", "/srv/data/brinx"},
        {"/srv/data/", "/srv/data/brinx"},
        {std::nullopt, "/home/player/.local/share/brinx"},
        {"", "/home/player/.local/share/brinx"},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {"data", "/home/player/.local/share/brinx"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so its destructor restores both variables before the next case
        // sets its own.
        Environment environment("/home/player", c.dataHome);
        EXPECT_EQ(dataFolderPath(), c.expected) << "XDG_DATA_HOME=" << c.dataHome.value_or("unset");
    }
}

TEST(DataFolder, MissingFoldersAreMadePrivateAndEntered) {
    TempFolder temp;
    fs::create_directories(temp.path() / "home");
    // Set outright, since the mode create_directories gives depends on the umask; 0755 also
    // differs from the 0700 of new folders, so a changed home would show.
    chmod((temp / "home").c_str(), 0755);
    Environment environment(temp / "home", std::nullopt);
    WorkingFolder back(temp.path());

    std::string error;
    ASSERT_TRUE(enterDataFolder(error)) << error;
    const fs::path home = temp.path() / "home";
    EXPECT_EQ(fs::current_path(), home / ".local/share/brinx");
    for (const char* made : {".local", ".local/share", ".local/share/brinx"})
        EXPECT_EQ(modeOf(home / made), 0700u) << made;
    EXPECT_EQ(modeOf(home), 0755u) << "a folder that exists keeps its mode";
}

TEST(DataFolder, AnExistingDataFolderKeepsItsModeAndFiles) {
    TempFolder temp;
    fs::create_directories(temp.path() / "data/brinx");
    chmod((temp / "data/brinx").c_str(), 0750);
    writeFile(temp.path() / "data/brinx/highscores.dat", "table");
    // HOME points away from the temporary folder, so a path taken from it could not pass the
    // checks below.
    Environment environment("/nonexistent", temp / "data");
    WorkingFolder back(temp.path());

    std::string error;
    ASSERT_TRUE(enterDataFolder(error)) << error;
    EXPECT_EQ(fs::current_path(), temp.path() / "data/brinx");
    EXPECT_EQ(modeOf("."), 0750u);
    EXPECT_EQ(readFile("highscores.dat"), "table");
}

TEST(DataFolder, AFileInTheWayIsAnErrorAndTheWorkingFolderStays) {
    TempFolder temp;
    for (const char* inTheWay : {"data", "data/brinx"}) {
        // Clears the last pass's file: left in place, the file "data" would keep the second pass
        // from making the folder "data" that holds "brinx". The parent made next is the temporary
        // folder itself in the first pass and "data" in the second.
        fs::remove_all(temp.path() / "data");
        fs::create_directories((temp.path() / inTheWay).parent_path());
        writeFile(temp.path() / inTheWay, "");
        Environment environment("/nonexistent", temp / "data");
        WorkingFolder back(temp.path());

        std::string error;
        EXPECT_FALSE(enterDataFolder(error)) << inTheWay;
        // The path up to "data" is part of both blocked paths, so one search serves both cases.
        EXPECT_NE(error.find(temp / "data"), std::string::npos) << error;
        EXPECT_EQ(fs::current_path(), temp.path()) << inTheWay;
    }
}

// A folder of one's own that anyone may write to is refused, and left as it is; the other users'
// cases run as real users in data_folder_users.sh.
TEST(DataFolder, AWorldWritableFolderIsRefusedAndLeftAsItIs) {
    TempFolder temp;
    // The bit these modes share is write permission for others, 0002: with everything open, with
    // the sticky bit added, and with no access at all for the group.
    for (unsigned mode : {0777u, 01777u, 0702u}) {
        fs::create_directories(temp.path() / "data/brinx");
        chmod((temp / "data/brinx").c_str(), mode);
        Environment environment("/nonexistent", temp / "data");
        WorkingFolder back(temp.path());

        std::string error;
        EXPECT_FALSE(enterDataFolder(error)) << std::oct << mode;
        EXPECT_NE(error.find("Other users can write to the folder '" + temp / "data/brinx"),
                  std::string::npos)
            << error;
        EXPECT_EQ(fs::current_path(), temp.path());
        EXPECT_EQ(modeOf(temp / "data/brinx"), mode);
        EXPECT_TRUE(fs::is_empty(temp.path() / "data/brinx"));
    }
}
