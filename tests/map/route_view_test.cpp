// The routing mode driven the way a person uses it: the map pane fills an
// 800 x 600 window at zoom 16 over the equator, where one pixel is 256 grid
// units, so that the grid point at(dx, dy) is drawn at (400 + dx / 256,
// 300 + dy / 256) and a block of the test streets is 40 pixels. Waypoints are clicked on the map, the search
// runs on its worker (the real route::search over a street grid, or a stand-in that the test holds), and what
// is checked is what a person sees: the status line, the pins, the pulse, the explored network, the route and
// its arrows.
#include "map/route_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/map_view.h"
#include "map/tiles.h"
#include "tests/geo/route_layers.h"
#include "tests/map/drawn_shapes.h"
#include "tests/map/map_pane.h"
#include "tests/support/fake_clock.h"
#include "tests/support/imgui_driver.h"

namespace {

using route_test::at;

// Colours as the routing mode draws them, 0xAABBGGRR.
constexpr ImU32 kRouteBlue = 0xFFFF5A1E;
constexpr ImU32 kWhite = 0xFFFFFFFF;
constexpr ImU32 kNetworkLine = 0xE628C4FF;  // amber, also the searching pulse
constexpr ImU32 kNetworkOutline = 0xC8003C6E;
constexpr ImU32 kBlinkGreen = 0xFF50FF78;
constexpr ImU32 kGreenPin = 0xFF46AA28, kOrangePin = 0xFF148CE6, kRedPin = 0xFF3232DC;

// A block of the test streets: 10240 grid units, 40 pixels, at the
// equator 10240 x 0.009330691929440945 metres. ImGui puts the pointer on
// whole pixels, so every waypoint clicked is a whole number of pixels off
// the centre.
constexpr int64_t kBlock = 10240;
constexpr double kBlockM = kBlock * 0.009330691929440945;

ImVec2 pixelOf(int64_t dx, int64_t dy) { return ImVec2(400 + dx / 256.0f, 300 + dy / 256.0f); }

// The coloured head of a pin standing on p.
bool pinAt(ImVec2 p, ImU32 colour) {
  return filledRect(ImVec2(p.x - 8, p.y - 28), ImVec2(p.x + 8, p.y - 12), colour, 0.05f);
}

// Some vertex of colour within tolerance pixels of p.
bool vertexNear(ImVec2 p, ImU32 colour, float tolerance) {
  return verticesOf(colour, ImVec2(p.x - tolerance, p.y - tolerance),
                    ImVec2(p.x + tolerance, p.y + tolerance))
             .count > 0;
}

// The largest alpha among the vertices of colour's red, green and blue.
int strongestAlpha(ImU32 colour) {
  int strongest = 0;
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l)
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
      if ((v.col & 0x00FFFFFF) == (colour & 0x00FFFFFF))
        strongest = std::max(strongest, static_cast<int>(v.col >> 24));
  return strongest;
}

// [SECTION] A search the test holds

// The stand-in search: reports that it started, then waits until the test
// releases it (or, when it honours the flag, until the flag is set), at
// most 10 s, and returns the canned result.
struct HeldSearch {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false, released = false, finished = false, honoursFlag = false;
  const std::atomic<bool>* flag = nullptr;
  std::vector<geo::Vtx> waypoints;
  bool vehicle = false;
  route::Result answer;

  static route::Result run(const route::Layers&, const std::vector<geo::Vtx>& waypoints, double,
                           bool vehicleMode, const std::atomic<bool>* cancel, uint64_t) {
    HeldSearch& held = instance();
    std::unique_lock<std::mutex> lock(held.mutex);
    held.started = true;
    held.flag = cancel;
    held.waypoints = waypoints;
    held.vehicle = vehicleMode;
    held.changed.notify_all();
    // Nothing notifies when the flag is set: it is looked at every millisecond.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!held.released && !(held.honoursFlag && cancel->load()) && std::chrono::steady_clock::now() < end)
      held.changed.wait_for(lock, std::chrono::milliseconds(1));
    held.finished = true;
    held.changed.notify_all();
    return held.answer;
  }
  // A search that answers at once.
  static route::Result answerAtOnce(const route::Layers&, const std::vector<geo::Vtx>&, double, bool,
                                    const std::atomic<bool>*, uint64_t) {
    return instance().answer;
  }
  static HeldSearch& instance() {
    static HeldSearch held;
    return held;
  }
  void waitStarted() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return started; });
  }
  bool hasFinished() {
    std::lock_guard<std::mutex> lock(mutex);
    return finished;
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  }
  void restart() {
    std::lock_guard<std::mutex> lock(mutex);
    started = released = finished = honoursFlag = false;
    flag = nullptr;
  }
};

