#include <gtest/gtest.h>

#include <cmath>

#include "geo/route.h"
#include "geo/route_network.h"
#include "tests/geo/route_layers.h"

namespace {

using route_test::at;
using route_test::makeLayer;
using route_test::TestLine;
constexpr double unit = geo::metresPerUnit;  // metres per grid unit at the equator

route::Result search(const route::Layers& layers, const std::vector<geo::Vtx>& waypoints,
                     bool vehicle = false, uint64_t limit = route::vertexLimit,
                     const std::atomic<bool>* cancel = nullptr) {
  return route::search(layers, waypoints, 50, vehicle, cancel, limit);
}

void expectFailure(const route::Result& r, const char* message, int leg) {
  EXPECT_FALSE(r.ok);
  EXPECT_STREQ(r.message, message);
  EXPECT_EQ(r.failedLeg, leg);
  EXPECT_TRUE(r.exact);
  EXPECT_EQ(r.lengthM, 0);
  EXPECT_TRUE(r.path.empty());
  EXPECT_TRUE(r.snapped.empty());
  EXPECT_TRUE(r.searchEdges.empty());
  EXPECT_TRUE(r.searchGeometry.empty());
}

// A road along the equator, 20 km long.
const TestLine equatorRoad{{{at(-1000000, 0), at(1000000, 0)}}};

TEST(Search, FewerThanTwoWaypoints) {
  route::Layers layers = {makeLayer({equatorRoad})};
  expectFailure(search(layers, {}), "perlu minimal dua titik", -1);
  expectFailure(search(layers, {at(0, 0)}), "perlu minimal dua titik", -1);
}

TEST(Search, StraightKilometre) {
  route::Layers layers = {makeLayer({equatorRoad})};
  const geo::Vtx a = at(0, 0), b = at(107173, 0);  // 107173 units: 999.997 m
  route::Result r = search(layers, {at(0, 30), at(107173, -30)});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_STREQ(r.message, "");
  EXPECT_EQ(r.failedLeg, -1);
  EXPECT_TRUE(r.exact);
  EXPECT_NEAR(r.lengthM, 107173 * unit, 1e-3);
  EXPECT_EQ(r.path, (std::vector<geo::Vtx>{a, b}));
  EXPECT_EQ(r.snapped, (std::vector<geo::Vtx>{a, b}));
  ASSERT_EQ(r.searchEdges.size(), 1u);
  EXPECT_EQ(r.searchEdges[0].gFrom, 0);
  EXPECT_EQ(r.searchEdges[0].gTo, static_cast<float>(r.lengthM));
  EXPECT_EQ(r.searchGeometry, (std::vector<geo::Vtx>{a, b}));
}

TEST(Search, LegsJoinWithoutRepeatingWaypoints) {
  route::Layers layers = {makeLayer({equatorRoad})};
  const geo::Vtx a = at(0, 0), b = at(100000, 0), c = at(250000, 0);
  route::Result r = search(layers, {a, b, c});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.path, (std::vector<geo::Vtx>{a, b, c}));
  EXPECT_NEAR(r.lengthM, 250000 * unit, 1e-2);
  // The second leg's edge is shifted by the first leg's length and geometry.
  ASSERT_EQ(r.searchEdges.size(), 2u);
  EXPECT_EQ(r.searchEdges[1].gFrom, static_cast<float>(100000 * unit));
  EXPECT_EQ(r.searchEdges[1].first, 2u);
  EXPECT_EQ(r.searchGeometry, (std::vector<geo::Vtx>{a, b, b, c}));

  // The same waypoint twice: a leg of length 0 that adds no point.
  r = search(layers, {a, b, b});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.path, (std::vector<geo::Vtx>{a, b}));
  EXPECT_NEAR(r.lengthM, 100000 * unit, 1e-2);
  r = search(layers, {b, b});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.path, (std::vector<geo::Vtx>{b}));
  EXPECT_EQ(r.lengthM, 0);
  EXPECT_TRUE(r.searchEdges.empty());
}

TEST(Search, WaypointFarFromEveryLine) {
  route::Layers layers = {makeLayer({equatorRoad})};
  const geo::Vtx onRoad = at(0, 0), far = at(0, 10000);  // 93 m off the road
  expectFailure(search(layers, {far, onRoad}), "tidak ada garis di dekat titik", 0);
  expectFailure(search(layers, {onRoad, far}), "tidak ada garis di dekat titik", 0);
  expectFailure(search(layers, {onRoad, onRoad, far}), "tidak ada garis di dekat titik", 1);
}

