// The game window, its view and fixed GL state, and the window procedure that every backend's
// messages pass through.
#include "presentation/window.h"

#include "game/game_state.h"
#include "game/keyboard.h"
#include "os/messages.h"
#include "os/os.h"
#include "presentation/bitmap_font.h"

#include <GL/gl.h>

GameWindow gameWindow;

bool openGameWindow() {
    if (!osOpenWindow(gameWindow, fieldWidth, fieldHeight, "Brinx"))
        return false;
    resizeView(fieldWidth, fieldHeight);
    setupGlState();
    return true;
}

// One field unit per client pixel, origin bottom-left, depth 0 (near) to 100 (far) along -z.
// A larger window shows more black space; the scene keeps its size.
void resizeView(int32_t width, int32_t height) {
    if (height == 0)
        height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, 0, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void setupGlState() {
    glShadeModel(GL_SMOOTH);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    // Of two things at the same depth the later one shows: the scene is layered by draw order.
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    bitmapFont.buildFont();
}

int64_t windowProc(void* window, uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
    case msg::wmSize:
        resizeView(static_cast<int32_t>(msg::lowWord(static_cast<uint64_t>(lParam))),
                   static_cast<int32_t>(msg::highWord(static_cast<uint64_t>(lParam))));
        return 0;
    case msg::wmActivate:
        // The high word is set while the window is minimised; losing the focus alone keeps
        // the game running behind the other window.
        gameState.windowActive = msg::highWord(wParam) == 0;
        return 0;
    case msg::wmClose:
        // The window stays until the loop has ended and closeGameWindow runs.
        osPostQuitMessage(0);
        return 0;
    case msg::wmKeyDown:
        keyboardState.keys[wParam & 0xFF] = 1;
        return 0;
    case msg::wmKeyUp:
        keyboardState.keys[wParam & 0xFF] = 0;
        return 0;
    case msg::wmSysCommand:
        // Neither the screen saver nor monitor power-off may start while the game runs.
        if (wParam == msg::scScreenSave || wParam == msg::scMonitorPower)
            return 0;
        break;
    }
    return osDefaultWindowProc(window, message, wParam, lParam);
}

void closeGameWindow() {
    // While the context that holds the lists is still there.
    bitmapFont.deleteFont();
    osCloseWindow(gameWindow);
}
