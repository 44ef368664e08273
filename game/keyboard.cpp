// Keyboard handling (placeholder until the rules land).
#include "game/keyboard.h"

KeyboardState keyboardState;
TurnQueue turnQueue;
NameEntry nameEntry;

void handleFrameKeys() {}
