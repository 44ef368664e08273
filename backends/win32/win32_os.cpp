// The Windows backend of the operating-system interface: the game window with its own device
// context and WGL rendering context, the thread's message queue, message boxes, the pointer, the
// performance counter, file attributes, and glyph lists made from a GDI font with
// wglUseFontBitmapsA.
// Platform: Windows (cross-built with mingw-w64). Links user32, gdi32 and opengl32.
#include <windows.h>

#include <GL/gl.h>

#include "os/executable_path.h"
#include "os/messages.h"
#include "os/os.h"
#include "presentation/window.h"

#include <cstdio>

// The game's vocabulary is Windows' own, so real messages, key codes, box styles and answers pass
// through this backend unchanged.
static_assert(msg::wmSize == WM_SIZE);
static_assert(msg::wmActivate == WM_ACTIVATE);
static_assert(msg::wmClose == WM_CLOSE);
static_assert(msg::wmQuit == WM_QUIT);
static_assert(msg::wmKeyDown == WM_KEYDOWN);
static_assert(msg::wmKeyUp == WM_KEYUP);
static_assert(msg::wmSysKeyDown == WM_SYSKEYDOWN);
static_assert(msg::wmSysKeyUp == WM_SYSKEYUP);
static_assert(msg::wmSysCommand == WM_SYSCOMMAND);
static_assert(msg::scScreenSave == SC_SCREENSAVE);
static_assert(msg::scMonitorPower == SC_MONITORPOWER);
static_assert(msg::vkBack == VK_BACK);
static_assert(msg::vkReturn == VK_RETURN);
static_assert(msg::vkEscape == VK_ESCAPE);
static_assert(msg::vkSpace == VK_SPACE);
static_assert(msg::vkLeft == VK_LEFT);
static_assert(msg::vkUp == VK_UP);
static_assert(msg::vkRight == VK_RIGHT);
static_assert(msg::vkDown == VK_DOWN);
static_assert(msg::mbOk == MB_OK);
static_assert(msg::mbYesNo == MB_YESNO);
static_assert(msg::mbIconQuestion == MB_ICONQUESTION);
static_assert(msg::mbIconWarning == MB_ICONWARNING);
static_assert(msg::idOk == IDOK);
static_assert(msg::idYes == IDYES);
static_assert(msg::idNo == IDNO);
static_assert(msg::lowWord(0x12345678) == LOWORD(0x12345678));
static_assert(msg::highWord(0x12345678) == HIWORD(0x12345678));

namespace {

struct Win32State {
    // The message osPeekMessage took last, whole, so that osDispatchMessage can hand the system
    // the real record (window, time, pointer position) to translate and dispatch.
    MSG taken{};
};

Win32State win32;

const char* const windowClassName = "OpenGL";
constexpr WORD iconResource = 101;
constexpr DWORD windowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD windowExStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;

// Double-buffered RGBA of 32 colour bits with a 16-bit depth buffer. Every field not named here
// is 0: colour bits and shifts left to the driver, no alpha, accumulation, stencil or auxiliary
// buffers. One descriptor serves for choosing the format and for setting it.
PIXELFORMATDESCRIPTOR gamePixelFormat() {
    static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor Windows expects");
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 16;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

// The system calls the window procedure with its own types; the game's shared one takes the
// same values in portable types.
LRESULT CALLBACK windowTrampoline(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return static_cast<LRESULT>(
        windowProc(window, message, static_cast<uint64_t>(wParam), static_cast<int64_t>(lParam)));
}

// A WIN32-subsystem program has no standard error anyone could read, so a window or context
// that cannot be made is explained in a box of its own before the game ends.
bool failOpening(GameWindow& window, const char* what) {
    DWORD error = GetLastError();
    char text[256];
    std::snprintf(text, sizeof text, "Brinx cannot start: %s (Windows error %lu).", what,
                  static_cast<unsigned long>(error));
    osCloseWindow(window);
    MessageBoxA(nullptr, text, "Brinx", MB_OK | MB_ICONERROR);
    return false;
}

// The space has no ink, and Wine makes its list a bitmap with no data, whose advance Mesa drops
// inside a display list: every space would then have no width. The space's list is made again
// as one empty pixel with the advance wglUseFontBitmapsA used, the cell increment of the
// glyph's metrics in the selected font; that draws the same on every system.
void remakeSpaceGlyph(HDC dc, unsigned listBase) {
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS metrics;
    if (GetGlyphOutlineA(dc, ' ', GGO_METRICS, &metrics, 0, nullptr, &identity) == GDI_ERROR)
        return;
    // One row of a 1 x 1 bitmap, padded to any unpack alignment; no bit is set.
    static const GLubyte empty[8] = {};
    glNewList(listBase, GL_COMPILE);
    glBitmap(1, 1, 0.0f, 0.0f, static_cast<GLfloat>(metrics.gmCellIncX),
             static_cast<GLfloat>(metrics.gmCellIncY), empty);
    glEndList();
}

HWND windowHandle(const GameWindow& window) {
    return static_cast<HWND>(window.window);
}

HDC deviceContext(const GameWindow& window) {
    return static_cast<HDC>(window.deviceContext);
}

} // namespace

bool osCounterFrequency(int64_t& ticksPerSecond) {
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency))
        return false;
    ticksPerSecond = frequency.QuadPart;
    return true;
}

