// RouteView: the routing mode of the map. While it is on, clicks on the map
// set up to 26 waypoints (A to Z); ENGAGE starts route::search along the
// line features of the loaded layers on a worker thread while the map keeps
// drawing, and the finished route is shown with an animation: the explored
// network spreads out from the start like a wavefront, then the route is
// drawn from start to end, then arrows run along it.
//
// Interface thread only (MapView::draw, with Core::mutex held). Nothing here
// waits for the worker while the map is drawn: a search that is cancelled
// (new points, another mode, a new search) has its flag set and is put
// aside, and its future is dropped once the worker has seen the flag. Only
// the destructor waits for the workers still stopping.
//
// Files: route_view.cpp (waypoints, the search task, the status line),
// route_animation.cpp (the drawing: polylines up to a distance, pins, the
// search animation).
#pragma once

#include <imgui.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "geo/geo.h"
#include "geo/layer.h"
#include "geo/route.h"

// Canvas pixels of a grid point, through the map's view and rotation.
using VtxProjector = std::function<ImVec2(geo::Vtx)>;

struct RouteView {
  // The search the worker runs; route::search, replaced only by tests.
  using SearchFunction = route::Result (*)(const route::Layers&, const std::vector<geo::Vtx>&, double, bool,
                                           const std::atomic<bool>*, uint64_t);

  static constexpr size_t maxPoints = 26;  // waypoints A to Z
  // The animation of a finished search, seconds after its start: the
  // explored network spreads like a wavefront, then the route grows from
  // start to end, then arrows run along it.
  static constexpr double wavefrontSeconds = 3;
  static constexpr double routeGrowSeconds = 1.2;
  static constexpr double arrowsStart = wavefrontSeconds + routeGrowSeconds;

  RouteView() = default;
  ~RouteView();  // cancels a running search and waits for every worker to end
  RouteView(const RouteView&) = delete;
  RouteView& operator=(const RouteView&) = delete;

  // [SECTION] Waypoints and mode
  // In routing mode, while fewer than 26 points exist: clears the result and
  // appends the point.
  void addPoint(geo::Vtx point);
  // Clears the result and removes the last point, when there is one.
  void removeLastPoint();
  // Clears the result when the mode changes, and sets it.
  void setVehicleMode(bool vehicle);
  // Clears the result and every point; the mode stays on.
  void reset();
  // Clears the result and every point and leaves routing mode.
  void close();

  // [SECTION] The search
  // Cancels a running search (without waiting for it) and restores the
  // result, the failing leg and the error text to their initial state.
  void clearResult();
  // Sets the running search's cancel flag and puts it aside; its worker
  // ends on its own soon after.
  void cancel();
  // In routing mode with at least two points: a new search over the layers
  // with waypoints snapping within snapRadiusM metres; animate says whether
  // the finished route is animated. Without layers only the error text
  // "Muat layer garis (SHP/GeoJSON) dulu" is set.
  void engage(const route::Layers& layers, double snapRadiusM, bool animate);
  // Takes a finished search's result (never waits); draw calls it.
  void poll();
  // A search is running.
  bool searching() const { return pending.valid(); }

  // [SECTION] Drawing and status
  // Polls, then draws the pins, the searching pulse or the route with its
  // animation over the canvas rectangle; nothing outside routing mode. Every
  // frame, whatever the mode.
  void draw(ImDrawList* drawList, const VtxProjector& project, ImVec2 canvasMin, ImVec2 canvasMax);
  // The one-line status under the routing toolbar; "" outside routing mode.
  std::string statusText() const;

  // [SECTION] For the callers of engage
  // The waypoint snap radius for the view: 40 pixels at the map's zoom and
  // latitude, in metres, within 60..2000.
  static double snapRadius(double mapLat, double mapZoom);
  // The visible layers that hold at least one line feature (the toolbar's
  // ENGAGE), or every visible layer (the context menu's). Which layers hold
  // lines is remembered per layer, since layers do not change once loaded.
  route::Layers lineLayers(const std::vector<std::shared_ptr<geo::Layer>>& layers);
  static route::Layers visibleLayers(const std::vector<std::shared_ptr<geo::Layer>>& layers);

  // Mode and waypoints
  bool active = false;           // routing mode on
  bool vehicleMode = true;       // one-way rules, no footpaths; off: every line both ways
  bool animate = true;           // the finished route is animated; set by every search
  std::vector<geo::Vtx> points;  // waypoints in click order, at most 26
  int32_t failingLeg = -1;       // leg (0 = A to B) where the last search failed, -1 none
  const char* errorText = "";    // untranslated key of the last failure, "" none
  route::Result result;          // the last finished search
  double animationStart = 0;     // interface time (s) at which the result's animation starts

  // The search task
  std::shared_ptr<std::atomic<bool>> cancelFlag;     // shared with the running search; new for every search
  std::future<route::Result> pending;                // valid while a search runs or its result waits
  std::vector<std::future<route::Result>> stopping;  // cancelled searches whose workers have not ended yet
  SearchFunction search = route::search;

  std::vector<ImVec2> screenLine;  // scratch: the canvas polyline of one explored edge or of the route

  // Which layers hold line features, by layer
  std::vector<std::pair<std::shared_ptr<const geo::Layer>, bool>> holdsLines;
};

// The canvas polyline of points[0..count) up to distanceM metres along it:
// the first point, the end of every segment, or where the distance ends
// inside one; a segment ending less than 2 pixels from the last point kept
// is merged into the next (unless it is the last). Returns where it stops.
ImVec2 walkRouteLine(const VtxProjector& project, const geo::Vtx* points, size_t count, double distanceM,
                     std::vector<ImVec2>& line);
// Draws each step of a canvas polyline whose box overlaps the clip rectangle.
void strokeRouteLine(ImDrawList* drawList, const std::vector<ImVec2>& line, ImVec2 clipMin, ImVec2 clipMax,
                     ImU32 colour, float thickness);

// A lettered pin on every point: A green, the last red, the others orange.
void drawWaypointPins(ImDrawList* drawList, const VtxProjector& project, const std::vector<geo::Vtx>& points);
