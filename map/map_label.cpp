/*
 * Measures the text first, because the box must be drawn before the text that lies on it.
 */
#include "map/map_label.h"

namespace {

constexpr ImU32 kLabelBox = 0xD7281010;
constexpr float kLabelMargin = 2;  // pixels of box left and right of the text

}  // namespace

void drawLabel(ImDrawList* drawList, ImVec2 topLeft, const char* text, ImU32 colour, float wrapWidth) {
  // CalcTextSize takes a negative width as no wrapping, AddText takes 0.
  float wrap = wrapWidth > 0 ? wrapWidth : -1;
  ImVec2 size = ImGui::CalcTextSize(text, nullptr, false, wrap);
  drawList->AddRectFilled(ImVec2(topLeft.x - kLabelMargin, topLeft.y),
                          ImVec2(topLeft.x + size.x + kLabelMargin, topLeft.y + size.y), kLabelBox);
  drawList->AddText(nullptr, 0, topLeft, colour, text, nullptr, wrapWidth > 0 ? wrapWidth : 0);
}
