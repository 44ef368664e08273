// The update script's process on Linux: the versioned libpython3 shared library opened with
// dlopen, and this program started again with posix_spawn through /proc/self/exe.
// Platform: Linux (glibc). Links libdl's calls only; the game does not link libpython.
#include "update/script_process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>

extern char** environ;

namespace {

void* library = nullptr;

// The runtime of the 3.x line, newest first; the entry points the game calls are in all of them.
constexpr int newestMinorVersion = 40;
constexpr int oldestMinorVersion = 3;

void sleepMs(long milliseconds) {
    timespec pause{0, milliseconds * 1'000'000};
    nanosleep(&pause, nullptr);
}

} // namespace

bool openPythonLibrary() {
    for (int minor = newestMinorVersion; !library && minor >= oldestMinorVersion; --minor) {
        // Global, since the runtime's extension modules (sockets, ssl) find its symbols there.
        std::string name = "libpython3." + std::to_string(minor);
        library = dlopen((name + ".so.1.0").c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!library && minor < 8) // before 3.8 the library's name carried the ABI flag "m"
            library = dlopen((name + "m.so.1.0").c_str(), RTLD_NOW | RTLD_GLOBAL);
    }
    return library != nullptr;
}

PythonEntry findPythonEntry(const char* name) {
    return reinterpret_cast<PythonEntry>(dlsym(library, name));
}

std::vector<std::string> processArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    for (std::string::size_type start = 0; start < all.size();) {
        std::string::size_type end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        arguments.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (!arguments.empty())
        arguments.erase(arguments.begin()); // the program name
    return arguments;
}

std::vector<std::string> processEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry)
        environment.emplace_back(*entry);
    return environment;
}

ProcessEnd runThisProgram(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment, const std::string& folder,
                          int timeLimitMs) {
    if (folder.empty() || folder.front() != '/')
        return {ProcessEnd::Failed, 0};
    std::vector<char*> argv{program_invocation_name};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // In the game's folder, reading nothing, holding none of the game's files or connections
    // (the display's, the GL driver's), with every signal at its default and none blocked.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    int error =
        posix_spawn(&child, "/proc/self/exe", &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return {ProcessEnd::Failed, 0};

    // Looked at every few milliseconds: the wait adds no more than that to the start.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMs);
    int status = 0;
    for (;;) {
        pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        if (ended < 0 && errno != EINTR)
            return {ProcessEnd::Failed, 0};
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return {ProcessEnd::TimedOut, 0};
        }
        sleepMs(2);
    }
    if (!WIFEXITED(status))
        return {ProcessEnd::Failed, 0}; // ended by a signal: the runtime aborted or crashed
    return {ProcessEnd::Exited, WEXITSTATUS(status)};
}
