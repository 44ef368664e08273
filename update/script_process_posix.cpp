// The update script's process on Linux: the versioned libpython3 shared library opened with
// dlopen, and this program started again with posix_spawn through /proc/self/exe, its standard
// input /dev/null, its channel a socket pair whose end it finds at descriptor 3, and its life tied
// to the game's with PR_SET_PDEATHSIG; the game waits on the channel and on a pidfd of the
// process, and once it has answered, a thread of the game's collects it.
// Platform: Linux (glibc). Links libdl's calls only; the game does not link libpython.
#include "update/script_process.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

extern char** environ;

namespace {

// Where the script's process finds its end of the channel: the first descriptor after the
// standard ones, which the script's code has as no stream of its own.
constexpr int channelDescriptor = 3;

void* library = nullptr;
int libraryMinorVersion = 0;

// The runtime of the 3.x line, newest first; the entry points the game calls are in all of them.
constexpr int newestMinorVersion = 40;
constexpr int oldestMinorVersion = 3;

// SIGCHLD as the game had it before a child was started, when it had to be changed: a process
// that ignores SIGCHLD has its children's end statuses thrown away.
struct sigaction gameChildSignal;
bool childSignalChanged = false;

void keepChildStatuses() {
    struct sigaction current;
    sigaction(SIGCHLD, nullptr, &current);
    bool ignored = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
    if (!ignored && !(current.sa_flags & SA_NOCLDWAIT))
        return;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGCHLD, &standard, &gameChildSignal);
    childSignalChanged = true;
}

void restoreChildSignal() {
    if (childSignalChanged)
        sigaction(SIGCHLD, &gameChildSignal, nullptr);
    childSignalChanged = false;
}

bool isFile(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The file names of the runtime library of one version; before 3.8 the name carried the ABI
// flag "m".
std::vector<std::string> libraryNames(int minor) {
    std::string name = "libpython3." + std::to_string(minor);
    if (minor < 8)
        return {name + ".so.1.0", name + "m.so.1.0"};
    return {name + ".so.1.0"};
}

// The folders the dynamic loader searches for a library named without a folder, in its order:
// LD_LIBRARY_PATH's, the program's own and the system's.
std::vector<std::string> loaderFolders() {
    std::vector<std::string> folders;
    void* program = dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size;
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return folders;
    std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
    *info = size;
    if (dlinfo(program, RTLD_DI_SERINFO, info) == 0)
        for (unsigned int i = 0; i < info->dls_cnt; ++i)
            folders.emplace_back(info->dls_serpath[i].dls_name);
    return folders;
}

bool inAnyFolder(const std::vector<std::string>& folders, const std::string& name) {
    for (const std::string& folder : folders)
        if (isFile(folder + "/" + name))
            return true;
    return false;
}

// The file the opened library was loaded from, with every link resolved.
std::string libraryFile() {
    link_map* map = nullptr;
    if (!library || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
        return {};
    char* resolved = realpath(map->l_name, nullptr);
    std::string file = resolved ? resolved : "";
    std::free(resolved);
    return file;
}

// The folder the runtime was installed into: the nearest folder at or above the library's that
// holds its standard library, as the runtime itself looks for it from its program's folder.
std::string installPrefix() {
    std::string minor = std::to_string(libraryMinorVersion);
    std::string folder = libraryFile();
    for (std::string::size_type slash; (slash = folder.find_last_of('/')) != std::string::npos;) {
        folder.erase(slash); // the parent; "" stands for the root
        if (isFile(folder + "/lib/python3." + minor + "/os.py") ||
            isFile(folder + "/lib/python3" + minor + ".zip"))
            return folder.empty() ? "/" : folder;
    }
    return {};
}

// A file name in the runtime's own decoding of the system's file names.
std::wstring decodedName(const std::string& name) {
    using Decode = wchar_t* (*)(const char*, std::size_t*);
    using Free = void (*)(void*);
    auto decode = reinterpret_cast<Decode>(findPythonEntry("Py_DecodeLocale"));
    auto release = reinterpret_cast<Free>(findPythonEntry("PyMem_RawFree"));
    wchar_t* decoded = decode && release ? decode(name.c_str(), nullptr) : nullptr;
    std::wstring wide = decoded ? decoded : L"";
    if (decoded)
        release(decoded);
    return wide;
}

} // namespace

bool openPythonLibrary() {
    // A name that is nowhere costs the loader a millisecond or so to give up on, and most of the
    // versions tried are nowhere: first only the names whose file lies in a folder the loader
    // searches are handed to it; only when there is none, every name, for the loader's cache
    // may know of a library in a folder of its own configuration.
    std::vector<std::string> folders = loaderFolders();
    for (bool onlyFound : {true, false})
        for (int minor = newestMinorVersion; !library && minor >= oldestMinorVersion; --minor)
            for (const std::string& name : libraryNames(minor))
                if (!library && (!onlyFound || inAnyFolder(folders, name))) {
                    // Global, since the runtime's extension modules (sockets, ssl) find its
                    // symbols there.
                    library = dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL);
                    libraryMinorVersion = minor;
                }
    return library != nullptr;
}

PythonEntry findPythonEntry(const char* name) {
    return reinterpret_cast<PythonEntry>(dlsym(library, name));
}

