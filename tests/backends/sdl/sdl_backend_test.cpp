// The Linux backend's window events as the game sees them: SDL events pushed into a real window
// on SDL's offscreen video driver come out of the backend's queue as the Windows messages the
// window procedure follows.
#include "game/game_state.h"
#include "os/messages.h"
#include "os/os.h"
#include "presentation/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class SdlBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_TRUE(osOpenWindow(gameWindow, fieldWidth, fieldHeight, "Brinx"));
        takeMessages(); // what SDL says of the new window itself
        gameState = GameState{};
    }
    void TearDown() override { osCloseWindow(gameWindow); }

    // Every message waiting in the backend's queue, each passed to the window procedure.
    static std::vector<OsMessage> takeMessages() {
        std::vector<OsMessage> taken;
        OsMessage message;
        while (osPeekMessage(message)) {
            taken.push_back(message);
            osDispatchMessage(message);
        }
        return taken;
    }

    static void pushWindowEvent(SDL_WindowEventID what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(gameWindow.window));
        SDL_PushEvent(&event);
    }
};

struct Translation {
    const char* what;
    SDL_WindowEventID event;
    std::vector<uint32_t> messages;
    bool windowActive; // once the messages have been through the window procedure
};

TEST_F(SdlBackend, MinimisingStopsTheFramesAndOnlyRestoringStartsThemAgain) {
    const Translation steps[] = {
        {"minimised", SDL_WINDOWEVENT_MINIMIZED, {msg::wmActivate, msg::wmSize}, false},
        {"the focus lost while minimised", SDL_WINDOWEVENT_FOCUS_LOST, {}, false},
        {"restored", SDL_WINDOWEVENT_RESTORED, {msg::wmActivate, msg::wmSize}, true},
        {"the focus lost, not minimised", SDL_WINDOWEVENT_FOCUS_LOST, {}, true},
        {"the close box", SDL_WINDOWEVENT_CLOSE, {msg::wmClose, msg::wmQuit}, true},
    };
    for (const Translation& step : steps) {
        SCOPED_TRACE(step.what);
        pushWindowEvent(step.event);
        std::vector<OsMessage> taken = takeMessages();
        std::vector<uint32_t> messages;
        for (const OsMessage& message : taken)
            messages.push_back(message.message);
        EXPECT_EQ(messages, step.messages);
        EXPECT_EQ(gameState.windowActive, step.windowActive);
        for (const OsMessage& message : taken) {
            const uint64_t size = static_cast<uint64_t>(message.lParam);
            if (message.message == msg::wmActivate) {
                EXPECT_EQ(msg::highWord(message.wParam) != 0, !step.windowActive)
                    << "minimised word";
            } else if (message.message == msg::wmSize) {
                // A minimised window has no client area; a restored one has its own again.
                EXPECT_EQ(msg::lowWord(size), step.windowActive ? 800u : 0u);
                EXPECT_EQ(msg::highWord(size), step.windowActive ? 600u : 0u);
            }
        }
    }
}

struct KeypadCase {
    const char* what;
    SDL_Scancode scancode;
    SDL_Keycode sym; // what SDL reports, whatever the NumLock state
    uint16_t mod;
    uint64_t virtualKey;
};

// The keypad as on Windows: with NumLock off its 8, 2, 4 and 6 are the arrows; its Enter is
// always Enter; with NumLock on its digits have codes of their own, none of them a game key.
TEST_F(SdlBackend, KeypadKeysArriveAsOnWindows) {
    const KeypadCase cases[] = {
        {"8 without NumLock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, msg::vkUp},
        {"2 without NumLock", SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NONE, msg::vkDown},
        {"6 without NumLock", SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NONE, msg::vkRight},
        {"4 without NumLock", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NONE, msg::vkLeft},
        {"4 with NumLock", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NUM, 0x64},
        {"Enter without NumLock", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, msg::vkReturn},
        {"Enter with NumLock", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, msg::vkReturn},
    };
    for (const KeypadCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event event{};
            event.type = type;
            event.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(gameWindow.window));
            event.key.keysym.scancode = c.scancode;
            event.key.keysym.sym = c.sym;
            event.key.keysym.mod = c.mod;
            SDL_PushEvent(&event);
        }
        std::vector<OsMessage> taken = takeMessages();
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_EQ(taken[0].message, msg::wmKeyDown);
        EXPECT_EQ(taken[1].message, msg::wmKeyUp);
        EXPECT_EQ(taken[0].wParam, c.virtualKey);
        EXPECT_EQ(taken[1].wParam, c.virtualKey);
    }
}

} // namespace
