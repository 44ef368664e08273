// The start-up bench: starts the floor program and the game by turns, each `runs` times on the X
// display it is given, and prints for each the median time to its first drawn frame and its peak
// memory, with the ratios between them. It prints figures and passes or fails nothing.
//
//   start_bench RUNS FLOOR BRINX
//
// First drawn frame: from just before the program is started to the first poll (about every
// millisecond) that reads a pixel other than black back from the X server in the program's window,
// found by its _NET_WM_PID. Peak memory: the program's peak resident set (VmHWM), read just before
// it is told to close, a third of a second after its first frame; each process the program starts
// is read at every poll and its last reading kept, and the largest is shown: with the check on,
// the update check's child (without a session bus, SDL also forks a helper of a megabyte or two
// that ends at once, in every program alike). The game runs in a folder of its own for each
// setting of the update check: "0", and "1" with the Python folders Lib and DLLs there, so it
// asks nothing.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Setup {
    std::string name;
    std::string program;
    fs::path folder;
};

struct Run {
    double firstFrameMs = -1; // below 0: no frame came
    double peakMiB = 0;
    double childPeakMiB = 0; // 0: the program started no process
};

// The peak resident set of a process in KiB, 0 once it is gone.
long peakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Every process started by pid or by one of those, as the kernel lists each thread's children.
std::vector<pid_t> descendants(pid_t pid) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream children(task.path() / "children");
        pid_t child = 0;
        while (children >> child) {
            found.push_back(child);
            for (pid_t further : descendants(child))
                found.push_back(further);
        }
    }
    return found;
}

int ignoreXError(Display*, XErrorEvent*) {
    return 0; // a window that went away between two requests
}

// True when some pixel of the image is not black.
bool holdsColour(XImage* image) {
    const unsigned long colourBits = image->red_mask | image->green_mask | image->blue_mask;
    if (image->bits_per_pixel == 32) { // the usual depth-24 layout, read without a call per pixel
        for (int y = 0; y < image->height; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < image->width; ++x)
                if ((row[x] & colourBits) != 0)
                    return true;
        }
        return false;
    }
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if ((XGetPixel(image, x, y) & colourBits) != 0)
                return true;
    return false;
}

// The window the program with this process id has shown (by its _NET_WM_PID), 0 while none.
// Under a window manager it is the frame's child: its client area, without the decorations.
Window windowOf(Display* display, Window parent, pid_t pid, int depth = 0) {
    static const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, itsParent = 0, *children = nullptr;
    unsigned count = 0;
    if (depth > 3 || !XQueryTree(display, parent, &root, &itsParent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* value = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &left, &value) == Success &&
            value != nullptr) {
            if (format == 32 && items == 1 &&
                static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid)
                found = children[i];
            XFree(value);
        }
        if (found == 0)
            found = windowOf(display, children[i], pid, depth + 1);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// True when the window is on screen and holds a pixel other than black.
bool windowDrawn(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    XImage* image =
        XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    const bool drawn = holdsColour(image);
    XDestroyImage(image);
    return drawn;
}

// The X server takes a window away when it notices its program has gone, which may be a little
// after the program has ended: the next program is started only once the window is gone, so it
// never opens under the last one's.
void waitUntilWindowGone(Display* display, pid_t pid) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (windowOf(display, DefaultRootWindow(display), pid) != 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

pid_t start(const Setup& setup) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(setup.folder.c_str()) != 0)
            _exit(127);
        // What the program says goes to a file of its folder, not between the figures.
        if (!freopen("output.log", "w", stdout) || !freopen("output.log", "a", stderr))
            _exit(127);
        execl(setup.program.c_str(), setup.program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM); // SDL turns it into a close request
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Run measure(Display* display, const Setup& setup) {
    Run run;
    long peakKiB = 0;
    std::map<pid_t, long> childPeaksKiB;
    const Clock::time_point started = Clock::now();
    const pid_t pid = start(setup);
    Window window = 0;
    Clock::time_point settled = started + std::chrono::seconds(15); // gives up on the frame then
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "%s ended before its frame was measured; see %s\n",
                         setup.name.c_str(), (setup.folder / "output.log").c_str());
            run.firstFrameMs = -1;
            waitUntilWindowGone(display, pid);
            return run;
        }
        peakKiB = std::max(peakKiB, peakResidentKiB(pid));
        const std::vector<pid_t> children = descendants(pid);
        for (pid_t child : children) {
            long childKiB = peakResidentKiB(child);
            if (childKiB > 0)
                childPeaksKiB[child] = std::max(childPeaksKiB[child], childKiB);
        }
        if (window == 0)
            window = windowOf(display, DefaultRootWindow(display), pid);
        if (run.firstFrameMs < 0 && window != 0 && windowDrawn(display, window)) {
            run.firstFrameMs = msSince(started);
            settled = Clock::now() + std::chrono::milliseconds(330);
        }
        // A process of its own that never ends holds the measure up to the last limit only.
        const Clock::time_point now = Clock::now();
        if ((now >= settled && children.empty()) || now >= started + std::chrono::seconds(30))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (run.firstFrameMs < 0)
        std::fprintf(stderr, "%s drew no frame within 15 seconds\n", setup.name.c_str());
    peakKiB = std::max(peakKiB, peakResidentKiB(pid));
    stop(pid);
    waitUntilWindowGone(display, pid);
    run.peakMiB = static_cast<double>(peakKiB) / 1024.0;
    for (const auto& child : childPeaksKiB)
        run.childPeakMiB = std::max(run.childPeakMiB, static_cast<double>(child.second) / 1024.0);
    return run;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Figures {
    double firstFrameMs = 0;
    double peakMiB = 0;
    double childPeakMiB = 0;
    size_t runs = 0;
};

