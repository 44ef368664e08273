// The Linux backend of the operating-system interface, over SDL2: the window and its OpenGL
// context, SDL events translated into the game's Windows messages, message boxes, the pointer,
// the counter, files and the signals that end a session. Glyph bitmaps come from FreeType
// (glyph_lists.cpp).
#include "backends/portable/portable_os.h"
#include "backends/sdl/glyph_lists.h"
#include "backends/sdl/window_icon.h"
#include "backends/sdl/wrap_text.h"
#include "os/messages.h"
#include "os/os.h"
#include "presentation/window.h"

#include <SDL.h>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

struct SdlState {
    bool videoStarted = false;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

SdlState sdl;

// The signals that end a session: SIGTERM (kill, timeout, a desktop session that ends), SIGINT
// (Ctrl+C in the terminal) and SIGHUP (the terminal closed). During the frame loop one closes
// the game as the close button does, at the next look at the queue, so a save under way ends
// first. Before the frame loop (the window opening, the update check with its questions and its
// wait for the script, the table's load) and while a message box is up, the game waits in calls
// that no signal ends, so the signal ends the game at once by its own default action; the box's
// own process (SDL shows it from a child) ends with the game. Only a file being written makes it
// wait: every whole-file write (the table, the settings file, the marker) holds these signals
// back on the thread that writes (EndSignalsHeld, files/file_primitives.h), and the game ends
// as soon as the write is over.
//
// The system hands a signal sent to the game to any of its threads, SDL's and the GL driver's
// too; the handler passes it on to the game's own thread, so that it is handled there alone:
// the flags below are then only ever touched by that thread and its handler, and a signal that
// thread holds back (while a file is written) waits until it lets it through.
constexpr int endSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile std::sig_atomic_t endSignal = 0; // the signal that asked for the end, 0 while none did
volatile std::sig_atomic_t boxShown = 0;
volatile std::sig_atomic_t frameLoopRunning = 0; // from the frame loop's first look at the queue
bool endQueued = false;
pid_t gameProcess = 0;
pthread_t gameThread;

[[noreturn]] void endBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    _exit(128 + signal); // the signal was blocked: not reached otherwise
}

void onEndSignal(int signal) {
    if (!pthread_equal(pthread_self(), gameThread)) {
        pthread_kill(gameThread, signal);
        return;
    }
    if (boxShown || !frameLoopRunning) {
        // Blocked while its handler runs: the signal ends the process as soon as this returns.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    endSignal = signal;
}

// In the box's own process, forked by SDL: it ends when the game does.
void onFork() {
    if (!boxShown)
        return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != gameProcess)
        _exit(0); // the game ended before the line above
}

// Takes, on the game's own thread, the end signals that still have their default action (one
// ignored, as under nohup, stays ignored), in place of SDL's handlers, which only queue a quit
// event.
void takeEndSignals() {
    static bool taken = false;
    if (taken)
        return;
    taken = true;
    gameProcess = getpid();
    gameThread = pthread_self();
    pthread_atfork(nullptr, nullptr, onFork);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    for (int signal : endSignals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler {};
        handler.sa_handler = onEndSignal;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        sigaction(signal, &handler, nullptr);
    }
}

// Windows' WM_ACTIVATE low words.
constexpr uint64_t inactive = 0;
constexpr uint64_t active = 1;

// Key codes of our own for keys the game does not read: Windows' codes for them, so none can
// ever be one of the game's keys. Keys missing from the table all share unknownKey.
constexpr int unknownKey = 0xFF;
constexpr int vkAlt = 0x12;
constexpr int vkF10 = 0x79;

// One run of SDL keys that map onto consecutive virtual-key codes.
struct KeyRun {
    SDL_Keycode first;
    SDL_Keycode last;
    int firstCode;
};

