// The parts of the operating-system interface that standard C++ does the same on any system: a
// message queue the program keeps itself, for backends whose system events are not Windows
// messages, its dispatch to the window procedure, and file kinds through std::filesystem. The SDL
// and scripted backends share them; the Win32 backend has the system's own.
#pragma once

#include "os/os.h"

#include <cstdint>

// Puts a message at the back of the queue that osPeekMessage takes from.
void queueMessage(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0);
bool messageQueued();
// Takes the message at the front; false when the queue is empty.
bool takeQueuedMessage(OsMessage& message);
void clearQueuedMessages();
