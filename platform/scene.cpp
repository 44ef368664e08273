// Scene drawing (placeholder until presentation lands).
#include "platform/scene.h"

void drawScene() {}