constexpr KeyRun keyTable[] = {
    // Letters whatever the case or Shift (SDL reports the unshifted key), main-row digits.
    {SDLK_a, SDLK_z, 'A'},
    {SDLK_0, SDLK_9, '0'},
    {SDLK_BACKSPACE, SDLK_BACKSPACE, msg::vkBack},
    {SDLK_RETURN, SDLK_RETURN, msg::vkReturn},
    {SDLK_ESCAPE, SDLK_ESCAPE, msg::vkEscape},
    {SDLK_SPACE, SDLK_SPACE, msg::vkSpace},
    {SDLK_LEFT, SDLK_LEFT, msg::vkLeft},
    {SDLK_UP, SDLK_UP, msg::vkUp},
    {SDLK_RIGHT, SDLK_RIGHT, msg::vkRight},
    {SDLK_DOWN, SDLK_DOWN, msg::vkDown},
    // Keys the game does not read.
    {SDLK_TAB, SDLK_TAB, 0x09},
    {SDLK_LSHIFT, SDLK_LSHIFT, 0x10},
    {SDLK_RSHIFT, SDLK_RSHIFT, 0x10},
    {SDLK_LCTRL, SDLK_LCTRL, 0x11},
    {SDLK_RCTRL, SDLK_RCTRL, 0x11},
    {SDLK_LALT, SDLK_LALT, vkAlt},
    {SDLK_RALT, SDLK_RALT, vkAlt},
    {SDLK_PAUSE, SDLK_PAUSE, 0x13},
    {SDLK_CAPSLOCK, SDLK_CAPSLOCK, 0x14},
    {SDLK_PAGEUP, SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, SDLK_PAGEDOWN, 0x22},
    {SDLK_END, SDLK_END, 0x23},
    {SDLK_HOME, SDLK_HOME, 0x24},
    {SDLK_PRINTSCREEN, SDLK_PRINTSCREEN, 0x2C},
    {SDLK_INSERT, SDLK_INSERT, 0x2D},
    {SDLK_DELETE, SDLK_DELETE, 0x2E},
    {SDLK_LGUI, SDLK_LGUI, 0x5B},
    {SDLK_RGUI, SDLK_RGUI, 0x5C},
    {SDLK_APPLICATION, SDLK_APPLICATION, 0x5D},
    // The keypad's Enter is Enter, as on Windows; its other keys have codes of their own, which
    // type nothing (its digits and point: keypadTable).
    {SDLK_KP_ENTER, SDLK_KP_ENTER, msg::vkReturn},
    {SDLK_KP_MULTIPLY, SDLK_KP_MULTIPLY, 0x6A},
    {SDLK_KP_PLUS, SDLK_KP_PLUS, 0x6B},
    {SDLK_KP_MINUS, SDLK_KP_MINUS, 0x6D},
    {SDLK_KP_DIVIDE, SDLK_KP_DIVIDE, 0x6F},
    {SDLK_F1, SDLK_F12, 0x70},
    {SDLK_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 0x90},
    {SDLK_SCROLLLOCK, SDLK_SCROLLLOCK, 0x91},
    {SDLK_SEMICOLON, SDLK_SEMICOLON, 0xBA},
    {SDLK_EQUALS, SDLK_EQUALS, 0xBB},
    {SDLK_COMMA, SDLK_COMMA, 0xBC},
    {SDLK_MINUS, SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, SDLK_PERIOD, 0xBE},
    {SDLK_SLASH, SDLK_SLASH, 0xBF},
    {SDLK_BACKQUOTE, SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, SDLK_LEFTBRACKET, 0xDB},
    {SDLK_BACKSLASH, SDLK_BACKSLASH, 0xDC},
    {SDLK_RIGHTBRACKET, SDLK_RIGHTBRACKET, 0xDD},
    {SDLK_QUOTE, SDLK_QUOTE, 0xDE},
};

// The keypad's digits and point, known by their place on the keyboard: with NumLock on they are
// the keypad's own digit codes; with it off they are the keys printed below the digits, as on
// Windows, so the keypad's 8, 2, 4 and 6 are the arrow keys.
struct KeypadKey {
    SDL_Scancode scancode;
    int numLockCode;
    int code;
};

constexpr KeypadKey keypadTable[] = {
    {SDL_SCANCODE_KP_0, 0x60, 0x2D},         // Insert
    {SDL_SCANCODE_KP_1, 0x61, 0x23},         // End
    {SDL_SCANCODE_KP_2, 0x62, msg::vkDown},  // Down
    {SDL_SCANCODE_KP_3, 0x63, 0x22},         // Page Down
    {SDL_SCANCODE_KP_4, 0x64, msg::vkLeft},  // Left
    {SDL_SCANCODE_KP_5, 0x65, 0x0C},         // Clear
    {SDL_SCANCODE_KP_6, 0x66, msg::vkRight}, // Right
    {SDL_SCANCODE_KP_7, 0x67, 0x24},         // Home
    {SDL_SCANCODE_KP_8, 0x68, msg::vkUp},    // Up
    {SDL_SCANCODE_KP_9, 0x69, 0x21},         // Page Up
    {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x2E},    // Delete
};

