// Scene drawing: the whole picture of one frame, rebuilt from the current state.
#pragma once

void drawScene();