// A finished route east from at(0, 0) for four blocks (160 pixels), with
// three explored edges: south and west from the start (each as long as the
// route) and then east from the end of the southern one.
route::Result eastwardRoute() {
  route::Result r;
  r.ok = true;
  r.lengthM = 4 * kBlockM;
  r.path = {at(0, 0), at(2 * kBlock, 0), at(4 * kBlock, 0)};
  r.snapped = {at(0, 0), at(4 * kBlock, 0)};
  auto edge = [&](geo::Vtx from, geo::Vtx to, double gFrom) {
    route::SearchEdge e;
    e.gFrom = static_cast<float>(gFrom);
    e.gTo = static_cast<float>(gFrom + 4 * kBlockM);
    e.first = static_cast<uint32_t>(r.searchGeometry.size());
    e.count = 2;
    r.searchGeometry.push_back(from);
    r.searchGeometry.push_back(to);
    r.searchEdges.push_back(e);
  };
  edge(at(0, 0), at(0, 4 * kBlock), 0);
  edge(at(0, 0), at(-4 * kBlock, 0), 0);
  edge(at(0, 4 * kBlock), at(4 * kBlock, 4 * kBlock), 4 * kBlockM);
  return r;
}

// [SECTION] The map pane

struct RouteOnMap : testing::Test {
  Core core;
  Tiles tiles;  // not started: the map shows its grid
  MapView map;
  ImGuiDriver ui{ImVec2(800, 600)};

  void SetUp() override {
    setLanguage(1);
    core.config.mapLat = 0;
    core.config.mapLon = 0;
    core.config.mapZoom = 16;
    ui.draw = [this] { drawMapPane(map, core, tiles); };
    HeldSearch::instance().restart();
    ui.frames(2);
  }
  void TearDown() override { HeldSearch::instance().release(); }

  RouteView& route() { return map.route; }
  // ENGAGE with the map's line layers and the view's snap radius.
  void engage(bool animate = true) {
    route().engage(route().lineLayers(map.layers),
                   RouteView::snapRadius(core.config.mapLat, core.config.mapZoom), animate);
  }
  // Routing mode with A at(0, 0) and B at(kBlock, 0) over a street grid,
  // and a search from A to B that the stand-in holds.
  void startHeldSearch() {
    route().active = true;
    route().search = HeldSearch::run;
    if (map.layers.empty()) map.layers.push_back(route_test::makeLayer(route_test::squareGrid(2, kBlock)));
    route().addPoint(at(0, 0));
    route().addPoint(at(kBlock, 0));
    engage();
    HeldSearch::instance().waitStarted();
  }
  // Frames until the search has ended and its result is taken.
  bool searchEnds() {
    return waitReal([&] { return !route().searching(); }, 20, [&] { ui.frames(); });
  }
  // One frame drawn v seconds into the animation of the result.
  void frameAt(double v) {
    const double now = 100 + v;
    route().animationStart = now - v;
    ui.setTime(now);
    ui.frames();
  }
};

// [SECTION] Waypoints and status

