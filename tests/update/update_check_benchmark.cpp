// What the update check adds to the game's start: with the check on, the script's own process
// started, the Python runtime loaded into it and the interpreter started and stopped around a
// script that answers at once; with it off, two small file reads. This program stands for the
// game, so it is also the script's process.
#include "backends/scripted/scripted_os.h"
#include "tests/support/temp_folder.h"
#include "update/update_check.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// A working folder with the settings file and the Python folders, and a game folder with a
// script that needs no update.
struct StartFolder {
    explicit StartFolder(const char* setting) {
        fs::create_directories(root / "game");
        fs::create_directories(root / "work" / "Lib");
        fs::create_directories(root / "work" / "DLLs");
        std::ofstream(root / "work" / "check_for_updates.txt") << setting;
        std::ofstream(root / "game" / "checkpy3.py")
            << "def checkVersion(name, version):\n    return 0\n";
        inWorkFolder.emplace(root / "work");
        scripted::reset();
        scripted::script.executableFolder = (root / "game").string();
    }
    TempFolder temp;
    fs::path root = temp.path();
    std::optional<WorkingFolder> inWorkFolder;
};

void checkForUpdatesWithCheckOn(benchmark::State& state) {
    StartFolder folder("1");
    for (auto _ : state)
        checkForUpdates();
    if (!scripted::script.boxes.empty())
        state.SkipWithError("the check showed a box");
}
BENCHMARK(checkForUpdatesWithCheckOn)->Unit(benchmark::kMillisecond);

void checkForUpdatesWithCheckOff(benchmark::State& state) {
    StartFolder folder("0");
    for (auto _ : state)
        checkForUpdates();
}
BENCHMARK(checkForUpdatesWithCheckOff)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    int scriptStatus = 0;
    if (runUpdateScriptProcess(scriptStatus))
        return scriptStatus;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
