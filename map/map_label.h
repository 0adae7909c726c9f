// The map's label box: a text on a dark box, used by every map overlay for
// captions and hints.
#pragma once

#include <imgui.h>

// Text at topLeft on a box 0xD7281010 reaching 2 pixels beyond it left and
// right; wrapped at wrapWidth when it is above 0.
void drawLabel(ImDrawList* drawList, ImVec2 topLeft, const char* text, ImU32 colour, float wrapWidth = 0);
