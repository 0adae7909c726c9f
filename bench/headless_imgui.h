// An ImGui context for the benchmarks that draw without a window or
// backend: no settings file, the display at the given size and the default
// font's atlas built, so that frames can begin and text can be measured.
#pragma once

#include <imgui.h>

inline void createHeadlessImGui(ImVec2 displaySize) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = displaySize;
  unsigned char* pixels;
  int width, height;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}
