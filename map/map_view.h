// MapView: the map canvas inside the interface, drawn once per frame by
// draw on the interface thread with Core::mutex held. The view itself
// (centre and zoom) lives in the live Config (mapLat, mapLon, mapZoom), so
// that the map, the interface and the saved settings share one view; every
// function takes the Config it works on.
//
// Files: map_view.cpp (projection, fit, view state, pointer input),
// map_tiles.cpp (the base map), map_frame.cpp (one frame of the pane).
#pragma once

#include <imgui.h>

#include "common/config.h"
#include "geo/geo.h"

struct Core;
struct Tiles;

struct MapView {
  // What the pointer did over the canvas this frame, as the canvas item and
  // ImGui report it; draw fills it in, tests build it by hand.
  struct Pointer {
    ImVec2 pos{0, 0};        // pointer position
    ImVec2 delta{0, 0};      // movement since the last frame
    float wheel = 0;         // wheel turn this frame: above 0 forwards
    bool hovered = false;    // the canvas item is hovered
    bool active = false;     // the canvas item is active (held)
    bool activated = false;  // it became active this frame with the left button down
    bool released = false;   // the left button went up this frame
    float dragDistance = 0;  // how far the left button has been dragged from where it went down
  };

  // One frame of the map pane: canvas, input, base map (Core::config and
  // the tile service).
  void draw(Core& core, Tiles& tiles);

  // [SECTION] Projection
  // Canvas pixels of a position, through the view of config.
  ImVec2 toScreen(const Config& config, double lat, double lon) const;
  // The position under a canvas pixel; the longitude is not wrapped and the
  // latitude not clamped.
  geo::LatLon toLatLon(const Config& config, ImVec2 point) const;
  // The view centre C, where the map centre is drawn.
  ImVec2 center() const;
  // Centres the map; zoom > 0 also sets the zoom (pass -1 to keep it).
  void centerOn(Config& config, double lat, double lon, double zoom) const;
  // Fits a box into the canvas (zoom 2..18) and leaves follow mode.
  void fitBounds(Config& config, double minLat, double minLon, double maxLat, double maxLon) const;
  // The box the canvas shows, longitudes limited to -180..180.
  void visibleBounds(const Config& config, double& minLat, double& minLon, double& maxLat,
                     double& maxLon) const;
  // Turns every vertex added since firstVertex by angle about C.
  void rotateVertices(ImDrawList* drawList, int firstVertex) const;

  // [SECTION] View state and input
  // The start of a frame: the canvas rectangle (at least 50 x 50), follow
  // mode, rotation and look-ahead eased over frameSeconds.
  void beginFrame(Config& config, ImVec2 canvasOrigin, ImVec2 available, float frameSeconds, float fontSize);
  // Press and release tracking; true for a click (released over the canvas
  // less than 5 pixels, Manhattan distance, from where it was pressed).
  bool trackClick(const Pointer& pointer);
  // Follow-break, panning and wheel zoom about the pointer.
  void panAndZoom(Config& config, const Pointer& pointer);

  // [SECTION] Base map
  // The tiles covering the canvas, with parent tiles for missing ones and
  // faint outlines for holes; a 64-pixel grid without a tile source.
  void drawTiles(ImDrawList* drawList, const Config& config, Tiles& tiles) const;

  // Per-frame state, interface thread only.
  ImVec2 origin{0, 0};     // screen position of the canvas's top-left corner
  ImVec2 size{800, 600};   // canvas size in pixels
  float angle = 0;         // map rotation about C, radians; 0 = north up
  bool following = false;  // this frame's copy of Config::navFollow
  float lookAhead = 0;     // fraction of the height by which C sits below the middle (0..0.22)
  ImVec2 pressPos{0, 0};   // pointer at the last left press on the canvas
  bool pressed = false;    // a left press on the canvas is being tracked
};