TEST_F(RouteOnMap, ClicksSetLetteredWaypointsOnlyInRoutingMode) {
  ui.clickAt(pixelOf(0, 0));
  EXPECT_TRUE(route().points.empty()) << "a click outside routing mode adds nothing";
  EXPECT_EQ(route().statusText(), "");

  route().active = true;
  ui.frames();
  EXPECT_EQ(route().statusText(), "Click point A");
  ui.clickAt(pixelOf(0, 0));
  EXPECT_EQ(route().statusText(), "Click point B");
  ui.clickAt(pixelOf(2 * kBlock, kBlock));
  ui.clickAt(pixelOf(4 * kBlock, 4 * kBlock));
  ASSERT_EQ(route().points.size(), 3u);
  // Each waypoint is the grid point under the pointer, within a unit.
  const geo::Vtx expected[] = {at(0, 0), at(2 * kBlock, kBlock), at(4 * kBlock, 4 * kBlock)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(static_cast<double>(geo::vtxX(route().points[i])), geo::vtxX(expected[i]), 1.0) << i;
    EXPECT_NEAR(static_cast<double>(geo::vtxY(route().points[i])), geo::vtxY(expected[i]), 1.0) << i;
  }
  EXPECT_EQ(route().statusText(), "3 points - press ENGAGE");
  ui.frames();
  EXPECT_TRUE(pinAt(pixelOf(0, 0), kGreenPin));
  EXPECT_TRUE(pinAt(pixelOf(2 * kBlock, kBlock), kOrangePin));
  EXPECT_TRUE(pinAt(pixelOf(4 * kBlock, 4 * kBlock), kRedPin));
  for (const char* letter : {"A", "B", "C"}) EXPECT_TRUE(ui.shows(letter)) << letter;

  // Up to Z: the 27th click adds nothing.
  while (route().points.size() < RouteView::maxPoints) route().addPoint(at(0, 0));
  ui.clickAt(pixelOf(kBlock, 0));
  EXPECT_EQ(route().points.size(), 26u);
  ui.frames();
  EXPECT_TRUE(ui.shows("Z"));

  route().close();
  ui.frames();
  EXPECT_FALSE(route().active);
  EXPECT_TRUE(route().points.empty());
  EXPECT_FALSE(pinAt(pixelOf(0, 0), kGreenPin)) << "nothing is drawn outside routing mode";
}

TEST_F(RouteOnMap, SinglePointIsGreen) {
  route().active = true;
  ui.clickAt(pixelOf(kBlock, kBlock));
  ui.frames();
  EXPECT_TRUE(pinAt(pixelOf(kBlock, kBlock), kGreenPin));
  EXPECT_FALSE(pinAt(pixelOf(kBlock, kBlock), kRedPin));
}

