// The route network of one leg, built on the spot: a waypoint is snapped onto
// the nearest qualifying line, and the qualifying lines inside a box around
// the leg become a graph whose nodes are the line ends, the junctions
// (positions met more than once among the lines' points) and the two snapped
// waypoints. Qualifying lines are line features whose box touches the window;
// in vehicle mode only routable ones, with their one-way direction.
//
// Both steps run on the search's worker thread, read the layers without locks
// and test the cancel flag (which may be null) at least every 4096 features
// and throughout every long loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "geo/route.h"

namespace route {

// Snap::distanceM when no line was found.
constexpr double noSnap = 1e18;

// The place of one waypoint on the network.
struct Snap {
  uint64_t layer = 0;         // index in the search's layer list
  uint64_t feature = 0;       // feature index in that layer
  uint64_t part = 0;          // part of the feature's geometry
  uint64_t segment = 0;       // segment k joins the part's points k and k + 1
  double t = 0;               // along the segment, 0 at point k, 1 at point k + 1
  double distanceM = noSnap;  // metres from the waypoint to the snapped point
  geo::Vtx pos = 0;           // the snapped point
};

// One edge of a leg's graph.
struct Edge {
  uint32_t a = 0, b = 0;   // nodes of the first and last polyline point (a first in line order)
  uint32_t geomFirst = 0;  // its first point in Graph::geometry
  uint32_t geomCount = 0;  // its points, both ends included
  float lengthM = 0;       // metres along the polyline
  int8_t oneway = 0;       // +1 usable only from a to b, -1 only from b to a, 0 both ways
};

constexpr uint32_t noEdge = 0xFFFFFFFF;

// The graph of one leg.
struct Graph {
  std::vector<geo::Vtx> nodes;  // node positions; a position has at most one node
  std::vector<Edge> edges;
  std::vector<geo::Vtx> geometry;   // the edges' polylines one after the other
  uint32_t source = 0, target = 0;  // the leg's ends; equal when both snapped to one position

  // After a successful search of this graph: fills leg.searchEdges and
  // leg.searchGeometry with at most budget settled nodes' parent edges,
  // those behind which most was explored first (the route's own edges
  // before all others), sorted by ascending gFrom. settled lists the
  // settled nodes that have a parent edge, in settling order; parentEdges
  // and costs are per node.
  void collectSearchEdges(const std::vector<uint32_t>& settled, const std::vector<uint32_t>& parentEdges,
                          const std::vector<double>& costs, uint32_t budget, Result& leg) const;
};

enum class BuildStatus { Built, TooLarge, Cancelled };

// The nearest point within radiusM metres of waypoint on a qualifying line;
// on equal distances the first one met wins. Not found (or cancelled):
// distanceM is noSnap.
Snap snapWaypoint(const Layers& layers, geo::Vtx waypoint, double radiusM, bool vehicleMode,
                  const std::atomic<bool>* cancel);

// Builds into out the graph of the leg from start to end for the box of the
// two snapped points grown by marginM metres. TooLarge when the qualifying
// lines hold more than vertexLimit points.
BuildStatus buildGraph(const Layers& layers, const Snap& start, const Snap& end, double marginM,
                       bool vehicleMode, const std::atomic<bool>* cancel, uint64_t vertexLimit, Graph& out);

// [SECTION] Shared by snapping and the graph build

// The cancel test the layer readers use too.
using geo::cancelled;

// A window on the grid in signed units: near the grid's edges (longitude
// +-180, latitude +-85) it reaches beyond them instead of wrapping.
struct Window {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// Grid units of metres at grid row y (the scale at that latitude).
int64_t gridUnits(double metres, double y);
// Whether feature i of layer is a line that a search in this mode may use
// and whose box touches the window.
bool qualifies(const geo::Layer& layer, uint64_t i, const Window& window, bool vehicleMode);

// Points read between two cancel tests within long work, besides the test
// every 4096 features.
constexpr uint64_t pointsPerCancelTest = uint64_t(1) << 16;

// Every qualifying feature of the layers for the window, in layer and
// feature order, decoded into one reused shape. visit(layerIndex, feature,
// shape) returns false to stop. False when stopped early, by the cancel flag
// or by visit.
template <typename Visit>
bool forEachQualifying(const Layers& layers, const Window& window, bool vehicleMode,
                       const std::atomic<bool>* cancel, Visit visit) {
  geo::Shape shape;
  uint64_t pointsSinceTest = 0;
  for (uint64_t l = 0; l < layers.size(); l++) {
    if (!layers[l]) continue;
    const geo::Layer& layer = *layers[l];
    for (uint64_t i = 0; i < layer.features.size(); i++) {
      if (i % 4096 == 0 || pointsSinceTest >= pointsPerCancelTest) {
        if (cancelled(cancel)) return false;
        pointsSinceTest = 0;
      }
      if (!qualifies(layer, i, window, vehicleMode)) continue;
      layer.geometry(i, shape);
      pointsSinceTest += shape.points.size();
      if (!visit(l, i, shape)) return false;
    }
  }
  return true;
}

// Reorders points (sorted block by block) and appends to junctions, in
// ascending order and once each, every value that occurs at least twice.
// The work runs in steps between which the cancel flag is tested; false
// when it was set.
bool findJunctions(std::vector<geo::Vtx>& points, const std::atomic<bool>* cancel,
                   std::vector<geo::Vtx>& junctions);

}  // namespace route