Figures medians(const std::vector<Run>& runs) {
    std::vector<double> frames, peaks, childPeaks;
    for (const Run& run : runs) {
        if (run.firstFrameMs < 0)
            continue;
        frames.push_back(run.firstFrameMs);
        peaks.push_back(run.peakMiB);
        childPeaks.push_back(run.childPeakMiB);
    }
    return {median(frames), median(peaks), median(childPeaks), frames.size()};
}

void makeFolder(const fs::path& folder, const char* checkSetting, bool pythonFolders) {
    fs::create_directories(folder);
    if (checkSetting != nullptr)
        std::ofstream(folder / "check_for_updates.txt") << checkSetting;
    if (pythonFolders) {
        fs::create_directories(folder / "Lib");
        fs::create_directories(folder / "DLLs");
    }
}

std::string ratio(double part, double whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", whole > 0 ? part / whole : 0.0);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: start_bench RUNS FLOOR BRINX\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "start_bench: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignoreXError);

    std::string folderTemplate = (fs::temp_directory_path() / "brinx-bench.XXXXXX").string();
    const char* madeFolder = mkdtemp(folderTemplate.data());
    if (madeFolder == nullptr) {
        std::fprintf(stderr, "start_bench: no temporary folder\n");
        return 1;
    }
    const fs::path work = madeFolder;
    const std::vector<Setup> setups = {
        {"floor", fs::absolute(argv[2]).string(), work / "floor"},
        {"Brinx, update check off", fs::absolute(argv[3]).string(), work / "check-off"},
        {"Brinx, update check on", fs::absolute(argv[3]).string(), work / "check-on"},
    };
    makeFolder(setups[0].folder, nullptr, false);
    makeFolder(setups[1].folder, "0", false);
    makeFolder(setups[2].folder, "1", true);

    // One round first that is not counted: it brings the programs and their libraries into the
    // file cache. Then each round starts the three by turns, each round from the next one, so no
    // setting always comes after the same other.
    for (const Setup& setup : setups)
        measure(display, setup);
    std::vector<std::vector<Run>> results(setups.size());
    for (int round = 0; round < runs; ++round)
        for (size_t turn = 0; turn < setups.size(); ++turn) {
            const size_t which = (turn + static_cast<size_t>(round)) % setups.size();
            results[which].push_back(measure(display, setups[which]));
        }
    XCloseDisplay(display);

    std::vector<Figures> figures;
    for (const std::vector<Run>& setupRuns : results)
        figures.push_back(medians(setupRuns));
    std::printf("Start-up, medians of %d runs each, started by turns:\n\n", runs);
    std::printf(
        "| | first drawn frame | peak RSS | largest child's peak RSS |\n|---|---|---|---|\n");
    for (size_t i = 0; i < setups.size(); ++i) {
        std::printf("| %s | %.1f ms | %.1f MiB |", setups[i].name.c_str(), figures[i].firstFrameMs,
                    figures[i].peakMiB);
        if (figures[i].childPeakMiB > 0)
            std::printf(" %.1f MiB |", figures[i].childPeakMiB);
        else
            std::printf(" |");
        if (figures[i].runs != static_cast<size_t>(runs))
            std::printf(" (%zu of %d runs drew a frame)", figures[i].runs, runs);
        std::printf("\n");
    }
    const Figures& floor = figures[0];
    const Figures& off = figures[1];
    const Figures& on = figures[2];
    std::printf("\nBrinx with the check off / floor: first frame %s, peak RSS %s\n",
                ratio(off.firstFrameMs, floor.firstFrameMs).c_str(),
                ratio(off.peakMiB, floor.peakMiB).c_str());
    std::printf("Brinx with the check on / with it off: first frame %s, peak RSS %s "
                "(and the child's %.1f MiB)\n",
                ratio(on.firstFrameMs, off.firstFrameMs).c_str(),
                ratio(on.peakMiB, off.peakMiB).c_str(), on.childPeakMiB);
    std::error_code error;
    fs::remove_all(work, error);
    return 0;
}
