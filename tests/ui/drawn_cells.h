// The filled rectangles a drawing left in a draw list, read back in the
// cells of a grid: how the avatar tests see which shapes were drawn in
// which colours. Each AddRectFilled without rounding is four vertices:
// top-left, top-right, bottom-right, bottom-left.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <vector>

struct DrawnCell {
  float x0, y0, x1, y1;  // cells from the origin
  ImU32 color;
  bool operator==(const DrawnCell&) const = default;
};

// The rectangles of vertices [from, to), measured from origin in units.
inline std::vector<DrawnCell> cellsOf(const std::vector<ImDrawVert>& vertices, size_t from, size_t to,
                                      ImVec2 origin, float unit) {
  std::vector<DrawnCell> cells;
  for (size_t i = from; i + 3 < to; i += 4) {
    const ImDrawVert& topLeft = vertices[i];
    const ImDrawVert& bottomRight = vertices[i + 2];
    cells.push_back({(topLeft.pos.x - origin.x) / unit, (topLeft.pos.y - origin.y) / unit,
                     (bottomRight.pos.x - origin.x) / unit, (bottomRight.pos.y - origin.y) / unit,
                     topLeft.col});
  }
  return cells;
}

inline bool hasCell(const std::vector<DrawnCell>& cells, DrawnCell wanted) {
  return std::find(cells.begin(), cells.end(), wanted) != cells.end();
}

inline bool hasColor(const std::vector<DrawnCell>& cells, ImU32 color) {
  return std::any_of(cells.begin(), cells.end(), [color](const DrawnCell& c) { return c.color == color; });
}
