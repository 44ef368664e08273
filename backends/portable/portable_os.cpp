// The message queue, dispatch and file kinds shared by the SDL and scripted backends: see
// portable_os.h.
#include "backends/portable/portable_os.h"

#include "os/messages.h"
#include "presentation/window.h"

#include <deque>
#include <filesystem>

namespace {

std::deque<OsMessage> messageQueue; // translated events and posted quits, oldest first

} // namespace

void queueMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
    messageQueue.push_back(OsMessage{message, wParam, lParam});
}

bool messageQueued() {
    return !messageQueue.empty();
}

bool takeQueuedMessage(OsMessage& message) {
    if (messageQueue.empty())
        return false;
    message = messageQueue.front();
    messageQueue.pop_front();
    return true;
}

void clearQueuedMessages() {
    messageQueue.clear();
}

void osDispatchMessage(const OsMessage& message) {
    windowProc(gameWindow.window, message.message, message.wParam, message.lParam);
}

void osPostQuitMessage(int exitCode) {
    queueMessage(msg::wmQuit, static_cast<uint64_t>(exitCode));
}

FileKind osFileKind(const char* name) {
    std::error_code error;
    auto status = std::filesystem::status(name, error);
    if (error || !std::filesystem::exists(status))
        return FileKind::Missing;
    return std::filesystem::is_directory(status) ? FileKind::Folder : FileKind::File;
}