int virtualKey(const SDL_Keysym& key) {
    for (const KeypadKey& keypad : keypadTable) {
        if (key.scancode == keypad.scancode)
            return (key.mod & KMOD_NUM) ? keypad.numLockCode : keypad.code;
    }
    for (const KeyRun& run : keyTable) {
        if (key.sym >= run.first && key.sym <= run.last)
            return run.firstCode + static_cast<int>(key.sym - run.first);
    }
    return unknownKey;
}

int64_t sizeParam(int width, int height) {
    return static_cast<int64_t>((static_cast<uint32_t>(height) & 0xFFFF) << 16 |
                                (static_cast<uint32_t>(width) & 0xFFFF));
}

void queueClientSize() {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl.window, &width, &height);
    queueMessage(msg::wmSize, 0, sizeParam(width, height));
}

// Keys pressed with Alt held, and F10, are system keys, as on Windows: the game never records
// them, so Alt combinations meant for the desktop do not steer the crawler.
void translateKey(const SDL_KeyboardEvent& key) {
    int code = virtualKey(key.keysym);
    bool system = (key.keysym.mod & KMOD_ALT) || code == vkF10 || code == vkAlt;
    uint32_t message = key.type == SDL_KEYDOWN ? (system ? msg::wmSysKeyDown : msg::wmKeyDown)
                                               : (system ? msg::wmSysKeyUp : msg::wmKeyUp);
    // A held key's repeats arrive as further key-downs with no key-up between.
    queueMessage(message, static_cast<uint64_t>(code));
}

void translateWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
        queueMessage(msg::wmActivate, uint64_t{1} << 16 | inactive);
        queueMessage(msg::wmSize, 0, 0);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        queueMessage(msg::wmActivate, active);
        queueClientSize();
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        queueMessage(msg::wmSize, 0, sizeParam(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_CLOSE:
        queueMessage(msg::wmClose, 0);
        break;
    default:
        // Focus changes are not passed on: losing the focus keeps the game running and clears
        // no key.
        break;
    }
}

// SDL lets go of every held key when the window loses the focus: it queues key-ups of its own
// just ahead of the focus loss. Windows does not, and the game relies on it: a key held while the
// focus moves away stays down until it is pressed and released in the window again. So a key-up
// with a focus loss waiting behind it is dropped (a real release in that same instant too, which
// then only leaves the key down, as if it had been released elsewhere).
bool focusLossWaiting() {
    SDL_Event waiting[32];
    int count = SDL_PeepEvents(waiting, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i) {
        if (waiting[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            return true;
    }
    return false;
}

void translateEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
        translateKey(event.key);
        break;
    case SDL_KEYUP:
        if (!focusLossWaiting())
            translateKey(event.key);
        break;
    case SDL_WINDOWEVENT:
        translateWindowEvent(event.window);
        break;
    case SDL_QUIT:
        // The last window closed: the game closes as for the close button.
        queueMessage(msg::wmClose, 0);
        break;
    default:
        break;
    }
}

void setWindowIcon() {
    IconImage icon;
    if (!decodeIcon(iconData, iconDataSize, icon))
        return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.pixels.data(), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return;
    SDL_SetWindowIcon(sdl.window, surface);
    SDL_FreeSurface(surface);
}

// Without a display SDL falls back on drivers whose windows nobody sees; the game would run
// unseen. They are used only when asked for by name in SDL_VIDEODRIVER.
bool showsWindows() {
    const char* driver = SDL_GetCurrentVideoDriver();
    bool unseen =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    return !unseen || SDL_getenv("SDL_VIDEODRIVER") != nullptr;
}

// A window or context that cannot be made ends the game with a clear reason, never a crash.
bool failOpening(const char* what) {
    std::fprintf(stderr, "Brinx: %s: %s\n", what, SDL_GetError());
    if (sdl.window)
        SDL_DestroyWindow(sdl.window);
    sdl.window = nullptr;
    return false;
}

} // namespace

bool osCounterFrequency(int64_t& ticksPerSecond) {
    uint64_t frequency = SDL_GetPerformanceFrequency();
    if (frequency == 0)
        return false;
    ticksPerSecond = static_cast<int64_t>(frequency);
    return true;
}

int64_t osCounter() {
    return static_cast<int64_t>(SDL_GetPerformanceCounter());
}

// SDL's events are translated into the program's own queue, one poll at a time, only while the
// queue is empty.
bool osPeekMessage(OsMessage& message) {
    frameLoopRunning = 1;
    if (endSignal && !endQueued) {
        endQueued = true;
        queueMessage(msg::wmClose, 0);
    }
    SDL_Event event;
    while (!messageQueued() && sdl.videoStarted && SDL_PollEvent(&event))
        translateEvent(event);
    return takeQueuedMessage(message);
}