TEST_F(RouteOnMap, StatusLineOfEachOutcome) {
  route().active = true;
  route().search = HeldSearch::answerAtOnce;
  map.layers.push_back(route_test::makeLayer(route_test::squareGrid(2, kBlock)));

  // ENGAGE needs two points; without line layers it only asks for one.
  route().addPoint(at(0, 0));
  engage();
  EXPECT_FALSE(route().searching());
  EXPECT_EQ(route().statusText(), "Click point B");
  route().addPoint(at(kBlock, 0));
  route().engage({}, 100, true);
  EXPECT_FALSE(route().searching());
  EXPECT_EQ(route().statusText(), "Load a line layer (SHP/GeoJSON) first");
  route().addPoint(at(kBlock, kBlock));

  struct Case {
    const char* what;
    route::Result answer;
    const char* status;
  };
  auto failure = [](const char* message, int leg) {
    route::Result r;
    r.message = message;
    r.failedLeg = leg;
    return r;
  };
  auto success = [](double lengthM, bool exact) {
    route::Result r;
    r.ok = true;
    r.lengthM = lengthM;
    r.exact = exact;
    return r;
  };
  const Case cases[] = {
      {"second leg", failure(route::noPathBetween, 1), "no path connects the two points (B - C)"},
      {"first point", failure(route::noLineNearPoint, 0), "no line near the point (A - B)"},
      {"no leg", failure(route::needTwoPoints, -1), "needs at least two points"},
      {"too large", failure(route::areaTooLarge, 0), "the area is too large to route (A - B)"},
      {"exact", success(12345.6, true), "12.35 km | Right-click: close / export"},
      {"not exact", success(12345.6, false),
       "12.35 km - may not be the shortest | Right-click: close / export"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldSearch::instance().answer = c.answer;
    engage();
    EXPECT_EQ(route().statusText(), "Finding a route...");
    ASSERT_TRUE(searchEnds());
    EXPECT_EQ(route().statusText(), c.status);
    EXPECT_EQ(route().points.size(), 3u) << "the points stay";
  }
  route().active = false;
  EXPECT_EQ(route().statusText(), "");
}

// [SECTION] The search

// A search whose graph does not fit in memory.
route::Result outOfMemory(const route::Layers&, const std::vector<geo::Vtx>&, double, bool,
                          const std::atomic<bool>*, uint64_t) {
  throw std::bad_alloc();
}

TEST_F(RouteOnMap, SearchOutOfMemoryShowsTheAreaTooLarge) {
  route().active = true;
  route().search = outOfMemory;
  map.layers.push_back(route_test::makeLayer(route_test::squareGrid(2, kBlock)));
  route().addPoint(at(0, 0));
  route().addPoint(at(kBlock, 0));
  engage();
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(route().statusText(), "the area is too large to route");
  EXPECT_EQ(route().points.size(), 2u);
}

TEST_F(RouteOnMap, ClickedRouteIsSearchedAndDrawn) {
  // A 5 x 5 street grid south-east of the centre; A at its north-west
  // corner, B at its south-east one.
  map.layers.push_back(route_test::makeLayer(route_test::squareGrid(5, kBlock)));
  route().active = true;
  ui.clickAt(pixelOf(0, 0));
  ui.clickAt(pixelOf(4 * kBlock, 4 * kBlock));
  engage();
  EXPECT_EQ(route().statusText(), "Finding a route...");
  ASSERT_TRUE(searchEnds());
  ASSERT_TRUE(route().result.ok) << route().result.message;
  // Eight blocks whichever way along the grid.
  EXPECT_NEAR(route().result.lengthM, 8 * kBlockM, 0.01);
  EXPECT_EQ(route().statusText(), "0.76 km | Right-click: close / export");
  EXPECT_FALSE(route().result.searchEdges.empty());

  // Once the animation is over: the route in blue over its whole box, the
  // explored network faded to a quarter, the pins on the snapped points.
  frameAt(6);
  VertexBox blue = verticesOf(kRouteBlue);
  ASSERT_GT(blue.count, 0);
  EXPECT_NEAR(blue.min.x, 400, 5);
  EXPECT_NEAR(blue.min.y, 300, 5);
  EXPECT_NEAR(blue.max.x, 560, 5);
  EXPECT_NEAR(blue.max.y, 460, 5);
  EXPECT_GT(verticesOf(0x3928C4FF).count, 0) << "the network at a quarter of 230";
  EXPECT_TRUE(pinAt(pixelOf(0, 0), kGreenPin));
  EXPECT_TRUE(pinAt(pixelOf(4 * kBlock, 4 * kBlock), kRedPin));

  // Any change of the points drops the route.
  route().removeLastPoint();
  ui.frames();
  EXPECT_FALSE(route().result.ok);
  EXPECT_EQ(verticesOf(kRouteBlue).count, 0);
  EXPECT_EQ(route().statusText(), "Click point B");
}

TEST_F(RouteOnMap, PulseAroundTheFirstPointWhileSearching) {
  startHeldSearch();
  // At 10.1 s: 6 + (303 mod 24) = 21 pixels half-size, 3 pixels thick.
  ui.setTime(10.1);
  ui.frames();
  VertexBox pulse = verticesOf(kNetworkLine);
  ASSERT_GT(pulse.count, 0);
  EXPECT_NEAR(pulse.min.x, 400 - 21, 2.5);
  EXPECT_NEAR(pulse.max.x, 400 + 21, 2.5);
  EXPECT_NEAR(pulse.max.y, 300 + 21, 2.5);
  EXPECT_EQ(route().statusText(), "Finding a route...");
  EXPECT_TRUE(pinAt(pixelOf(0, 0), kGreenPin));
}

// Every change while a search runs cancels it at once: the interface never
// waits for the worker, sets its flag, and never shows what it returns.
TEST_F(RouteOnMap, ChangesCancelTheSearchWithoutWaitingForIt) {
  struct Change {
    const char* what;
    void (*apply)(RouteView&);
    bool stillSearching;  // a new search has started in its place
  };
  const Change changes[] = {
      {"remove a point", [](RouteView& r) { r.removeLastPoint(); }, false},
      {"add a point", [](RouteView& r) { r.addPoint(at(2 * kBlock, 0)); }, false},
      {"switch the mode", [](RouteView& r) { r.setVehicleMode(false); }, false},
      {"reset", [](RouteView& r) { r.reset(); }, false},
      {"close", [](RouteView& r) { r.close(); }, false},
      {"engage again", [](RouteView& r) { r.engage({std::make_shared<geo::Layer>()}, 100, true); }, true},
  };
  HeldSearch& held = HeldSearch::instance();
  held.answer = eastwardRoute();  // what a finished search would show
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    route().close();
    held.restart();
    startHeldSearch();
    const std::atomic<bool>* flag = held.flag;
    ASSERT_NE(flag, nullptr);

    change.apply(route());
    EXPECT_FALSE(held.hasFinished()) << "returned while the worker still runs";
    EXPECT_TRUE(flag->load()) << "the running search was told to stop";
    EXPECT_EQ(route().searching(), change.stillSearching);
    ui.frames();
    if (change.stillSearching)
      EXPECT_EQ(route().statusText(), "Finding a route...");
    else
      EXPECT_NE(route().statusText(), "Finding a route...");

    held.release();
    ASSERT_TRUE(waitReal([&] { return route().stopping.empty(); }, 10, [&] { ui.frames(); }));
    if (change.stillSearching) {
      ASSERT_TRUE(searchEnds());  // the new search, released as well
      continue;
    }
    EXPECT_FALSE(route().result.ok) << "the cancelled search's route is not shown";
    EXPECT_EQ(verticesOf(kRouteBlue).count, 0);
  }
}

