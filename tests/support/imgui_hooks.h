// What Dear ImGui's test hooks report about the items of a frame. The test
// tree's Dear ImGui is built with IMGUI_ENABLE_TEST_ENGINE and these hooks;
// they record only while the context's TestEngineHookItems is set, which
// only the interface driver (imgui_driver.h) does.
#pragma once

#include <imgui.h>

#include <string>
#include <vector>

struct DrawnItem {
  ImGuiID id = 0;
  ImVec2 min, max;     // screen rectangle
  std::string label;   // the whole label as given, "##" parts included; empty for some items
  std::string window;  // name of the window it was submitted in
  int flags = 0;       // ImGuiItemStatusFlags

  ImVec2 centre() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};

// The items submitted since the list was last cleared, in order.
std::vector<DrawnItem>& drawnItems();
