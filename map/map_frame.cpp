// One frame of the map pane, in drawing order: the canvas and its input,
// the base map under the lighting program, the vector layers, the stations
// and the packet animations, the credit line and the pointer position; then
// the right-click menu.
#include <cmath>

#include "engine/core.h"
#include "map/map_view.h"
#include "map/texture.h"
#include "map/tiles.h"
#include "ui/themes.h"

namespace {

// The pointer over the canvas item just submitted.
MapView::Pointer readPointer() {
  const ImGuiIO& io = ImGui::GetIO();
  MapView::Pointer pointer;
  pointer.pos = io.MousePos;
  pointer.delta = io.MouseDelta;
  pointer.wheel = io.MouseWheel;
  pointer.hovered = ImGui::IsItemHovered();
  bool leftDown = ImGui::IsMouseDown(ImGuiMouseButton_Left);
  pointer.active = ImGui::IsItemActive() && leftDown;
  pointer.activated = ImGui::IsItemActivated() && leftDown;
  pointer.released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
  pointer.dragDistance = leftDown ? std::sqrt(io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left]) : 0;
  return pointer;
}

}  // namespace

void MapView::draw(Core& core, Tiles& tiles) {
  Config& config = core.config;
  ImDrawList* drawList = ImGui::GetWindowDrawList();

  // Canvas, follow mode, rotation and look-ahead.
  beginFrame(config, ImGui::GetCursorScreenPos(), ImGui::GetContentRegionAvail(), ImGui::GetIO().DeltaTime,
             ImGui::GetFontSize());
  const ImVec2 end(origin.x + size.x, origin.y + size.y);
  drawList->PushClipRect(origin, end, true);
  drawList->AddRectFilled(origin, end, currentTheme().colors[1]);  // the map background

  // The canvas item: answers to both buttons, and lets the map's own
  // buttons drawn later over it take the pointer.
  ImGui::SetNextItemAllowOverlap();
  ImGui::InvisibleButton("map", size, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  const Pointer pointer = readPointer();
  trackClick(pointer);
  panAndZoom(config, pointer);

  // Base map, the only thing the lighting touches.
  pushAdjust(drawList, config.mapBrightness, config.mapContrast, config.mapSaturation);
  const int firstVertex = drawList->VtxBuffer.Size;
  drawTiles(drawList, config, tiles);
  rotateVertices(drawList, firstVertex);
  popAdjust(drawList);

  drawLayers(drawList, config);
  drawStations(drawList, core, pointer.hovered);
  drawAnimations(drawList, config);

  // Along the bottom: the credit line, then the pointer position.
  const ImVec2 credit = drawCredit(drawList, tiles);
  if (pointer.hovered) drawPointerPosition(drawList, config, pointer.pos, credit);

  drawList->PopClipRect();

  drawMenu(config, pointer.pos, pointer.hovered);
}
