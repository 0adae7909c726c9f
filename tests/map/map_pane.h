// The map pane of the interface tests: MapView::draw in a window that the
// canvas fills from the top-left corner of the display, as the interface's
// "##map" pane (no padding). At zoom 10 about (0, 0) on 800 x 600 pixels the
// view centre is (400, 300); latAt and lonAt give the position drawn at a
// canvas pixel there, by the inverse Web-Mercator projection worked out
// apart from the map's own.
//
// The bottom pane with the elevation panel goes under it where a test needs it.
#pragma once

#include <imgui.h>

#include <cmath>

#include "engine/core.h"
#include "map/map_view.h"
#include "map/tiles.h"

inline constexpr double kPaneWorld = 262144;  // pixels of the world at zoom 10

inline double lonAt(double x) { return (x - 400) / kPaneWorld * 360; }
inline double latAt(double y) {
  constexpr double pi = 3.14159265358979323846;
  return std::atan(std::sinh(-2 * pi * (y - 300) / kPaneWorld)) * 180 / pi;
}

// The view of the test pane: zoom 10 about (0, 0).
inline void paneView(Config& config) {
  config.mapLat = config.mapLon = 0;
  config.mapZoom = 10;
}

inline void drawMapPane(MapView& map, Core& core, Tiles& tiles, ImVec2 size = ImVec2(800, 600)) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("##map", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
  ImGui::PopStyleVar();
  map.draw(core, tiles);
  ImGui::End();
}

// Every tile the map asked for has arrived (and it asked for one).
inline bool tilesArrived(const Tiles& tiles) {
  for (const auto& [key, entry] : tiles.cache)
    if (!entry.texture) return false;
  return !tiles.cache.empty();
}

// The bottom pane with the elevation panel, at pos.
inline void drawElevationPane(TerrainView& terrain, const Config& config, ImVec2 pos, ImVec2 size) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("##bottom", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
  terrain.drawLosPanel(config);
  ImGui::End();
}