TEST_F(RouteOnMap, TheEndOfTheMapWaitsForItsWorkers) {
  HeldSearch& held = HeldSearch::instance();
  held.honoursFlag = true;
  {
    RouteView view;
    view.active = true;
    view.search = HeldSearch::run;
    view.addPoint(at(0, 0));
    view.addPoint(at(kBlock, 0));
    view.engage({std::make_shared<geo::Layer>()}, 100, true);
    held.waitStarted();
  }
  EXPECT_TRUE(held.hasFinished());
}

// The real search, begun only once its flag is raised: the worker of a
// search cancelled while it runs.
route::Result realSearchOnceCancelled(const route::Layers& layers, const std::vector<geo::Vtx>& waypoints,
                                      double radiusM, bool vehicleMode, const std::atomic<bool>* cancel,
                                      uint64_t vertexLimit) {
  HeldSearch& held = HeldSearch::instance();
  held.run(layers, waypoints, radiusM, vehicleMode, cancel, vertexLimit);
  route::Result r = route::search(layers, waypoints, radiusM, vehicleMode, cancel, vertexLimit);
  std::lock_guard<std::mutex> lock(held.mutex);
  held.answer = r;
  return r;
}

TEST_F(RouteOnMap, RealSearchStopsWhenCancelled) {
  // 600 x 600 streets: uncancelled, seconds of graph build and A*.
  map.layers.push_back(route_test::makeLayer(route_test::squareGrid(600, kBlock)));
  route().active = true;
  route().search = realSearchOnceCancelled;
  route().addPoint(at(0, 0));
  route().addPoint(at(599 * kBlock, 599 * kBlock));
  HeldSearch& held = HeldSearch::instance();
  held.honoursFlag = true;
  held.answer.ok = true;
  engage();
  held.waitStarted();
  route().reset();
  EXPECT_FALSE(route().searching());
  ASSERT_TRUE(waitReal([&] { return route().stopping.empty(); }, 20, [&] { ui.frames(); }));
  std::lock_guard<std::mutex> lock(held.mutex);
  EXPECT_FALSE(held.answer.ok) << "the search saw its flag";
  EXPECT_FALSE(route().result.ok);
}

TEST_F(RouteOnMap, SearchGetsThePointsAndTheMode) {
  route().setVehicleMode(false);
  startHeldSearch();
  HeldSearch& held = HeldSearch::instance();
  EXPECT_EQ(held.waypoints, (std::vector<geo::Vtx>{at(0, 0), at(kBlock, 0)}));
  EXPECT_FALSE(held.vehicle);
}

// [SECTION] The animation