int64_t osCounter() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

bool osPeekMessage(OsMessage& message) {
    if (!PeekMessageA(&win32.taken, nullptr, 0, 0, PM_REMOVE))
        return false;
    message.message = win32.taken.message;
    message.wParam = static_cast<uint64_t>(win32.taken.wParam);
    message.lParam = static_cast<int64_t>(win32.taken.lParam);
    return true;
}

void osDispatchMessage(const OsMessage& message) {
    MSG record = win32.taken;
    if (record.message != message.message || record.wParam != message.wParam ||
        record.lParam != message.lParam) {
        // Not the message just taken: it goes to the game window.
        record = MSG{};
        record.hwnd = windowHandle(gameWindow);
        record.message = message.message;
        record.wParam = static_cast<WPARAM>(message.wParam);
        record.lParam = static_cast<LPARAM>(message.lParam);
    }
    TranslateMessage(&record);
    DispatchMessageA(&record);
}

int64_t osDefaultWindowProc(void* window, uint32_t message, uint64_t wParam, int64_t lParam) {
    return static_cast<int64_t>(DefWindowProcA(static_cast<HWND>(window), message,
                                               static_cast<WPARAM>(wParam),
                                               static_cast<LPARAM>(lParam)));
}

void osPostQuitMessage(int exitCode) {
    PostQuitMessage(exitCode);
}

int osMessageBox(const char* text, const char* title, unsigned style) {
    return MessageBoxA(nullptr, text, title, style);
}

void osHideCursor() {
    ShowCursor(FALSE);
}

std::string osExecutableFolder() {
    std::string path = executablePath<char>();
    std::string::size_type separator = path.find_last_of("\\/");
    if (separator == std::string::npos)
        return ".";
    // A program at the root of a drive keeps the separator: "C:" alone names a working folder.
    if (separator == 2 && path[1] == ':')
        return path.substr(0, 3);
    return path.substr(0, separator);
}

FileKind osFileKind(const char* name) {
    DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileKind::Missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::File;
}

bool osOpenWindow(GameWindow& window, int width, int height, const char* title) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    window.instance = instance;

    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowTrampoline;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(iconResource));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // No background brush: the system never erases what the game draws.
    windowClass.lpszClassName = windowClassName;
    if (!RegisterClassA(&windowClass))
        return failOpening(window, "the window class could not be registered");

    // The outer size whose client area is width x height.
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, FALSE, windowExStyle);

    window.window = CreateWindowExA(windowExStyle, windowClassName, title, windowStyle, 0, 0,
                                    outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                    nullptr, instance, nullptr);
    if (!window.window)
        return failOpening(window, "the window could not be created");
    window.deviceContext = GetDC(windowHandle(window));
    if (!window.deviceContext)
        return failOpening(window, "the window has no device context");

    const PIXELFORMATDESCRIPTOR pixelFormat = gamePixelFormat();
    int format = ChoosePixelFormat(deviceContext(window), &pixelFormat);
    if (format == 0)
        return failOpening(window, "no double-buffered OpenGL pixel format is available");
    if (!SetPixelFormat(deviceContext(window), format, &pixelFormat))
        return failOpening(window, "the OpenGL pixel format could not be set");

    window.renderingContext = wglCreateContext(deviceContext(window));
    if (!window.renderingContext)
        return failOpening(window, "the OpenGL rendering context could not be created");
    if (!wglMakeCurrent(deviceContext(window), static_cast<HGLRC>(window.renderingContext)))
        return failOpening(window, "the OpenGL rendering context could not be made current");

    ShowWindow(windowHandle(window), SW_SHOW);
    SetForegroundWindow(windowHandle(window));
    SetFocus(windowHandle(window));
    return true;
}

void osCloseWindow(GameWindow& window) {
    if (window.renderingContext) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(static_cast<HGLRC>(window.renderingContext));
        window.renderingContext = nullptr;
    }
    if (window.deviceContext) {
        ReleaseDC(windowHandle(window), deviceContext(window));
        window.deviceContext = nullptr;
    }
    if (window.window) {
        DestroyWindow(windowHandle(window));
        window.window = nullptr;
    }
    UnregisterClassA(windowClassName, static_cast<HINSTANCE>(window.instance));
    window.instance = nullptr;
}

void osPresentFrame(GameWindow& window) {
    SwapBuffers(deviceContext(window));
}

void osMakeGlyphLists(GameWindow& window, const char* face, int height, int weight,
                      unsigned listBase) {
    // A negative height matches the character height, not the cell height, to the pixels asked.
    HFONT font = CreateFontA(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, face);
    HDC dc = deviceContext(window);
    // Without the font the glyphs come from the one the device context already holds.
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    if (wglUseFontBitmapsA(dc, 32, 96, listBase))
        remakeSpaceGlyph(dc, listBase);
    if (font) {
        SelectObject(dc, previous);
        DeleteObject(font);
    }
}
