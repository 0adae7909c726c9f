// One frame of the map pane, in drawing order: the canvas and its input (or
// the 3D view instead), the base map under the lighting program, the
// terrain picture, the vector layers, the stations and the packet
// animations, the routing mode, the line of sight, the toolbar, the credit
// line, the terrain bar and the pointer position; then the right-click menu.
#include <cmath>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/map_label.h"
#include "map/map_view.h"
#include "map/texture.h"
#include "map/tiles.h"
#include "widgets/themes.h"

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

constexpr ImU32 kHint = 0xFF3CDCFF;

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
  const bool clicked = trackClick(pointer);
  handleOrbitDrag(config, pointer.hovered);
  terrain.pollLos();
  if (terrain.view3d) {
    pressed = false;
    draw3d(drawList, config, tiles, pointer.hovered);
    drawList->PopClipRect();
    return;
  }
  panAndZoom(config, pointer);

  // Base map, the only thing the lighting touches.
  pushAdjust(drawList, config.mapBrightness, config.mapContrast, config.mapSaturation);
  const int firstVertex = drawList->VtxBuffer.Size;
  drawTiles(drawList, config, tiles);
  rotateVertices(drawList, firstVertex);
  popAdjust(drawList);

  drawTerrain(drawList, config);
  drawLayers(drawList, config);
  // The stations answer the pointer unless a click sets a waypoint or
  // picks a terrain point.
  drawStations(drawList, core, pointer.hovered && !route.active && !terrain.elevationMode);
  drawAnimations(drawList, config);

  // The routing mode: a click sets the next waypoint.
  if (clicked && route.active) {
    geo::LatLon at = toLatLon(config, pointer.pos);
    route.addPoint(geo::toVtx(at.lat, at.lon));
  }
  route.draw(drawList, vtxProjector(config), origin, end);

  // Line of sight: a click picks the next point.
  if (clicked && terrain.elevationMode) {
    geo::LatLon at = toLatLon(config, pointer.pos);
    terrain.addPoint(at.lat, at.lon);
  }
  terrain.drawLos(drawList, [&](double lat, double lon) { return toScreen(config, lat, lon); });

  drawToolbar(drawList, config);
  if (terrain.elevationMode && terrain.pointCount < 2) {
    const float font = ImGui::GetFontSize();
    // "Click point %c"
    std::string hint = format(tr("Klik titik %c"), terrain.pointCount == 0 ? 'A' : 'B');
    drawLabel(drawList, ImVec2(origin.x + 8, origin.y + font + ImGui::GetFrameHeight() + 18), hint.c_str(),
              kHint);
  }

  // Along the bottom: the credit line, the terrain bar above the pointer
  // position, then the pointer position.
  const ImVec2 credit = drawCredit(drawList, tiles);
  drawTerrainBar(drawList, config, barLift(credit) + 5);
  if (pointer.hovered) drawPointerPosition(drawList, config, pointer.pos, credit);

  drawList->PopClipRect();

  drawMenu(config, pointer.pos, pointer.hovered);
}
