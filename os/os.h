// Everything the game needs from the operating system, and nothing more. Each backend
// (backends/sdl, backends/win32, backends/scripted for tests) implements every function here;
// the game, its window procedure and its frame loop are written once above this line.
#pragma once

#include <cstdint>
#include <string>

struct GameWindow;

// One message in the Windows vocabulary of os/messages.h.
struct OsMessage {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// The counter's ticks per second; false when it cannot be read. It does not change during a run.
bool osCounterFrequency(int64_t& ticksPerSecond);
// The high-resolution counter; it only grows.
int64_t osCounter();

// Takes one waiting message without blocking; false when none waits. WM_QUIT comes back from the
// queue like any other message.
bool osPeekMessage(OsMessage& message);
// Translates and dispatches a message: windowProc has run for it when this returns.
void osDispatchMessage(const OsMessage& message);
// The system's own handling of a message the window procedure does not handle.
int64_t osDefaultWindowProc(void* window, uint32_t message, uint64_t wParam, int64_t lParam);
// Queues WM_QUIT with the exit code as its wParam.
void osPostQuitMessage(int exitCode);

// A modal message box with no owner window; returns only when the user has answered. The style
// is msg::mbOk or msg::mbYesNo with msg::mbIconWarning or msg::mbIconQuestion; the answer
// msg::idOk, msg::idYes or msg::idNo (messages.h).
int osMessageBox(const char* text, const char* title, unsigned style);

// Hides the mouse pointer over the game window for the rest of the run.
void osHideCursor();

// The folder that holds the game's executable, with no trailing separator.
std::string osExecutableFolder();

enum class FileKind { Missing, File, Folder };
// What a name, relative to the working folder, is.
FileKind osFileKind(const char* name);

// Opens the game window with the given client size and title at the top-left of the screen, with
// a double-buffered RGBA GL context with a depth buffer current on this thread, and fills the
// window's handles. On failure it says why on standard error and returns false.
bool osOpenWindow(GameWindow& window, int width, int height, const char* title);
// Releases the GL context, the device context, the window and the window class, in that order,
// skipping handles that are not held, and clears them.
void osCloseWindow(GameWindow& window);
// Shows the back buffer drawn since the last present.
void osPresentFrame(GameWindow& window);

// Makes the 96 display lists listBase .. listBase+95 of the glyphs of character codes 32..127 of
// the named font (character height in pixels, weight 700 for bold). Each list draws its glyph's
// bitmap at the raster position and moves the raster position right by the glyph's advance.
void osMakeGlyphLists(GameWindow& window, const char* face, int height, int weight,
                      unsigned listBase);
