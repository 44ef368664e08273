// The window procedure every backend's messages pass through, on an offscreen context: the view a
// new client size gives, minimising against losing the focus, the refused screen saver and the
// close request.
#include "os/messages.h"
#include "os/os.h"
#include "tests/presentation/gl_fixture.h"

#include <GL/gl.h>
#include <string>

namespace {

using scripted::script;

constexpr int64_t clientSize(int width, int height) {
    return static_cast<int64_t>(height) << 16 | width;
}

constexpr uint64_t minimised = uint64_t{1} << 16;
constexpr uint64_t inactive = 0, active = 1, clickActive = 2;
constexpr uint64_t scMinimize = 0xF020;

struct WindowMessage {
    const char* name;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
    int viewWidth, viewHeight; // the view afterwards; the window opens at 800 x 600
    bool windowActive;         // afterwards; true before
    bool passedOn;             // left to the system's own handling
    bool quitPosted;           // msg::wmQuit with exit code 0 queued
};

const WindowMessage windowMessages[] = {
    {"LargerClientArea", msg::wmSize, 0, clientSize(1000, 700), 1000, 700, true, false, false},
    {"ClientHeightZeroCountsAsOne", msg::wmSize, 0, clientSize(640, 0), 640, 1, true, false, false},
    {"ZeroSizeOfMinimising", msg::wmSize, 0, clientSize(0, 0), 0, 1, true, false, false},
    {"Minimised", msg::wmActivate, minimised | inactive, 0, 800, 600, false, false, false},
    {"MinimisedWhileClicked", msg::wmActivate, minimised | clickActive, 0, 800, 600, false, false,
     false},
    {"FocusLostNotMinimised", msg::wmActivate, inactive, 0, 800, 600, true, false, false},
    {"Restored", msg::wmActivate, active, 0, 800, 600, true, false, false},
    {"ScreenSaverRefused", msg::wmSysCommand, msg::scScreenSave, 0, 800, 600, true, false, false},
    {"MonitorPowerOffRefused", msg::wmSysCommand, msg::scMonitorPower, 2, 800, 600, true, false,
     false},
    {"OtherSystemCommandsPassOn", msg::wmSysCommand, scMinimize, 0, 800, 600, true, true, false},
    {"CloseRequestPostsQuit", msg::wmClose, 0, 0, 800, 600, true, false, true},
};

class WindowProcedure : public GlFixture, public ::testing::WithParamInterface<WindowMessage> {};

TEST_P(WindowProcedure, TurnsTheMessageIntoViewActivityOrQuit) {
    const WindowMessage& c = GetParam();
    EXPECT_EQ(windowProc(gameWindow.window, c.message, c.wParam, c.lParam), 0);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], c.viewWidth);
    EXPECT_EQ(viewport[3], c.viewHeight);
    // One field unit per pixel from the bottom-left corner: x 0..width and y 0..height span
    // the clip space's -1..1. A width of 0 leaves no usable view, and nothing is drawn in it.
    if (c.viewWidth > 0) {
        GLfloat projection[16] = {};
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        EXPECT_FLOAT_EQ(projection[0], 2.0f / static_cast<float>(c.viewWidth));
        EXPECT_FLOAT_EQ(projection[5], 2.0f / static_cast<float>(c.viewHeight));
        EXPECT_FLOAT_EQ(projection[12], -1.0f);
        EXPECT_FLOAT_EQ(projection[13], -1.0f);
    }

    EXPECT_EQ(gameState.windowActive, c.windowActive);
    EXPECT_EQ(script.passedOn.size(), c.passedOn ? 1u : 0u);
    OsMessage posted;
    ASSERT_EQ(osPeekMessage(posted), c.quitPosted);
    if (c.quitPosted) {
        EXPECT_EQ(posted.message, msg::wmQuit);
        EXPECT_EQ(posted.wParam, 0u);
        EXPECT_EQ(script.windowsClosed, 0) << "the window stays until the loop has ended";
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, WindowProcedure, ::testing::ValuesIn(windowMessages),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
