// The route search: waypoints snapped in order, every leg searched with A*
// on a graph of its own whose box grows until the route found provably
// cannot be beaten by one that leaves it, and the legs joined into one
// result.
//
// [SECTION] A* over one graph
// [SECTION] One leg
// [SECTION] The whole route
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "geo/route_network.h"

namespace route {

const char* const needTwoPoints = "perlu minimal dua titik";           // needs at least two points
const char* const noLineNearPoint = "tidak ada garis di dekat titik";  // no line near the point
const char* const noPathBetween = "tidak ada jalur yang menghubungkan kedua titik";  // no path joins them
const char* const areaTooLarge = "area terlalu besar untuk dirutekan";  // the area is too large to route

namespace {

// [SECTION] A* over one graph

constexpr double unreached = 1e18;
// The heuristic is the planar distance to the target, a little shortened so
// that it stays below the length of any real route.
constexpr double heuristicScale = 0.995;
constexpr uint32_t settledPerCancelTest = 4096;
constexpr uint32_t edgesPerCancelTest = uint32_t(1) << 16;

enum class Outcome { Found, NotFound, Cancelled };

struct Astar {
  // Edges usable from each node: adjacency[adjacencyStart[v] .. adjacencyStart[v + 1]).
  std::vector<uint32_t> adjacencyStart, adjacency;
  std::vector<double> g;              // metres from the source; unreached when not reached
  std::vector<uint32_t> parent;       // edge by which each node was reached, noEdge for none
  std::vector<uint8_t> settled;       // 1 once settled
  std::vector<uint32_t> settledList;  // settled nodes with a parent edge, in settling order

  bool buildAdjacency(const Graph& graph, const std::atomic<bool>* cancel) {
    const size_t n = graph.nodes.size();
    adjacencyStart.assign(n + 1, 0);
    for (const Edge& e : graph.edges) {
      if (e.oneway >= 0) adjacencyStart[e.a + 1]++;
      if (e.oneway <= 0) adjacencyStart[e.b + 1]++;
    }
    for (size_t v = 0; v < n; v++) adjacencyStart[v + 1] += adjacencyStart[v];
    adjacency.resize(adjacencyStart[n]);
    std::vector<uint32_t> fill(adjacencyStart.begin(), adjacencyStart.end() - 1);
    for (uint32_t i = 0; i < graph.edges.size(); i++) {
      if (i % edgesPerCancelTest == 0 && cancelled(cancel)) return false;
      const Edge& e = graph.edges[i];
      if (e.oneway >= 0) adjacency[fill[e.a]++] = i;
      if (e.oneway <= 0) adjacency[fill[e.b]++] = i;
    }
    return true;
  }

  Outcome run(const Graph& graph, const std::atomic<bool>* cancel) {
    if (!buildAdjacency(graph, cancel)) return Outcome::Cancelled;
    const size_t n = graph.nodes.size();
    g.assign(n, unreached);
    parent.assign(n, noEdge);
    settled.assign(n, 0);
    settledList.clear();
    const geo::Vtx goal = graph.nodes[graph.target];
    // Min-heap of (key, node) with lazy deletion; equal keys take the smaller node first.
    using Entry = std::pair<double, uint32_t>;
    std::vector<Entry> open;
    const auto later = std::greater<Entry>();
    g[graph.source] = 0;
    open.push_back({0, graph.source});
    uint32_t settledCount = 0;
    while (!open.empty()) {
      std::pop_heap(open.begin(), open.end(), later);
      const uint32_t v = open.back().second;
      open.pop_back();
      if (settled[v]) continue;
      settled[v] = 1;
      if (++settledCount % settledPerCancelTest == 0 && cancelled(cancel)) return Outcome::Cancelled;
      if (parent[v] != noEdge) settledList.push_back(v);
      if (v == graph.target) return Outcome::Found;
      for (uint32_t k = adjacencyStart[v]; k < adjacencyStart[v + 1]; k++) {
        const Edge& e = graph.edges[adjacency[k]];
        const uint32_t other = e.a == v ? e.b : e.a;
        if (settled[other]) continue;
        const double cost = g[v] + e.lengthM;
        if (cost >= g[other]) continue;
        g[other] = cost;
        parent[other] = adjacency[k];
        open.push_back({cost + heuristicScale * geo::distanceMeters(graph.nodes[other], goal), other});
        std::push_heap(open.begin(), open.end(), later);
      }
    }
    return Outcome::NotFound;
  }

