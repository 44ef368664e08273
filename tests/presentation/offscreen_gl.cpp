// The offscreen context of the pixel tests: see offscreen_gl.h.
#include "tests/presentation/offscreen_gl.h"

#include "backends/scripted/scripted_os.h"
#include "backends/sdl/glyph_lists.h"
#include "presentation/window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <cstdio>

namespace {

// openContext fills these three handles and closeContext releases them. The display also tells
// closeContext whether there is anything to release.
EGLDisplay display = EGL_NO_DISPLAY;
EGLSurface surface = EGL_NO_SURFACE;
EGLContext context = EGL_NO_CONTEXT;

// Each failing step prints its reason and returns false. The window's fields are written only once
// the context is current, so a failure leaves them untouched.
bool openContext(GameWindow& window, int width, int height) {
    display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        std::fprintf(stderr, "no surfaceless EGL display\n");
        return false;
    }
    // Attribute and value pairs ended by EGL_NONE. The sizes are minimums, so the chosen config
    // may have a deeper depth buffer than 16 bits.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       16,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // eglChooseConfig can succeed with no match, hence the separate count check. The API must be
    // bound before eglCreateContext, because EGL otherwise creates OpenGL ES contexts.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs == 0 ||
        !eglBindAPI(EGL_OPENGL_API)) {
        std::fprintf(stderr, "no EGL config for desktop OpenGL with a depth buffer\n");
        return false;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    // The game draws OpenGL 1.1 immediate mode: a compatibility profile.
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    // The pbuffer is bound for both drawing and reading, so glReadPixels in readFrame sees what
    // the game drew.
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, surface, surface, context)) {
        std::fprintf(stderr, "no offscreen EGL context\n");
        return false;
    }
    window.instance = display;
    window.window = surface;
    window.deviceContext = surface;
    window.renderingContext = context;
    return true;
}

void closeContext(GameWindow&) {
    if (display == EGL_NO_DISPLAY)
        return;
    // The context is released first, since EGL puts off destroying a context or surface that is
    // still current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
    eglTerminate(display);
    // Makes a second close return at the check above.
    display = EGL_NO_DISPLAY;
}

} // namespace

// Opens nothing yet: the context is made when the backend calls the hook. GlFixture installs the
// hooks again after each scripted::reset().
void installOffscreenWindow() {
    scripted::script.openContext = openContext;
    scripted::script.closeContext = closeContext;
    scripted::script.makeGlyphLists = makeFreeTypeGlyphLists;
}

// Needs a current context and a viewport that starts at (0, 0), since only the viewport's size is
// used below.
Frame readFrame() {
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    Frame frame;
    frame.width = viewport[2];
    frame.height = viewport[3];
    frame.pixels.resize(static_cast<size_t>(frame.width * frame.height));
    // The default alignment of 4 pads rows: 801 pixels take 2403 bytes and would be stored as
    // 2404. With 1 the rows lie tight, as Frame::at expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(0, 0, frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE, frame.pixels.data());
    return frame;
}

// The + 1 makes up for count's open upper bounds: radius 1 around x 20 covers 19 to 21, a 3 x 3
// square in all.
bool Frame::near(int x, int y, Rgb colour, int radius) const {
    return count(x - radius, y - radius, x + radius + 1, y + radius + 1, colour) > 0;
}

// Pixels outside the frame are skipped, so a rectangle may reach past the edges. An empty one
// gives 0.
int Frame::count(int left, int bottom, int right, int top, Rgb colour) const {
    int found = 0;
    for (int y = bottom; y < top; ++y)
        for (int x = left; x < right; ++x)
            if (x >= 0 && y >= 0 && x < width && y < height && at(x, y) == colour)
                ++found;
    return found;
}

// Unlike count, this has no bounds check: the rectangle must lie inside both frames.
bool Frame::sameArea(const Frame& other, int left, int bottom, int right, int top) const {
    for (int y = bottom; y < top; ++y)
        for (int x = left; x < right; ++x)
            if (!(at(x, y) == other.at(x, y)))
                return false;
    return true;
}

void Frame::writePpm(const std::string& fileName) const {
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    // PPM stores the top row first, so the rows are written from the last to the first.
    for (int y = height - 1; y >= 0; --y)
        std::fwrite(&pixels[static_cast<size_t>(y * width)], sizeof(Rgb),
                    static_cast<size_t>(width), file);
    std::fclose(file);
}
