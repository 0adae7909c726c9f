#include "geo/route_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/geo/route_layers.h"

namespace {

using route_test::at;
using route_test::centre;
using route_test::makeLayer;
constexpr double unit = geo::metresPerUnit;  // metres per grid unit at the equator

route::Snap snap(const route::Layers& layers, geo::Vtx waypoint, double radius = 50, bool vehicle = false) {
  return route::snapWaypoint(layers, waypoint, radius, vehicle, nullptr);
}

// [SECTION] Snapping

TEST(Snap, RadiusIsInclusive) {
  // A line 500 units north of the equator and a waypoint 500 units south:
  // the middle latitude is the equator, so the distance is 1000 units exactly.
  route::Layers layers = {makeLayer({{{{at(-10000, -500), at(10000, -500)}}}})};
  const double radius = 1000 * unit;
  route::Snap s = snap(layers, at(0, 500), radius);
  EXPECT_EQ(s.distanceM, radius);
  EXPECT_EQ(s.pos, at(0, -500));
  EXPECT_EQ(s.t, 0.5);
  EXPECT_EQ(s.segment, 0u);
  EXPECT_EQ(snap(layers, at(0, 500), std::nextafter(radius, 0)).distanceM, route::noSnap);
}

TEST(Snap, VertexBetweenTwoSegmentsGoesToTheEarlier) {
  route::Layers layers = {makeLayer({{{{at(-1000, 0), at(0, 0), at(0, 1000)}}}})};
  route::Snap s = snap(layers, at(300, -300));
  EXPECT_EQ(s.segment, 0u);
  EXPECT_EQ(s.t, 1);
  EXPECT_EQ(s.pos, at(0, 0));
  EXPECT_NEAR(s.distanceM, std::sqrt(2 * 300.0 * 300.0) * unit, 1e-9);
}

TEST(Snap, RoundsToTheNearestGridPoint) {
  // The foot of the perpendicular from (1, 2) on the line from (0, 0) to
  // (3, 1) is at t = 0.5: (1.5, 0.5), rounded half away from zero to (2, 1).
  route::Layers layers = {makeLayer({{{{at(0, 0), at(3, 1)}}}})};
  route::Snap s = snap(layers, at(1, 2));
  EXPECT_EQ(s.t, 0.5);
  EXPECT_EQ(s.pos, at(2, 1));
}

TEST(Snap, WhichFeaturesCount) {
  using geo::FeatureKind;
  const geo::Vtx waypoint = at(0, 0);
  std::vector<route_test::TestLine> lines = {
      {{{at(-5, -5)}}, 0, FeatureKind::Point},  // 0: a point on it
      {{{at(-100, -100), at(100, -100), at(100, 100), at(-100, -100)}}, 0, FeatureKind::Polygon},  // 1
      {{{at(-1000, 200), at(1000, 200)}}, geo::notRoutableFlag},  // 2: a footway
      {{{at(-1000, 400), at(1000, 400)}}},                        // 3: a road
      {{{at(-1000, -400), at(1000, -400)}}},                      // 4: as near, later
  };
  route::Layers layers = {makeLayer(lines)};
  EXPECT_EQ(snap(layers, waypoint, 50, false).feature, 2u);
  EXPECT_EQ(snap(layers, waypoint, 50, true).feature, 3u);
  // On equal distances the earlier layer wins.
  route::Layers two = {makeLayer({lines[4]}), makeLayer({lines[3]})};
  EXPECT_EQ(snap(two, waypoint, 50, true).layer, 0u);
}

TEST(Snap, NearTheEdgesOfTheGrid) {
  // The window reaches beyond x = 2^32 - 1 and y = 0 without wrapping round.
  const geo::Vtx eastEdge = geo::makeVtx(4294967295u, centre);
  route::Layers east = {makeLayer({{{{geo::makeVtx(4294967295u, centre - 5000), eastEdge}}}})};
  route::Snap s = snap(east, geo::makeVtx(4294967295u - 100, centre + 100));
  EXPECT_EQ(s.pos, eastEdge);

  const geo::Vtx northWest = geo::makeVtx(0, 0);
  route::Layers north = {makeLayer({{{{northWest, geo::makeVtx(3000, 0)}}}})};
  s = snap(north, geo::makeVtx(20, 30));
  EXPECT_EQ(s.pos, geo::makeVtx(20, 0));
  EXPECT_LT(s.distanceM, 1);
}

TEST(Snap, CancelledFindsNothing) {
  route::Layers layers = {makeLayer({{{{at(-1000, 0), at(1000, 0)}}}})};
  std::atomic<bool> cancel{true};
  EXPECT_EQ(route::snapWaypoint(layers, at(0, 0), 50, false, &cancel).distanceM, route::noSnap);
}

// [SECTION] The graph of a leg

struct Built {
  route::BuildStatus status;
  route::Graph graph;
};

Built build(const route::Layers& layers, geo::Vtx from, geo::Vtx to, bool vehicle = false,
            uint64_t limit = route::vertexLimit, const std::atomic<bool>* cancel = nullptr) {
  Built b;
  route::Snap s = snap(layers, from, 50, vehicle), e = snap(layers, to, 50, vehicle);
  EXPECT_LT(s.distanceM, route::noSnap);
  EXPECT_LT(e.distanceM, route::noSnap);
  b.status = route::buildGraph(layers, s, e, 3000, vehicle, cancel, limit, b.graph);
  return b;
}

// The edges as (first node position, last node position) pairs.
std::vector<std::pair<geo::Vtx, geo::Vtx>> ends(const route::Graph& g) {
  std::vector<std::pair<geo::Vtx, geo::Vtx>> out;
  for (const route::Edge& e : g.edges) out.push_back({g.nodes[e.a], g.nodes[e.b]});
  return out;
}

using Ends = std::vector<std::pair<geo::Vtx, geo::Vtx>>;

TEST(Graph, SharedVerticesJoinCrossingLinesDoNot) {
  const geo::Vtx west = at(-1000, 0), eastEnd = at(1000, 0), north = at(0, -1000), south = at(0, 1000);
  const geo::Vtx from = at(-500, 0), to = at(0, 500);
  // Crossing at (0, 0) without a vertex there.
  Built crossing = build({makeLayer({{{{west, eastEnd}}}, {{{north, south}}}})}, from, to);
  ASSERT_EQ(crossing.status, route::BuildStatus::Built);
  EXPECT_EQ(ends(crossing.graph), (Ends{{west, from}, {from, eastEnd}, {north, to}, {to, south}}));
  // Both lines have a vertex at (0, 0): it becomes a node of four edges.
  const geo::Vtx middle = at(0, 0);
  Built shared = build({makeLayer({{{{west, middle, eastEnd}}}, {{{north, middle, south}}}})}, from, to);
  EXPECT_EQ(
      ends(shared.graph),
      (Ends{{west, from}, {from, middle}, {middle, eastEnd}, {north, middle}, {middle, to}, {to, south}}));
  EXPECT_EQ(shared.graph.nodes[shared.graph.source], from);
  EXPECT_EQ(shared.graph.nodes[shared.graph.target], to);
}

TEST(Graph, EdgeLengthsAndGeometry) {
  // One line of three points, the two waypoints on its segments.
  const geo::Vtx a = at(-3000, 0), b = at(0, 0), c = at(0, 4000);
  Built built = build({makeLayer({{{{a, b, c}}}})}, at(-1000, 7), at(-5, 3000));
  const route::Graph& g = built.graph;
  const geo::Vtx from = at(-1000, 0), to = at(0, 3000);
  ASSERT_EQ(ends(g), (Ends{{a, from}, {from, to}, {to, c}}));
  const route::Edge& middle = g.edges[1];
  EXPECT_EQ(middle.geomCount, 3u);
  EXPECT_EQ(
      std::vector<geo::Vtx>(g.geometry.begin() + middle.geomFirst, g.geometry.begin() + middle.geomFirst + 3),
      (std::vector<geo::Vtx>{from, b, to}));
  // 1000 units east, then 3000 south (the scale there differs from the
  // equator's by less than 1e-7).
  EXPECT_NEAR(middle.lengthM, 4000 * unit, 4000 * unit * 1e-6);
  EXPECT_NEAR(g.edges[0].lengthM, 2000 * unit, 1e-4);
}

TEST(Graph, BothWaypointsOnOneSegmentInLineOrder) {
  const geo::Vtx a = at(0, 0), b = at(10000, 0);
  route::Layers layers = {makeLayer({{{{a, b}}}})};
  // The leg runs against the line: the start lies further along it.
  Built built = build(layers, at(7000, 0), at(2000, 0));
  EXPECT_EQ(ends(built.graph), (Ends{{a, at(2000, 0)}, {at(2000, 0), at(7000, 0)}, {at(7000, 0), b}}));
  EXPECT_EQ(built.graph.source, 0u);
  EXPECT_EQ(built.graph.target, 1u);
  EXPECT_NEAR(built.graph.edges[1].lengthM, 5000 * unit, 1e-4);
}

TEST(Graph, SameWaypointTwiceIsOneNode) {
  Built built = build({makeLayer({{{{at(0, 0), at(10000, 0)}}}})}, at(4000, 3), at(4000, -3));
  EXPECT_EQ(built.graph.source, built.graph.target);
  EXPECT_EQ(ends(built.graph), (Ends{{at(0, 0), at(4000, 0)}, {at(4000, 0), at(10000, 0)}}));
}

TEST(Graph, LineDrawnTwiceGivesParallelEdges) {
  const route_test::TestLine road{{{at(0, 0), at(5000, 0), at(9000, 0)}}};
  Built built = build({makeLayer({road, road})}, at(1000, 0), at(8000, 0));
  const geo::Vtx from = at(1000, 0), to = at(8000, 0), mid = at(5000, 0);
  // Every vertex is a junction now.
  EXPECT_EQ(ends(built.graph), (Ends{{at(0, 0), from},
                                     {from, mid},
                                     {mid, to},
                                     {to, at(9000, 0)},  // first copy
                                     {at(0, 0), mid},
                                     {mid, at(9000, 0)}}));  // second copy, no waypoints
}

TEST(Graph, LoopsAreDropped) {
  const geo::Vtx p0 = at(0, 0), p1 = at(1000, 0), p2 = at(1000, 1000), p3 = at(0, 1000);
  const route_test::TestLine road{{{at(-5000, -2000), at(5000, -2000)}}};
  // A closed ring with no other junction is no edge at all.
  Built ring = build({makeLayer({road, {{{p0, p1, p2, p3, p0}}}})}, at(-4000, -2000), at(4000, -2000));
  EXPECT_EQ(ring.graph.edges.size(), 3u);
  // A lasso keeps its stem; its loop only when a waypoint cuts it.
  const geo::Vtx stem = at(-3000, 0);
  route::Layers lasso = {makeLayer({road, {{{stem, p0, p1, p2, p3, p0}}}})};
  Built b = build(lasso, at(-4000, -2000), at(4000, -2000));
  EXPECT_EQ(ends(b.graph), (Ends{{at(-5000, -2000), at(-4000, -2000)},
                                 {at(-4000, -2000), at(4000, -2000)},
                                 {at(4000, -2000), at(5000, -2000)},
                                 {stem, p0}}));
  b = build(lasso, at(-4000, -2000), at(1000, 500));
  EXPECT_EQ(ends(b.graph), (Ends{{at(-5000, -2000), at(-4000, -2000)},
                                 {at(-4000, -2000), at(5000, -2000)},
                                 {stem, p0},
                                 {p0, at(1000, 500)},
                                 {at(1000, 500), p0}}));
}

TEST(Graph, VehicleModeRules) {
  const route_test::TestLine forward{{{at(0, 0), at(5000, 0)}}, geo::onewayForwardFlag};
  const route_test::TestLine reverse{{{at(0, 100), at(5000, 100)}}, geo::onewayReverseFlag};
  const route_test::TestLine footway{{{at(0, 200), at(5000, 200)}}, geo::notRoutableFlag};
  route::Layers layers = {makeLayer({forward, reverse, footway})};
  Built vehicle = build(layers, at(1000, 0), at(2000, 100), true);
  Built free = build(layers, at(1000, 0), at(2000, 100), false);
  std::vector<int> vehicleDirections, freeDirections;
  for (const route::Edge& e : vehicle.graph.edges) vehicleDirections.push_back(e.oneway);
  for (const route::Edge& e : free.graph.edges) freeDirections.push_back(e.oneway);
  EXPECT_EQ(vehicleDirections, (std::vector<int>{1, 1, -1, -1}));  // no footway
  EXPECT_EQ(freeDirections, (std::vector<int>{0, 0, 0, 0, 0}));    // footway included
}

TEST(Graph, VertexLimitCountsBeforeAdding) {
  const route_test::TestLine five{{{at(0, 0), at(100, 0), at(200, 0), at(300, 0), at(400, 0)}}};
  const route_test::TestLine more{{{at(400, 0), at(500, 0), at(600, 0), at(700, 0), at(800, 0)}}};
  route::Layers layers = {makeLayer({five, more})};
  EXPECT_EQ(build(layers, at(100, 0), at(700, 0), false, 10).status, route::BuildStatus::Built);
  EXPECT_EQ(build(layers, at(100, 0), at(700, 0), false, 9).status, route::BuildStatus::TooLarge);
}

TEST(Graph, NearTheEdgesOfTheGrid) {
  // Roads along the east edge of the grid and along its northern limit:
  // the leg's box reaches beyond both without wrapping round.
  const uint32_t last = 4294967295u;
  const route_test::TestLine east{{{geo::makeVtx(last, centre), geo::makeVtx(last, centre + 20000)}}};
  const route_test::TestLine north{{{geo::makeVtx(0, 0), geo::makeVtx(2000, 0), geo::makeVtx(4000, 0)}}};
  route::Layers layers = {makeLayer({east, north})};
  Built e = build(layers, geo::makeVtx(last - 10, centre + 1000), geo::makeVtx(last, centre + 9000));
  ASSERT_EQ(e.status, route::BuildStatus::Built);
  EXPECT_EQ(e.graph.edges.size(), 3u);
  Built n = build(layers, geo::makeVtx(100, 20), geo::makeVtx(3000, 3));
  EXPECT_EQ(n.graph.edges.size(), 3u);
}

TEST(Graph, Cancelled) {
  route::Layers layers = {makeLayer({{{{at(0, 0), at(10000, 0)}}}})};
  std::atomic<bool> cancel{false};
  route::Snap s = snap(layers, at(100, 0)), e = snap(layers, at(900, 0));
  route::Graph g;
  cancel = true;
  EXPECT_EQ(route::buildGraph(layers, s, e, 3000, false, &cancel, 100, g), route::BuildStatus::Cancelled);
}

// [SECTION] Junctions

TEST(Junctions, ManyBlocks) {
  // Enough points for several sort blocks, drawn from a range small enough
  // that many repeat, also across blocks.
  std::mt19937_64 random(7);
  std::vector<geo::Vtx> points(3 * (1 << 18) + 12345);
  for (geo::Vtx& p : points) p = random() % 2000000;
  std::vector<geo::Vtx> expected, sorted = points;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); i++) {
    if (sorted[i] == sorted[i - 1] && (expected.empty() || expected.back() != sorted[i])) {
      expected.push_back(sorted[i]);
    }
  }
  std::vector<geo::Vtx> junctions;
  ASSERT_TRUE(route::findJunctions(points, nullptr, junctions));
  EXPECT_EQ(junctions, expected);

  std::atomic<bool> cancel{true};
  junctions.clear();
  EXPECT_FALSE(route::findJunctions(points, &cancel, junctions));
}

}  // namespace