// Alt+F4, moving, sizing and the rest belong to the window manager here; nothing is left over.
int64_t osDefaultWindowProc(void*, uint32_t, uint64_t, int64_t) {
    return 0;
}

// SDL's boxes are one line wide for each line of their text, however long, where Windows wraps
// the text to the screen. Lines of this many characters make a box well under 800 pixels wide
// in the fonts SDL draws them with.
constexpr std::size_t messageBoxColumns = 64;

int osMessageBox(const char* text, const char* title, unsigned style) {
    bool yesNo = (style & 0x0F) == msg::mbYesNo;
    SDL_MessageBoxButtonData yesNoButtons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, msg::idYes, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, msg::idNo, "No"},
    };
    SDL_MessageBoxButtonData okButton[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
         msg::idOk, "OK"},
    };
    SDL_MessageBoxData box{};
    box.flags = ((style & 0xF0) == msg::mbIconWarning ? SDL_MESSAGEBOX_WARNING
                                                      : SDL_MESSAGEBOX_INFORMATION) |
                SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    box.window = nullptr; // no owner: the box stands on its own
    box.title = title;
    std::string wrapped = wrapText(text, messageBoxColumns);
    box.message = wrapped.c_str();
    box.numbuttons = yesNo ? 2 : 1;
    box.buttons = yesNo ? yesNoButtons : okButton;
    int answer = 0;
    // A box can come before the window (a data folder that cannot be used).
    takeEndSignals();
    // Marked first: a signal from here on ends the game at once, one that came before is seen.
    boxShown = 1;
    if (endSignal)
        endBySignal(endSignal);
    int shown = SDL_ShowMessageBox(&box, &answer);
    boxShown = 0;
    if (shown != 0 || answer <= 0) {
        // No box could be shown, or it was closed without a button: the answer of Escape.
        std::fprintf(stderr, "Brinx: %s: %s\n", title, text);
        return yesNo ? msg::idNo : msg::idOk;
    }
    return answer;
}

void osHideCursor() {
    SDL_ShowCursor(SDL_DISABLE);
}

std::string osExecutableFolder() {
    char* base = SDL_GetBasePath();
    if (!base)
        return ".";
    std::string folder = base;
    SDL_free(base);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool osOpenWindow(GameWindow& window, int width, int height, const char* title) {
    takeEndSignals();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Brinx: cannot open a window (no display?): %s\n", SDL_GetError());
        return false;
    }
    sdl.videoStarted = true;
    if (!showsWindows()) {
        std::fprintf(stderr, "Brinx: cannot open a window: no display found\n");
        return false;
    }

    // Double-buffered RGBA with a depth buffer, in a compatibility profile: the game draws in
    // OpenGL 1.1 immediate mode.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);

    sdl.window = SDL_CreateWindow(title, 0, 0, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!sdl.window)
        return failOpening("cannot create the window");
    sdl.context = SDL_GL_CreateContext(sdl.window);
    if (!sdl.context)
        return failOpening("cannot create an OpenGL context");
    if (SDL_GL_MakeCurrent(sdl.window, sdl.context) != 0) {
        SDL_GL_DeleteContext(sdl.context);
        sdl.context = nullptr;
        return failOpening("cannot make the OpenGL context current");
    }
    // Vertical sync where the driver offers it; elsewhere frames run as fast as it lets them.
    SDL_GL_SetSwapInterval(1);
    setWindowIcon();
    SDL_DisableScreenSaver();
    SDL_RaiseWindow(sdl.window);

    window.instance = &sdl;
    window.window = sdl.window;
    window.deviceContext = sdl.window; // the window is its own drawing surface
    window.renderingContext = sdl.context;
    return true;
}

void osCloseWindow(GameWindow& window) {
    if (window.renderingContext) {
        SDL_GL_MakeCurrent(sdl.window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(window.renderingContext));
        sdl.context = nullptr;
        window.renderingContext = nullptr;
    }
    window.deviceContext = nullptr;
    if (window.window) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(window.window));
        sdl.window = nullptr;
        window.window = nullptr;
    }
    if (sdl.videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sdl.videoStarted = false;
    }
    window.instance = nullptr;
}

void osPresentFrame(GameWindow& window) {
    if (window.window)
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(window.window));
}

void osMakeGlyphLists(GameWindow&, const char* face, int height, int weight, unsigned listBase) {
    makeFreeTypeGlyphLists(face, height, weight, listBase);
}