  // The route from the source to the target along the parent edges.
  void tracePath(const Graph& graph, std::vector<geo::Vtx>& path) const {
    path.clear();
    if (graph.source == graph.target) {
      path.push_back(graph.nodes[graph.source]);
      return;
    }
    auto append = [&](geo::Vtx p) {
      if (path.empty() || path.back() != p) path.push_back(p);
    };
    for (uint32_t v = graph.target; v != graph.source;) {
      const Edge& e = graph.edges[parent[v]];
      const geo::Vtx* points = graph.geometry.data() + e.geomFirst;
      if (v == e.b) {
        for (uint32_t i = e.geomCount; i-- > 0;) append(points[i]);
      } else {
        for (uint32_t i = 0; i < e.geomCount; i++) append(points[i]);
      }
      v = e.a == v ? e.b : e.a;
    }
    std::reverse(path.begin(), path.end());
  }
};

// [SECTION] One leg

constexpr int maxAttempts = 4;
constexpr double smallestMargin = 3000;  // metres
constexpr double marginShare = 0.35;     // of the leg's direct distance
constexpr double marginSlack = 1.02;     // beyond the margin the route found proves necessary
constexpr double marginGrowth = 3;       // when nothing was found

struct LegOutcome {
  bool routed = false;
  bool cancelled = false;
  const char* message = "";  // failure key when neither
};

// Routes the leg from start to end into leg (exact, lengthM, path,
// searchEdges, searchGeometry).
LegOutcome routeLeg(const Layers& layers, const Snap& start, const Snap& end, bool vehicleMode,
                    const std::atomic<bool>* cancel, uint64_t vertexLimit, uint32_t budget, Result& leg) {
  const double direct = geo::distanceMeters(start.pos, end.pos);
  double margin = std::max(smallestMargin, marginShare * direct);
  bool found = false;
  Graph graph;
  Astar astar;
  for (int attempt = 0; attempt < maxAttempts; attempt++) {
    if (cancelled(cancel)) return {false, true};
    const BuildStatus built = buildGraph(layers, start, end, margin, vehicleMode, cancel, vertexLimit, graph);
    if (built == BuildStatus::Cancelled) return {false, true};
    if (built == BuildStatus::TooLarge) {
      if (!found) return {false, false, areaTooLarge};
      leg.exact = false;
      return {true};
    }
    const Outcome outcome = astar.run(graph, cancel);
    if (outcome == Outcome::Cancelled) return {false, true};
    if (outcome == Outcome::NotFound) {
      // A larger box holds every route of a smaller one, so after a route
      // this cannot happen; keep what was found.
      if (found) {
        leg.exact = false;
        return {true};
      }
      margin *= marginGrowth;
      continue;
    }
    found = true;
    leg.lengthM = astar.g[graph.target];
    astar.tracePath(graph, leg.path);
    leg.searchEdges.clear();
    leg.searchGeometry.clear();
    graph.collectSearchEdges(astar.settledList, astar.parent, astar.g, budget, leg);
    // A route that leaves the box by more than the margin is at least this long.
    const double detour = std::sqrt(std::max(0.0, leg.lengthM * leg.lengthM - direct * direct)) / 2;
    if (margin >= detour) {
      leg.exact = true;
      return {true};
    }
    margin = marginSlack * detour;
  }
  if (!found) return {false, false, noPathBetween};
  leg.exact = false;
  return {true};
}

// [SECTION] The whole route

Result failure(const char* message, int32_t leg) {
  Result r;
  r.message = message;
  r.failedLeg = leg;
  return r;
}

// Appends a leg to the route: its sampled edges shifted by the route so far,
// its path without repeating the shared waypoint.
void appendLeg(const Result& leg, Result& route) {
  const float before = static_cast<float>(route.lengthM);
  const uint32_t base = static_cast<uint32_t>(route.searchGeometry.size());
  for (SearchEdge e : leg.searchEdges) {
    e.gFrom += before;
    e.gTo += before;
    e.first += base;
    route.searchEdges.push_back(e);
  }
  route.searchGeometry.insert(route.searchGeometry.end(), leg.searchGeometry.begin(),
                              leg.searchGeometry.end());
  for (geo::Vtx p : leg.path) {
    if (route.path.empty() || route.path.back() != p) route.path.push_back(p);
  }
  route.lengthM += leg.lengthM;
  route.exact = route.exact && leg.exact;
}

}  // namespace

Result search(const Layers& layers, const std::vector<geo::Vtx>& waypoints, double snapRadiusM,
              bool vehicleMode, const std::atomic<bool>* cancel, uint64_t vertexLimit) {
  if (waypoints.size() < 2) return failure(needTwoPoints, -1);
  std::vector<Snap> snaps;
  for (size_t i = 0; i < waypoints.size(); i++) {
    Snap snap = snapWaypoint(layers, waypoints[i], snapRadiusM, vehicleMode, cancel);
    if (cancelled(cancel)) return Result();
    if (snap.distanceM >= noSnap) return failure(noLineNearPoint, i == 0 ? 0 : static_cast<int32_t>(i - 1));
    snaps.push_back(snap);
  }
  const uint32_t budget = std::max<uint32_t>(2000, static_cast<uint32_t>(15000 / (waypoints.size() - 1)));
  Result route;
  for (size_t k = 0; k + 1 < snaps.size(); k++) {
    Result leg;
    LegOutcome outcome =
        routeLeg(layers, snaps[k], snaps[k + 1], vehicleMode, cancel, vertexLimit, budget, leg);
    if (outcome.cancelled) return Result();
    if (!outcome.routed) return failure(outcome.message, static_cast<int32_t>(k));
    appendLeg(leg, route);
  }
  for (const Snap& s : snaps) route.snapped.push_back(s.pos);
  std::stable_sort(route.searchEdges.begin(), route.searchEdges.end(),
                   [](const SearchEdge& a, const SearchEdge& b) { return a.gFrom < b.gFrom; });
  route.ok = !cancelled(cancel);
  return route;
}

}  // namespace route
