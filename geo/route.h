// Route search along the line features of vector layers: every waypoint is
// snapped onto the nearest line, each leg gets a graph of its own for a box
// around it (route_network.h) and is searched with A*; the box grows while
// the route found could leave it and be shorter. The result carries the route,
// the snapped waypoints and a sample of the explored network for the search
// animation, and can be written as GPX 1.1.
//
// route::search runs on a worker thread and owns all its working data; the
// layers are only read, and the cancel flag is the one shared state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo/geo.h"
#include "geo/layer.h"

namespace route {

using Layers = std::vector<std::shared_ptr<const geo::Layer>>;

// One explored edge for the animation, in the direction the search walked it.
struct SearchEdge {
  float gFrom = 0;     // route cost in metres from the first waypoint at the edge's start
  float gTo = 0;       // ... and at its end
  uint32_t first = 0;  // index of its first point in Result::searchGeometry
  uint32_t count = 0;  // number of its points
};

// The outcome of one search (or, inside the search, of one leg).
struct Result {
  bool ok = false;  // every leg routed and not cancelled
  // Untranslated key of the failure, "" on success; shown through tr.
  const char* message = "";
  bool exact = true;                     // every leg's route is known to be the shortest; true on failure
  double lengthM = 0;                    // metres along the route
  std::vector<geo::Vtx> path;            // the route, first waypoint to last, no repeated points
  std::vector<geo::Vtx> snapped;         // the waypoints on the network, in order
  int32_t failedLeg = -1;                // leg k joins waypoints k and k + 1; -1 for none
  std::vector<SearchEdge> searchEdges;   // sampled explored edges, by ascending gFrom
  std::vector<geo::Vtx> searchGeometry;  // their polylines one after the other
};

// Failure keys of the search (Indonesian, translated when shown).
extern const char* const needTwoPoints;    // "perlu minimal dua titik"
extern const char* const noLineNearPoint;  // "tidak ada garis di dekat titik"
extern const char* const noPathBetween;    // "tidak ada jalur yang menghubungkan kedua titik"
extern const char* const areaTooLarge;     // "area terlalu besar untuk dirutekan"

// Line points one graph build may gather when the routing mode searches:
// bounds the memory of a search (a few hundred megabytes).
constexpr uint64_t vertexLimit = 30000000;

// The route through the waypoints along the layers' line features: vehicle
// mode uses routable features and obeys one-way rules, free mode uses every
// line both ways. A waypoint snaps to a line within snapRadiusM metres. One
// graph build may gather at most vertexLimit line points. cancel may be null;
// once it is set the search returns soon with ok false and nothing else
// meaningful.
Result search(const Layers& layers, const std::vector<geo::Vtx>& waypoints, double snapRadiusM,
              bool vehicleMode, const std::atomic<bool>* cancel, uint64_t vertexLimit);

// The GPX 1.1 document of a result: one waypoint per snapped waypoint
// (lettered A to Z, then A again) and one track of the route. UTF-8, lines
// ended by a line feed; numbers always with a decimal point.
std::string toGpx(const Result& result);

}  // namespace route
