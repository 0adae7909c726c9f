// What the last rendered ImGui frame drew, read from its draw data: the
// vertices of one colour, and the filled rectangles that ImDrawList draws
// as four vertices from the top-left corner round to the bottom-left.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cmath>

// The box around every vertex of colour within [min, max]; empty when none.
struct VertexBox {
  int count = 0;
  ImVec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
  ImVec2 centre() const { return ImVec2((min.x + max.x) / 2, (min.y + max.y) / 2); }
};

inline VertexBox verticesOf(ImU32 colour, ImVec2 min = ImVec2(-1e9f, -1e9f),
                            ImVec2 max = ImVec2(1e9f, 1e9f)) {
  VertexBox box;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      if (v.col != colour || v.pos.x < min.x || v.pos.y < min.y || v.pos.x > max.x || v.pos.y > max.y)
        continue;
      ++box.count;
      box.min = ImVec2(std::min(box.min.x, v.pos.x), std::min(box.min.y, v.pos.y));
      box.max = ImVec2(std::max(box.max.x, v.pos.x), std::max(box.max.y, v.pos.y));
    }
  }
  return box;
}

inline bool nearPoint(ImVec2 a, ImVec2 b, float tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// A filled rectangle of colour from min to max (within tolerance pixels).
inline bool filledRect(ImVec2 min, ImVec2 max, ImU32 colour, float tolerance = 0.01f) {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l) {
    const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
    for (int i = 0; i + 3 < v.Size; ++i)
      if (v[i].col == colour && v[i + 2].col == colour && nearPoint(v[i].pos, min, tolerance) &&
          nearPoint(v[i + 2].pos, max, tolerance))
        return true;
  }
  return false;
}

// The map's label box (drawLabel) of a text whose top-left is textTopLeft:
// its first vertex lies 2 pixels left of the text.
inline bool labelBoxAt(ImVec2 textTopLeft) {
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if (v.col == 0xd7281010 && nearPoint(v.pos, ImVec2(textTopLeft.x - 2, textTopLeft.y), 0.01f))
        return true;
  return false;
}

// A filled square of side pixels with its top-left corner at topLeft.
inline bool filledSquare(ImVec2 topLeft, float side, ImU32 colour) {
  return filledRect(topLeft, ImVec2(topLeft.x + side, topLeft.y + side), colour);
}