TEST(Search, DisconnectedLines) {
  route::Layers layers = {makeLayer({equatorRoad, {{{at(-1000000, 200000), at(1000000, 200000)}}}})};
  expectFailure(search(layers, {at(0, 0), at(0, 200000)}), "tidak ada jalur yang menghubungkan kedua titik",
                0);
  expectFailure(search(layers, {at(0, 0), at(5, 0), at(0, 200000)}),
                "tidak ada jalur yang menghubungkan kedua titik", 1);
}

TEST(Search, OneWayStreet) {
  // A block: the bottom street is one-way westwards (against its points);
  // the waypoints lie on it, the start to the west of the end.
  const int64_t width = 200000, height = 100000;
  const TestLine bottom{{{at(0, 0), at(width, 0)}}, geo::onewayReverseFlag};
  const TestLine around{{{at(0, 0), at(0, -height), at(width, -height), at(width, 0)}}};
  route::Layers layers = {makeLayer({bottom, around})};
  const geo::Vtx from = at(40000, 0), to = at(160000, 0);
  route::Result free = search(layers, {from, to}, false);
  ASSERT_TRUE(free.ok);
  EXPECT_EQ(free.path, (std::vector<geo::Vtx>{from, to}));
  EXPECT_NEAR(free.lengthM, 120000 * unit, 1e-2);
  route::Result vehicle = search(layers, {from, to}, true);
  ASSERT_TRUE(vehicle.ok);
  EXPECT_EQ(vehicle.path,
            (std::vector<geo::Vtx>{from, at(0, 0), at(0, -height), at(width, -height), at(width, 0), to}));
  EXPECT_NEAR(vehicle.lengthM, (40000 + height + width + height + 40000) * unit, 1e-2);
  // Westwards the street itself is allowed.
  EXPECT_EQ(search(layers, {to, from}, true).path, (std::vector<geo::Vtx>{to, from}));
}

// Waypoints 1 km apart joined by a long serpentine inside the first box and
// by a shorter road whose southern side lies wholly outside it.
constexpr int64_t gap = 107000;          // units between the waypoints (998 m)
constexpr int64_t southOffset = 350000;  // the short road's southern side (3266 m, beyond 3000 m)
// 250000 down, ten teeth of 240000 and 10700, 250000 up.
constexpr int64_t serpentineUnits = 250000 + 10 * 240000 + 10 * 10700 + 250000;
std::vector<TestLine> detourNetwork() {
  std::vector<geo::Vtx> serpentine = {at(0, 0)};
  for (int tooth = 0; tooth <= 10; tooth++) {
    const int64_t x = gap * tooth / 10, y = tooth % 2 == 0 ? -250000 : -10000;
    serpentine.push_back(at(x, y));
    if (tooth < 10) serpentine.push_back(at(gap * (tooth + 1) / 10, y));
  }
  serpentine.push_back(at(gap, 0));
  return {{{serpentine}},
          {{{at(0, 0), at(0, southOffset)}}},
          {{{at(0, southOffset), at(gap, southOffset)}}},  // the side outside the first box
          {{{at(gap, southOffset), at(gap, 0)}}}};
}

TEST(Search, BoxGrowsUntilTheRouteIsProvedShortest) {
  route::Layers layers = {makeLayer(detourNetwork())};
  route::Result r = search(layers, {at(0, 0), at(gap, 0)});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.exact);
  EXPECT_NEAR(r.lengthM, (2 * southOffset + gap) * unit, 1e-2);
  EXPECT_EQ(r.path, (std::vector<geo::Vtx>{at(0, 0), at(0, southOffset), at(gap, southOffset), at(gap, 0)}));
}

TEST(Search, VertexLimit) {
  // Far more points south of the waypoints than the limit allows: the first
  // box does not reach them, the second does.
  std::vector<TestLine> network = detourNetwork();
  std::vector<geo::Vtx> dense;
  for (int i = 0; i < 1000; i++) dense.push_back(at(i * 100, 500000));
  network.push_back({{dense}});
  route::Layers layers = {makeLayer(network)};
  const uint64_t firstBoxPoints = 23 + 2 + 2;  // the serpentine, the two north-south roads
  route::Result r = search(layers, {at(0, 0), at(gap, 0)}, false, firstBoxPoints + 10);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_FALSE(r.exact);
  EXPECT_NEAR(r.lengthM, serpentineUnits * unit, 0.05);
  EXPECT_EQ(r.path.size(), 23u);
  // A limit the first box already exceeds.
  expectFailure(search(layers, {at(0, 0), at(gap, 0)}, false, firstBoxPoints - 1),
                "area terlalu besar untuk dirutekan", 0);
}

