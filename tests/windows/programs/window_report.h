// What window_probe.exe and window_report.dll agree on. The probe hooks the thread of the game's
// window with the library's hook for WH_GETMESSAGE and posts the request to the window; the hook,
// run on that thread as the game takes the request from its queue, writes the report to
// window_report.txt beside the library, whole or not at all (it is written under another name
// first). The request is WM_NULL, which the game passes on to DefWindowProc like every message it
// does not know, marked in its wParam so that no other WM_NULL is taken for it.
// Platform: Windows (cross-built with mingw-w64).
#pragma once

#include <windows.h>

// The name the library exports its hook procedure under.
constexpr const char* reportHookName = "reportHook";
constexpr WPARAM reportRequest = 0x42524e58;