TEST_F(RouteOnMap, AnimationTimeline) {
  route().active = true;
  route().result = eastwardRoute();
  // W = 8 blocks (the eastern edge ends there), so B = v / 3 x W.

  // 1.2 s: B = 3.2 blocks, 0.8 of the two edges from the start (128
  // pixels); the third edge starts at 4 blocks and is not drawn yet; a
  // blinking square where the wavefront is; no route yet.
  frameAt(1.2);
  VertexBox amber = verticesOf(kNetworkLine);
  ASSERT_GT(amber.count, 0);
  EXPECT_NEAR(amber.min.x, 400 - 128, 4);
  EXPECT_NEAR(amber.max.y, 300 + 128, 4);
  EXPECT_LT(amber.max.x, 410) << "the eastern edge is not reached";
  EXPECT_GT(verticesOf(kNetworkOutline).count, 0);
  // 12 x 101.2 = 1214.4: even, so the square is green.
  EXPECT_TRUE(filledRect(ImVec2(400 - 3, 428 - 3), ImVec2(400 + 3, 428 + 3), kBlinkGreen, 0.05f));
  EXPECT_TRUE(filledRect(ImVec2(272 - 3, 300 - 3), ImVec2(272 + 3, 300 + 3), kBlinkGreen, 0.05f));
  EXPECT_EQ(verticesOf(kRouteBlue).count, 0);
  EXPECT_TRUE(pinAt(pixelOf(0, 0), kGreenPin));
  EXPECT_TRUE(pinAt(pixelOf(4 * kBlock, 0), kRedPin));

  // 3.6 s: the whole network at full strength, the route half drawn (80
  // pixels) with a white square at its end.
  frameAt(3.6);
  amber = verticesOf(kNetworkLine);
  EXPECT_NEAR(amber.max.x, 560, 4) << "the eastern edge is drawn";
  VertexBox blue = verticesOf(kRouteBlue);
  ASSERT_GT(blue.count, 0);
  EXPECT_NEAR(blue.max.x, 480, 4);
  EXPECT_TRUE(filledRect(ImVec2(480 - 5, 300 - 5), ImVec2(480 + 5, 300 + 5), kWhite, 0.05f));

  // 5 s: the network at a quarter (outline alpha 50, line 57), the whole
  // route, and arrows 45 and 135 pixels along it: tip 7 pixels ahead, base
  // corners 4 behind and 6 to either side.
  frameAt(5);
  EXPECT_EQ(verticesOf(kNetworkLine).count, 0);
  EXPECT_GT(verticesOf(0x3928C4FF).count, 0);
  EXPECT_GT(verticesOf(0x32003C6E).count, 0);
  EXPECT_NEAR(verticesOf(kRouteBlue).max.x, 560, 4);
  for (float spot : {445.0f, 535.0f}) {
    EXPECT_TRUE(vertexNear(ImVec2(spot + 7, 300), kWhite, 1.5f)) << spot;
    EXPECT_TRUE(vertexNear(ImVec2(spot - 4, 294), kWhite, 1.5f)) << spot;
    EXPECT_TRUE(vertexNear(ImVec2(spot - 4, 306), kWhite, 1.5f)) << spot;
  }
  EXPECT_FALSE(filledRect(ImVec2(560 - 5, 300 - 5), ImVec2(560 + 5, 300 + 5), kWhite, 0.05f))
      << "no end square once complete";
}

TEST_F(RouteOnMap, WithoutAnimationTheRouteIsThereAtOnce) {
  route().active = true;
  route().search = HeldSearch::answerAtOnce;
  HeldSearch::instance().answer = eastwardRoute();
  map.layers.push_back(route_test::makeLayer(route_test::squareGrid(2, kBlock)));
  route().addPoint(at(0, 0));
  route().addPoint(at(4 * kBlock, 0));
  engage(false);
  ASSERT_TRUE(searchEnds());
  ui.frames();
  EXPECT_NEAR(verticesOf(kRouteBlue).max.x, 560, 4);
  EXPECT_TRUE(vertexNear(ImVec2(452, 300), kWhite, 1.5f)) << "the first arrow";
  // The network is complete and has begun to fade from 230.
  int alpha = strongestAlpha(kNetworkLine);
  EXPECT_LT(alpha, 230);
  EXPECT_GT(alpha, 57);
}

// [SECTION] Polylines

// Zoom 16 at the equator on an 800 x 600 canvas: one pixel is 256 grid
// units, at(0, 0) is drawn at (400, 300).
struct RouteLine : testing::Test {
  RouteLine() {
    config.mapLat = config.mapLon = 0;
    config.mapZoom = 16;
    map.beginFrame(config, ImVec2(0, 0), ImVec2(800, 600), 1 / 60.0f, 13);
    project = map.vtxProjector(config);
  }
  // Walks points[0..count) up to distanceM and strokes it; returns where it stopped.
  ImVec2 drawLine(ImDrawList* drawList, const geo::Vtx* points, size_t count, double distanceM,
                  ImVec2 clipMin, ImVec2 clipMax) {
    std::vector<ImVec2> line;
    ImVec2 stop = walkRouteLine(project, points, count, distanceM, line);
    strokeRouteLine(drawList, line, clipMin, clipMax, kRouteBlue, 2);
    return stop;
  }
  ImGuiDriver ui{ImVec2(800, 600)};
  Config config;
  MapView map;
  VtxProjector project;
};

