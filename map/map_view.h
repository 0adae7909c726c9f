// MapView: the map canvas inside the interface, drawn once per frame by
// draw on the interface thread with Core::mutex held. The view itself
// (centre and zoom) lives in the live Config (mapLat, mapLon, mapZoom), so
// that the map, the interface and the saved settings share one view; every
// function takes the Config it works on.
//
// Files: map_view.cpp (projection, fit, view state, pointer input),
// map_tiles.cpp (the base map), map_layers.cpp (the vector layers),
// map_frame.cpp (one frame of the pane), station_symbols.cpp (the symbol
// sheets), stations_overlay.cpp (stations, tracks, hover and selection),
// animations.cpp (packet-path animations), map_terrain.cpp (the terrain
// picture, its bar and the 3D pane), map_toolbar.cpp (the mode buttons).
// The routing mode is RouteView (route_view.h).
#pragma once

#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "common/config.h"
#include "engine/core.h"
#include "geo/geo.h"
#include "geo/layer.h"
#include "geo/raster.h"
#include "map/route_view.h"
#include "map/terrain_view.h"

struct Tiles;

// One running packet-path animation: an envelope flying from the sender to
// the own station, straight or hopping over the digipeaters that relayed it.
struct PacketAnimation {
  int type = 0;                     // the event's kind (Core::PacketEvent::kind)
  std::vector<geo::LatLon> points;  // sender, the digipeaters found, the own station; own alone for kind 3
  std::string label;                // the sender, or "TX" for the own transmission
  double start = 0;                 // interface clock (ImGui's time), s, when it was queued
  double duration = 0;              // s
  int hops = 0;                     // the event's hop count, shown in the caption
};

