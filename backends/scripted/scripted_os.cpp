// The scripted backend's side of the operating-system interface: see scripted_os.h.
#include "backends/scripted/scripted_os.h"

#include "backends/portable/portable_os.h"
#include "os/messages.h"
#include "presentation/window.h"

namespace scripted {

Script script;

void reset() {
    script = Script{};
    clearQueuedMessages();
}

void queueKeyDown(int virtualKey) {
    queueMessage(msg::wmKeyDown, static_cast<uint64_t>(virtualKey));
}

void queueKeyUp(int virtualKey) {
    queueMessage(msg::wmKeyUp, static_cast<uint64_t>(virtualKey));
}

void advanceMs(double milliseconds) {
    script.counter +=
        static_cast<int64_t>(milliseconds * static_cast<double>(script.frequency) / 1000.0);
}

} // namespace scripted

using scripted::script;

bool osCounterFrequency(int64_t& ticksPerSecond) {
    if (script.frequencyFails)
        return false;
    ticksPerSecond = script.frequency;
    return true;
}

int64_t osCounter() {
    return script.counter;
}

bool osPeekMessage(OsMessage& message) {
    return takeQueuedMessage(message);
}

int64_t osDefaultWindowProc(void*, uint32_t message, uint64_t wParam, int64_t lParam) {
    script.passedOn.push_back(OsMessage{message, wParam, lParam});
    return 0;
}

int osMessageBox(const char* text, const char* title, unsigned style) {
    script.boxes.push_back({text, title, style, script.cursorHides > 0});
    if (!script.answers.empty()) {
        int answer = script.answers.front();
        script.answers.pop_front();
        return answer;
    }
    return (style & msg::mbYesNo) ? msg::idNo : msg::idOk;
}

void osHideCursor() {
    ++script.cursorHides;
}

std::string osExecutableFolder() {
    return script.executableFolder;
}

bool osOpenWindow(GameWindow& window, int width, int height, const char*) {
    ++script.windowsOpened;
    if (script.windowFails)
        return false;
    if (script.openContext && !script.openContext(window, width, height))
        return false;
    // Handles that are never dereferenced: the window exists on paper.
    static char paperWindow;
    if (!window.window) {
        window.instance = &paperWindow;
        window.window = &paperWindow;
        window.deviceContext = &paperWindow;
        window.renderingContext = &paperWindow;
    }
    return true;
}

void osCloseWindow(GameWindow& window) {
    ++script.windowsClosed;
    if (script.closeContext)
        script.closeContext(window);
    window = GameWindow{};
}

void osPresentFrame(GameWindow&) {
    ++script.framesPresented;
    if (script.onPresent)
        script.onPresent(script.framesPresented);
}

void osMakeGlyphLists(GameWindow&, const char* face, int height, int weight, unsigned listBase) {
    if (script.makeGlyphLists)
        script.makeGlyphLists(face, height, weight, listBase);
}