TEST_F(RouteLine, DrawnUpToADistance) {
  // East 100 pixels, then south 100 pixels.
  const geo::Vtx line[] = {at(0, 0), at(25600, 0), at(25600, 25600)};
  const double side = 25600 * 0.009330691929440945;
  struct Case {
    const char* what;
    double distance;
    ImVec2 clipMin, clipMax;
    ImVec2 stop;
    bool drawn;
  };
  const Case cases[] = {
      {"whole", 10 * side, {0, 0}, {800, 600}, {500, 400}, true},
      {"half of the first side", 0.5 * side, {0, 0}, {800, 600}, {450, 300}, true},
      {"a quarter into the second", 1.25 * side, {0, 0}, {800, 600}, {500, 325}, true},
      {"clipped away", 10 * side, {600, 0}, {800, 200}, {500, 400}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImVec2 stop;
    ui.draw = [&] {
      stop = drawLine(ImGui::GetForegroundDrawList(), line, 3, c.distance, c.clipMin, c.clipMax);
    };
    ui.frames();
    EXPECT_NEAR(stop.x, c.stop.x, 0.01);
    EXPECT_NEAR(stop.y, c.stop.y, 0.01);
    EXPECT_EQ(verticesOf(kRouteBlue).count > 0, c.drawn);
  }
}

TEST_F(RouteLine, StepsShorterThanTwoPixelsAreMerged) {
  // 100 pixels east in steps of 1 pixel: drawn as lines of 2 pixels or more.
  std::vector<geo::Vtx> steps;
  for (int i = 0; i <= 100; ++i) steps.push_back(at(256 * i, 0));
  int fine = 0, merged = 0;
  ui.draw = [&] {
    ImDrawList* list = ImGui::GetForegroundDrawList();
    int before = list->VtxBuffer.Size;
    ImVec2 stop = drawLine(list, steps.data(), steps.size(), 1e9, ImVec2(0, 0), ImVec2(800, 600));
    merged = list->VtxBuffer.Size - before;
    EXPECT_NEAR(stop.x, 500, 0.01);
    const geo::Vtx ends[] = {steps.front(), steps.back()};
    before = list->VtxBuffer.Size;
    drawLine(list, ends, 2, 1e9, ImVec2(0, 0), ImVec2(800, 600));
    fine = list->VtxBuffer.Size - before;  // one line
  };
  ui.frames();
  ASSERT_GT(fine, 0);
  EXPECT_EQ(merged, 50 * fine) << "one line per two steps";
}

// [SECTION] For the callers of engage

TEST(RouteCallers, SnapRadiusIsFortyPixelsWithinBounds) {
  struct Case {
    double lat, zoom, metres;
  };
  // cos(lat) x 156543 / 2^zoom x 40, within 60..2000 (worked out by hand).
  const Case cases[] = {
      {0, 16, 95.5462646484375}, {-6.2, 14, 379.9496444}, {60, 16, 60}, {0, 10, 2000}, {0, 22, 60}};
  for (const Case& c : cases)
    EXPECT_NEAR(RouteView::snapRadius(c.lat, c.zoom), c.metres, 1e-6) << c.lat << " " << c.zoom;
}

TEST(RouteCallers, LineLayersAreTheVisibleOnesWithLines) {
  auto lines = route_test::makeLayer(route_test::squareGrid(2, kBlock));
  auto hiddenLines = route_test::makeLayer(route_test::squareGrid(2, kBlock));
  hiddenLines->visible = false;
  route_test::TestLine ring{{{at(0, 0), at(10, 0), at(10, 10), at(0, 0)}}, 0, geo::FeatureKind::Polygon};
  auto polygons = route_test::makeLayer({ring});
  const std::vector<std::shared_ptr<geo::Layer>> layers = {lines, hiddenLines, polygons};
  RouteView view;
  EXPECT_EQ(view.lineLayers(layers), route::Layers({lines}));
  EXPECT_EQ(RouteView::visibleLayers(layers), route::Layers({lines, polygons}));
  // A layer made visible counts again; one removed is forgotten.
  hiddenLines->visible = true;
  EXPECT_EQ(view.lineLayers(layers), route::Layers({lines, hiddenLines}));
  EXPECT_EQ(view.lineLayers({polygons}), route::Layers());
  EXPECT_EQ(view.holdsLines.size(), 1u);
}

}  // namespace
