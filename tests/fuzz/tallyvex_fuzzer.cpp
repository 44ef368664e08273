// Fuzzes a whole Tallyvex session: any typed input over any high-score file. The input's first
// byte says how the file name is given and what the name is on disk, the next two the length of
// the file's bytes, which follow; the rest is what the operator types. The session must end with
// status 0 or 1, and the file afterwards holds either what it held or one whole saved table.
#include "editor/session.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The session is always given this name, in the private folder, and the link's target lies beside
// it, so that no typed input can reach a file outside that folder.
std::string fileName;
std::string linkTarget;

enum class NameGiven { argument, prompt, promptAfterTwoArguments };
enum class OnDisk { file, missing, folder, linkToFile, fifo };

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fileName = privateFolder() / "highscores.dat";
    linkTarget = privateFolder() / "table";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    auto nameGiven = static_cast<NameGiven>((data[0] & 3) % 3);
    auto onDisk = static_cast<OnDisk>(((data[0] >> 2) & 15) % 5);
    // The white space that ends a name typed at the prompt.
    const char ends[] = {'\n', ' ', '\t', '\r'};
    char nameEnd = ends[data[0] >> 6];
    size_t fileSize = static_cast<size_t>(data[1] | data[2] << 8) % 1024;
    data += 3;
    size -= 3;
    if (fileSize > size) {
        fileSize = size;
    }
    std::string fileBytes(reinterpret_cast<const char*>(data), fileSize);
    std::string typed(reinterpret_cast<const char*>(data + fileSize), size - fileSize);

    std::error_code error;
    fs::remove_all(fileName, error);
    fs::remove_all(linkTarget, error);
    switch (onDisk) {
    case OnDisk::file:
        writeFile(fileName, fileBytes);
        break;
    case OnDisk::missing:
        break;
    case OnDisk::folder:
        fs::create_directory(fileName);
        break;
    case OnDisk::linkToFile:
        writeFile(linkTarget, fileBytes);
        fs::create_symlink(linkTarget, fileName);
        break;
    case OnDisk::fifo:
        mkfifo(fileName.c_str(), 0600);
        break;
    }

    std::string program = "tallyvex", name = fileName, other = "other";
    char* argv[] = {program.data(), name.data(), other.data(), nullptr};
    int argc = 1;
    if (nameGiven == NameGiven::argument) {
        argc = 2;
    } else {
        typed = name + nameEnd + typed;
        if (nameGiven == NameGiven::promptAfterTwoArguments) {
            argc = 3;
        }
    }
    std::istringstream input(typed);
    int status = runTallyvex(argc, argv, input, discardedOutput());
    require(status == 0 || status == 1);

    if (onDisk == OnDisk::file || onDisk == OnDisk::linkToFile) {
        std::string after = readFile(fileName);
        require(after == fileBytes || after.size() == 320);
        require(fs::is_symlink(fileName) == (onDisk == OnDisk::linkToFile));
    }
    require(fs::is_fifo(fileName) == (onDisk == OnDisk::fifo));
    return 0;
}
