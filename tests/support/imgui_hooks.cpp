// Dear ImGui's test-engine hooks, compiled into the test tree's copy of
// Dear ImGui (cmake/imgui.cmake).
#include "tests/support/imgui_hooks.h"

#include <imgui_internal.h>

// One list shared by both recording hooks and the tests, constructed on first use.
std::vector<DrawnItem>& drawnItems() {
  static std::vector<DrawnItem> items;
  return items;
}

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData*) {
  DrawnItem item;
  item.id = id;
  item.min = bb.Min;
  item.max = bb.Max;
  // Without a current window the name stays empty.
  if (ctx->CurrentWindow) item.window = ctx->CurrentWindow->Name;
  drawnItems().push_back(std::move(item));
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID id, const char* label, ImGuiItemStatusFlags flags) {
  auto& items = drawnItems();
  // Searched from the newest entry, because the list can hold the same id from earlier
  // submissions; the label and flags go to the latest one. An id with no entry is dropped.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (it->id != id) continue;
    it->label = label ? label : "";
    it->flags = flags;
    return;
  }
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