// The projection of one frame's view, for many points: Web-Mercator world
// coordinates (0..1, y southwards) to canvas pixels.
struct WorldProjection {
  double centreX = 0, centreY = 0;  // world coordinates of the map centre
  double scale = 1;                 // pixels per world unit
  ImVec2 c{0, 0};                   // the view centre C on the canvas
  double sin = 0, cos = 1;          // of the map rotation
  bool rotated = false;
  ImVec2 operator()(double x, double y) const;
};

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

  MapView() = default;
  // Releases the symbol and layer textures (while the GL context still
  // exists); the rasteriser stops with its member.
  ~MapView();
  MapView(const MapView&) = delete;
  MapView& operator=(const MapView&) = delete;

  // One frame of the map pane: canvas, input, base map (Core::config and
  // the tile service), vector layers, stations and animations.
  void draw(Core& core, Tiles& tiles);

  // [SECTION] Projection
  // Canvas pixels of a position, through the view of config.
  ImVec2 toScreen(const Config& config, double lat, double lon) const;
  // The same for world coordinates, set up once for many points.
  WorldProjection worldProjection(const Config& config) const;
  // The position under a canvas pixel; the longitude is not wrapped and the
  // latitude not clamped.
  geo::LatLon toLatLon(const Config& config, ImVec2 point) const;
  // The projection of grid points for this frame's view (the routing mode's).
  VtxProjector vtxProjector(const Config& config) const;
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
  // The size in pixels of a picture drawn over the base map (the layers',
  // the terrain's), centred on the map centre: a quarter larger than the
  // canvas with its look-ahead each way, so that a small pan stays covered;
  // on a rotated map 2.2 times the circle about C through the canvas's
  // farther corners, so that every angle is.
  void overlaySize(int& w, int& h) const;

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

  // [SECTION] Station symbols
  // The three symbol sheets from the executable's resources 102 to 104; a
  // sheet that is missing or does not decode stays null. GL must exist.
  void loadSymbols();
  // One APRS symbol as a size x size square centred on centre: table '/'
  // the primary sheet, any other the alternate one, with the table
  // character drawn over it from the overlay sheet when it is neither '/'
  // nor '\'; a code outside 33..126 draws the primary sheet's fallback.
  void drawSymbol(ImDrawList* drawList, ImVec2 centre, float size, char table, char code) const;

  // [SECTION] Stations
  // Every station with a position: its symbol (dimmed after an hour),
  // label, track and selection box, and the own station with its bobbing
  // marker. Interactive: the hovered station gets a tooltip, a click
  // selects it and a double click on a station (not an object) asks for a
  // chat with it. Core::mutex held.
  void drawStations(ImDrawList* drawList, Core& core, bool interactive);
  // Its two halves: the copy of what the frame needs from the station
  // table (Core::mutex held), and the drawing, hover and clicks from that
  // copy alone.
  void collectStations(const Core& core, bool interactive);
  void buildStations(ImDrawList* drawList, bool interactive);
  // With deferStations set, draw leaves the station drawing (and its
  // hover and clicks) in its place in the draw list for finishStations,
  // which the frame loop calls after it has let go of Core::mutex and
  // before the frame is rendered: the engine waits only for the copy.
  void finishStations();

  // [SECTION] Packet-path animations
  // Queues the animation of one heard or sent packet, or nothing (the
  // setting off, the sender without a position, too many running).
  void addAnimation(const Core& core, const Core::PacketEvent& event);
  // Draws the running animations and removes the finished ones.
  void drawAnimations(ImDrawList* drawList, const Config& config);

  // [SECTION] Bottom of the pane and the context menu
  // The tile source's credit line at the bottom right; the width and the
  // height (plus 2) it takes, (0, 2) without one.
  ImVec2 drawCredit(ImDrawList* drawList, const Tiles& tiles) const;
  // How far above the bottom edge the map bar sits: above the pointer
  // position, and above the credit line too where the canvas is narrow.
  float barLift(ImVec2 credit) const;
  // The position under the pointer and the zoom, at the bottom left.
  void drawPointerPosition(ImDrawList* drawList, const Config& config, ImVec2 pointer, ImVec2 credit) const;
  // [SECTION] Toolbar
  // The mode buttons over the canvas's top-left corner: routing (while line
  // layers are loaded or the mode is on) and elevation; in routing mode
  // also ENGAGE over the line layers, the point and mode buttons and the
  // status line.
  void drawToolbar(ImDrawList* drawList, Config& config);
  void drawRouteButtons(ImDrawList* drawList, const Config& config, const route::Layers& lineLayers);

  // The right-click menu "mapmenu", opened by a right click on the canvas.
  void drawMenu(Config& config, ImVec2 pointer, bool hovered);

  // Stations and their selection, read and written by the interface too
  std::string selected;    // key of the selected station; empty: none
  std::string chatTarget;  // one-frame: a station double-clicked for a chat; the interface clears it

  // Set by the frame loop that calls finishStations
  bool deferStations = false;

  // One-frame flags for the interface
  bool pickDted = false;   // the DTED file picker is wanted; the interface clears it
  bool exportGpx = false;  // route's result is to be saved as GPX; the frame loop clears it

  // Symbols and animations
  ImTextureID symbols[3] = {nullptr, nullptr,
                            nullptr};       // primary, alternate, overlay sheet (SymbolSheet order)
  std::vector<PacketAnimation> animations;  // running, drawn in order

  // [SECTION] Layer overlay
  // The visible layers as one picture from the rasteriser, a little larger
  // than the canvas, drawn as one textured quad that stays in place while
  // a newer picture is drawn; the names of point features on top from zoom
  // 11. Submits a job when the layers, their colours or the view changed
  // enough, and takes the finished (or partial) picture.
  void drawLayers(ImDrawList* drawList, const Config& config);

  // Vector layers in drawing order; the interface appends, removes,
  // recolours and hides them.
  std::vector<std::shared_ptr<geo::Layer>> layers;

  // The layer overlay, interface thread only.
  struct SubmittedLayers {
    raster::View view;  // of the last job; scale 1 at the start
    // The job's layers, held so that a layer deleted since cannot leave its
    // address to a new one that would then pass for it.
    std::vector<std::shared_ptr<const geo::Layer>> layers;
    std::vector<uint32_t> colors;  // 0xAABBGGRR, one per layer
  };
  raster::Renderer renderer;
  raster::Image layerImage;            // the last picture taken
  ImTextureID layerTexture = nullptr;  // holds layerImage; null without GL
  int layerTextureWidth = 0, layerTextureHeight = 0;
  SubmittedLayers submitted;  // what the rasteriser was last given

  // [SECTION] Terrain
  // The terrain picture under the layers when the hillshade or contours are
  // on; a zoom-in hint below zoom 6.
  void drawTerrain(ImDrawList* drawList, const Config& config);
  // The bar at the bottom left: follow mode, hillshade and the contour
  // interval; its bottom row ends bottomMargin pixels above the canvas's.
  void drawTerrainBar(ImDrawList* drawList, Config& config, float bottomMargin);
  // A middle-button drag in elevation mode turns the terrain in 3D.
  void handleOrbitDrag(const Config& config, bool hovered);
  // The whole pane while the 3D view is on: pan, zoom, the view, its
  // buttons and help.
  void draw3d(ImDrawList* drawList, const Config& config, Tiles& tiles, bool hovered);

  // The routing mode, read and written by the interface too
  RouteView route;

  // Per-frame state, interface thread only.
  ImVec2 origin{0, 0};              // screen position of the canvas's top-left corner
  ImVec2 size{800, 600};            // canvas size in pixels
  float angle = 0;                  // map rotation about C, radians; 0 = north up
  bool following = false;           // this frame's copy of Config::navFollow
  float lookAhead = 0;              // fraction of the height by which C sits below the middle (0..0.22)
  ImVec2 pressPos{0, 0};            // pointer at the last left press on the canvas
  bool pressed = false;             // a left press on the canvas is being tracked
  bool orbiting = false;            // a middle-button orbit drag is under way
  double menuLat = 0, menuLon = 0;  // degrees: the position under the pointer when the menu opened

  // What the station drawing copies from the station table each frame,
  // and the world coordinates of every station and track, kept in key order
  // from frame to frame while a position or track stays the same, so that a
  // frame computes no projection it computed before. Interface thread only.
  struct StationSprite {
    std::string key;
    ImVec2 pos{0, 0};  // canvas pixels
    char table = '/', code = '/';
    bool stale = false;   // not heard for more than an hour
    bool chosen = false;  // the selected station
    bool labelled = false;
  };
  struct StationWorld {
    std::string key;
    double lat = 0, lon = 0;  // the position x and y were made from
    double x = 0, y = 0;      // world coordinates
    // The track: world x, y of every point, its box, and the points a line
    // at keptScale shows (the others lie within a pixel and a half of the
    // last one kept). A track changes only with a packet: while the
    // station's packet count stays, it is not read again; after a packet,
    // trackCount, first and last tell whether it changed.
    std::vector<double> track, kept;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    double keptScale = 0;
    size_t trackCount = 0;
    uint32_t packets = 0;  // Core::Station::packets when the track was last read
    Core::TrackPoint first, last;
  };
  struct StationFrame {
    WorldProjection projection;
    float symbolSize = 26;  // S, twice the font size
    std::vector<StationSprite>
        sprites;  // the visible stations in key order; the first count are this frame's
    size_t count = 0;
    std::vector<size_t> tracks;     // indexes into stationWorlds of the tracks to draw
    std::string hovered;            // key of the station under the pointer; empty: none
    std::string tooltip;            // its tooltip lines
    bool hoveredIsStation = false;  // kind 0 (not an object or item): it can be chatted with
    ImVec2 ownPos{0, 0};
    char ownTable = '/', ownCode = '[';
    std::string ownId;
  };
  StationFrame stationFrame;
  std::vector<StationWorld> stationWorlds, spareWorlds;  // by key; the spare is the last frame's, reused
  std::vector<ImVec2> trackPoints;                       // scratch: one track's canvas points
  // Where a deferred station drawing goes: channel 0 of the map's draw list
  // holds what came before it, channel 1 what came after.
  ImDrawListSplitter stationSplitter;
  ImDrawList* deferredList = nullptr;  // null: nothing deferred this frame
  bool deferredInteractive = false;

  // DTED picture, line of sight and 3D view.
  TerrainView terrain;
};
