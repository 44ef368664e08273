// The game's one window and its OpenGL context, and the window procedure shared by every backend.
#pragma once

#include <cstdint>

// Opaque handles filled by the backend; null when not held.
struct GameWindow {
    void* instance = nullptr;
    void* window = nullptr;
    void* deviceContext = nullptr;
    void* renderingContext = nullptr;
};

extern GameWindow gameWindow;

constexpr int fieldWidth = 800;
constexpr int fieldHeight = 600;

// Opens the 800 x 600 window "Brinx" with its context current, sets the view and the fixed GL
// state and builds the font. False when the window or its context could not be made (the
// backend has said why on standard error).
bool openGameWindow();
void resizeView(int32_t width, int32_t height);
void setupGlState();
int64_t windowProc(void* window, uint32_t message, uint64_t wParam, int64_t lParam);
void closeGameWindow();