PythonHome pythonHome() {
    std::string prefix = installPrefix();
    if (prefix.empty())
        return {};
    std::string program =
        (prefix == "/" ? "" : prefix) + "/bin/python3." + std::to_string(libraryMinorVersion);
    return {decodedName(prefix), decodedName(program)};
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

ChildProcess startThisProgram(const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment,
                              const std::string& folder) {
    if (folder.empty() || folder.front() != '/')
        return {};
    std::vector<char*> argv{program_invocation_name};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // A socket pair rather than a pipe: a send to a child that has ended then fails instead of
    // raising SIGPIPE, and the child learns from its end which process made the pair, the game.
    // The child's end is moved above the number it takes in the child, so that the move below
    // always makes a new descriptor there, one the child inherits.
    int channel[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
        return {};
    int childEnd = fcntl(channel[1], F_DUPFD_CLOEXEC, channelDescriptor + 1);
    close(channel[1]);
    if (childEnd < 0) {
        close(channel[0]);
        return {};
    }

    // In the game's folder, its standard input /dev/null and the channel at its own number,
    // holding none of the game's other files or connections (the display's, the GL driver's) but
    // standard output and error, with every signal at its default and none blocked.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, childEnd, channelDescriptor);
    posix_spawn_file_actions_addclosefrom_np(&actions, channelDescriptor + 1);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // Until the child has been waited for, its end status is kept for the wait.
    keepChildStatuses();
    pid_t child = 0;
    int error =
        posix_spawn(&child, "/proc/self/exe", &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(childEnd);
    if (error != 0) {
        close(channel[0]);
        restoreChildSignal();
        return {};
    }
    return {child, channel[0], true};
}

// Nothing in the channel but the game's word and the child's answer: the child's standard output
// stays the game's, where whatever the script prints goes.
bool sendToChild(ChildProcess& child, char value) {
    return child.channel >= 0 &&
           send(static_cast<int>(child.channel), &value, 1, MSG_NOSIGNAL) == 1;
}

namespace {

// A descriptor that becomes readable when the process has ended, or -1 where the system makes
// none (kernels before 5.3). The child is collected only once the game lets it go, so its id
// still names it here, ended or not.
int processWatch(pid_t id) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, id, 0));
#else
    (void)id;
    return -1;
#endif
}

} // namespace

std::size_t receiveFromChild(ChildProcess& child, char* buffer, std::size_t size) {
    int channel = static_cast<int>(child.channel);
    int watch = channel >= 0 && child.id != 0 ? processWatch(static_cast<pid_t>(child.id)) : -1;
    // Blocks until the bytes come, the child's end closes or the child's process ends, whatever
    // a process it started still holds: no time limit, and nothing is looked at while the child
    // runs. What the child sent before it ended is still taken. Without a watch on the process,
    // the channel's end alone stops the wait: the child's end is closed when a program is run,
    // so only a process that the script forks without running another program can hold it.
    bool ended = false;
    std::size_t received = 0;
    while (channel >= 0 && received < size) {
        if (watch >= 0 && !ended) {
            pollfd waits[2] = {{channel, POLLIN, 0}, {watch, POLLIN, 0}};
            if (poll(waits, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            ended = waits[0].revents == 0 && waits[1].revents != 0;
        }
        ssize_t got = recv(channel, buffer + received, size - received, ended ? MSG_DONTWAIT : 0);
        if (got > 0)
            received += static_cast<std::size_t>(got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    if (watch >= 0)
        close(watch);
    return received;
}

namespace {

void closeChannel(ChildProcess& child) {
    if (child.channel >= 0)
        close(static_cast<int>(child.channel));
    child.channel = -1;
}

// Waits for the child to end and collects it, whatever the process's signal handling was when
// it started.
void collect(pid_t id) {
    while (waitpid(id, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

void leaveChild(ChildProcess& child) {
    closeChannel(child);
    auto id = static_cast<pid_t>(child.id);
    child.id = 0;
    // The game takes back its own handling of SIGCHLD only now: a child that ends after this is
    // still collected, by the wait below or by the system itself when the game ignores SIGCHLD.
    restoreChildSignal();
    if (id == 0)
        return;
    // A thread of the game's collects the child once its interpreter has closed, so no finished
    // child is left while the game runs and the game need not wait. The frame loop is not asked
    // to look for the child's end. When no thread can be made (a process limit reached while the
    // script ran), the game waits for the end here instead, which after the child's answer is
    // only its interpreter closing.
    try {
        std::thread(collect, id).detach();
    } catch (const std::system_error&) {
        collect(id);
    }
}

void endChild(ChildProcess& child) {
    closeChannel(child);
    if (child.id != 0) {
        kill(static_cast<pid_t>(child.id), SIGKILL);
        collect(static_cast<pid_t>(child.id));
    }
    child.id = 0;
    restoreChildSignal();
}

bool tieToGame() {
    // The channel's other end was made by the game.
    struct ucred game {};
    socklen_t size = sizeof game;
    if (getsockopt(channelDescriptor, SOL_SOCKET, SO_PEERCRED, &game, &size) != 0 || game.pid <= 0)
        return false;
    // No program this process runs, nor any the script starts, gets the channel.
    if (fcntl(channelDescriptor, F_SETFD, FD_CLOEXEC) != 0)
        return false;
    // Killed when the game's thread that started this process ends: the game's main thread, so
    // the game's end. A game that ended before this line left this process to another parent.
    // A process that this one starts is not tied so: the signal is not inherited.
    return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == game.pid;
}

bool sendToGame(const char* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        ssize_t got = send(channelDescriptor, data + sent, size - sent, MSG_NOSIGNAL);
        if (got > 0)
            sent += static_cast<std::size_t>(got);
        else if (got == 0 || errno != EINTR)
            return false;
    }
    return true;
}

int receiveFromGame() {
    char value = 0;
    ssize_t received;
    while ((received = read(channelDescriptor, &value, 1)) < 0 && errno == EINTR) {
    }
    return received == 1 ? static_cast<unsigned char>(value) : -1;
}