// Waypoints on a road with side streets at every vertex: the route has more
// edges than the sample may hold.
TEST(Search, SampleKeepsTheRouteWhenItAloneFillsTheBudget) {
  std::vector<TestLine> lines;
  std::vector<geo::Vtx> road;
  for (int i = 0; i <= 16000; i++) {
    road.push_back(at(i * 100, 0));
    lines.push_back({{{at(i * 100, 0), at(i * 100, -50)}}});
  }
  lines.push_back({{road}});
  route::Layers layers = {makeLayer(lines)};
  route::Result r = search(layers, {at(0, 0), at(16000 * 100, 0)});
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.searchEdges.size(), 15000u);
  // Every sampled edge is one of the route's 100-unit steps along the road.
  for (const route::SearchEdge& e : r.searchEdges) {
    ASSERT_EQ(e.count, 2u);
    EXPECT_EQ(geo::vtxY(r.searchGeometry[e.first]), route_test::centre);
    EXPECT_EQ(geo::vtxY(r.searchGeometry[e.first + 1]), route_test::centre);
  }
}

TEST(Search, SampleBudgetPerLeg) {
  // A grid of equal blocks, 130 by 130 streets 100 units apart: searched
  // corner to corner, nearly every node is settled, and many of them tie.
  const int n = 130;
  route::Layers layers = {makeLayer(route_test::squareGrid(n, 100))};
  const geo::Vtx corner = at(0, 0), opposite = at((n - 1) * 100, (n - 1) * 100);
  route::Result two = search(layers, {corner, opposite});
  ASSERT_TRUE(two.ok);
  EXPECT_EQ(two.searchEdges.size(), 15000u);
  std::vector<geo::Vtx> many;
  for (int i = 0; i < 26; i++) many.push_back(i % 2 == 0 ? corner : opposite);
  route::Result r = search(layers, many);
  ASSERT_TRUE(r.ok);
  const double legLength = two.lengthM;
  std::vector<size_t> perLeg(25, 0);
  for (size_t i = 0; i < r.searchEdges.size(); i++) {
    const route::SearchEdge& e = r.searchEdges[i];
    if (i > 0) {
      EXPECT_LE(r.searchEdges[i - 1].gFrom, e.gFrom);
    }
    ASSERT_LE(e.first + e.count, r.searchGeometry.size());
    perLeg[std::min<size_t>(24, static_cast<size_t>(e.gFrom / legLength * (1 + 1e-6)))]++;
  }
  for (size_t leg = 0; leg < perLeg.size(); leg++) EXPECT_EQ(perLeg[leg], 2000u) << leg;
}

TEST(Search, SampleTiesDoNotDropEveryCandidate) {
  // A star: the route from the centre (0) to node 1, and four side edges of
  // one length to nodes 2 to 5, all settled before the target.
  route::Graph g;
  g.nodes = {at(0, 0), at(100, 0), at(0, 50), at(-50, 0), at(0, -50), at(0, 60)};
  g.source = 0;
  g.target = 1;
  std::vector<uint32_t> parents = {route::noEdge, 0};
  for (uint32_t leaf = 2; leaf < 6; leaf++) {
    g.edges.push_back({0, leaf, static_cast<uint32_t>(g.geometry.size()), 2, 5, 0});
    g.geometry.insert(g.geometry.end(), {g.nodes[0], g.nodes[leaf]});
    parents.push_back(static_cast<uint32_t>(g.edges.size()));
  }
  g.edges.insert(g.edges.begin(), {0, 1, static_cast<uint32_t>(g.geometry.size()), 2, 10, 0});
  g.geometry.insert(g.geometry.end(), {g.nodes[0], g.nodes[1]});
  const std::vector<double> costs = {0, 10, 5, 5, 5, 5};
  route::Result leg;
  g.collectSearchEdges({2, 3, 4, 5, 1}, parents, costs, 3, leg);
  // The route's edge, then the first two side edges in settling order.
  ASSERT_EQ(leg.searchEdges.size(), 3u);
  EXPECT_EQ(leg.searchEdges[0].gTo, 5);
  EXPECT_EQ(leg.searchEdges[1].gTo, 5);
  EXPECT_EQ(leg.searchEdges[2].gTo, 10);
  EXPECT_EQ(leg.searchGeometry,
            (std::vector<geo::Vtx>{at(0, 0), at(0, 50), at(0, 0), at(-50, 0), at(0, 0), at(100, 0)}));
}

}  // namespace
