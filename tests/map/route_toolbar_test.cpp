// The routing mode reached the way a person reaches it: the map pane's
// toolbar and right-click menu, driven through ImGui's input. The pane fills
// an 800 x 600 window at zoom 16 over the equator, where the grid point
// at(dx, dy) is drawn at (400 + dx / 256, 300 + dy / 256); the streets are
// 40-pixel blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "common/translate.h"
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

constexpr int64_t kBlock = 10240;  // 40 pixels
constexpr ImU32 kRouteBlue = 0xFFFF5A1E;

ImVec2 pixelOf(int64_t dx, int64_t dy) { return ImVec2(400 + dx / 256.0f, 300 + dy / 256.0f); }

// A search that only counts the layers it was given and finds no line.
std::atomic<size_t> layersSearched{0};
route::Result countLayers(const route::Layers& layers, const std::vector<geo::Vtx>&, double, bool,
                          const std::atomic<bool>*, uint64_t) {
  layersSearched = layers.size();
  route::Result r;
  r.message = route::noLineNearPoint;
  r.failedLeg = 0;
  return r;
}

std::shared_ptr<geo::Layer> polygons() {
  route_test::TestLine ring{
      {{at(0, 0), at(kBlock, 0), at(kBlock, kBlock), at(0, 0)}}, 0, geo::FeatureKind::Polygon};
  return route_test::makeLayer({ring});
}

struct RouteToolbar : testing::Test {
  Core core;
  Tiles tiles;  // not started
  MapView map;
  ImGuiDriver ui{ImVec2(800, 600)};

  void SetUp() override {
    setLanguage(1);
    core.config.mapLat = core.config.mapLon = 0;
    core.config.mapZoom = 16;
    ui.draw = [this] { drawMapPane(map, core, tiles); };
    ui.frames(2);
  }
  void addStreets() { map.layers.push_back(route_test::makeLayer(route_test::squareGrid(5, kBlock))); }
  bool searchEnds() {
    return waitReal([&] { return !map.route.searching(); }, 20, [&] { ui.frames(); });
  }
  // A right click at pos opens the map's menu; false when it did not show.
  bool rightClick(ImVec2 pos) {
    ui.rightClickAt(pos);
    return ui.find("Centre the map here") != nullptr;
  }
  // Clicks the menu's item with this label (the toolbar has items of the
  // same names); false when the menu shows none.
  bool pickInMenu(const std::string& label) {
    for (const DrawnItem& item : ui.items)
      if (item.label == label && item.window.rfind("##Popup", 0) == 0) {
        ui.clickAt(item.centre());
        return true;
      }
    return false;
  }
};

TEST_F(RouteToolbar, RouteButtonOnlyWithLineLayers) {
  EXPECT_FALSE(ui.find("ROUTE"));
  EXPECT_TRUE(ui.find("ELEVATION"));
  map.layers.push_back(polygons());
  ui.frames();
  EXPECT_FALSE(ui.find("ROUTE")) << "polygons offer nothing to route on";
  addStreets();
  map.layers.back()->visible = false;
  ui.frames();
  EXPECT_FALSE(ui.find("ROUTE")) << "nor do hidden lines";
  map.layers.back()->visible = true;
  ui.frames();
  EXPECT_TRUE(ui.find("ROUTE"));
  EXPECT_TRUE(ui.find("ELEVATION"));
}

TEST_F(RouteToolbar, ClickWaypointsEngageAndExport) {
  addStreets();
  ui.frames();
  ASSERT_TRUE(ui.click("ROUTE"));
  EXPECT_TRUE(map.route.active);
  EXPECT_TRUE(ui.shows("Click point A"));
  EXPECT_TRUE(ui.find("Close route"));
  EXPECT_TRUE(map.route.points.empty()) << "the button's click sets no waypoint";

  ui.clickAt(pixelOf(0, 0));
  EXPECT_TRUE(ui.shows("Click point B"));
  ui.click("ENGAGE");
  EXPECT_FALSE(map.route.searching()) << "ENGAGE waits for a second point";
  ui.clickAt(pixelOf(4 * kBlock, 4 * kBlock));
  EXPECT_TRUE(ui.shows("2 points - press ENGAGE"));

  ASSERT_TRUE(ui.click("ENGAGE"));
  EXPECT_EQ(map.route.points.size(), 2u);
  ASSERT_TRUE(searchEnds());
  ui.frames();
  ASSERT_TRUE(map.route.result.ok);
  EXPECT_TRUE(ui.shows("0.76 km | Right-click: close / export")) << "eight 40-pixel blocks";
  // With the setting "animations" on, the route shows from 3 s on.
  EXPECT_EQ(verticesOf(kRouteBlue).count, 0);
  map.route.animationStart -= 5;
  ui.frames();
  EXPECT_GT(verticesOf(kRouteBlue).count, 0);

  ASSERT_TRUE(rightClick(pixelOf(2 * kBlock, 6 * kBlock)));
  EXPECT_EQ(map.route.points.size(), 2u) << "a right click sets no waypoint";
  ASSERT_TRUE(pickInMenu("Export GPX..."));
  EXPECT_TRUE(map.exportGpx);

  map.exportGpx = false;
  ASSERT_TRUE(rightClick(pixelOf(2 * kBlock, 6 * kBlock)));
  ASSERT_TRUE(pickInMenu("Close route"));
  EXPECT_FALSE(map.route.active);
  EXPECT_TRUE(map.route.points.empty());
  EXPECT_TRUE(ui.find("ROUTE"));
}

TEST_F(RouteToolbar, WithoutAnimationsTheRouteIsDrawnAtOnce) {
  core.config.animations = false;
  addStreets();
  ui.frames();
  ui.click("ROUTE");
  ui.clickAt(pixelOf(0, 0));
  ui.clickAt(pixelOf(4 * kBlock, 0));
  ui.click("ENGAGE");
  ASSERT_TRUE(searchEnds());
  ui.frames();
  EXPECT_GT(verticesOf(kRouteBlue).count, 0);
}

TEST_F(RouteToolbar, PointButtonsAndModeButton) {
  addStreets();
  ui.frames();
  ui.click("ROUTE");
  ui.click("Remove last point");
  ui.click("Reset");
  EXPECT_TRUE(map.route.active) << "disabled without points";
  for (int64_t k = 0; k < 3; ++k) ui.clickAt(pixelOf(k * kBlock, 0));
  ASSERT_EQ(map.route.points.size(), 3u);
  ASSERT_TRUE(ui.click("Remove last point"));
  EXPECT_EQ(map.route.points.size(), 2u);
  ASSERT_TRUE(ui.click("Reset"));
  EXPECT_TRUE(map.route.points.empty());
  EXPECT_TRUE(map.route.active) << "Reset keeps the mode";

  ASSERT_TRUE(ui.click("Mode: vehicle"));
  EXPECT_FALSE(map.route.vehicleMode);
  const DrawnItem* mode = ui.find("Mode: free");
  ASSERT_NE(mode, nullptr);
  ui.hover(mode->centre());
  ui.frames(60);  // the tooltip comes after a moment's hover
  EXPECT_TRUE(ui.shows("Free: every line, both directions."));
  ASSERT_TRUE(ui.click("Mode: free"));
  EXPECT_TRUE(map.route.vehicleMode);
}

TEST_F(RouteToolbar, RoutingAndElevationExcludeEachOther) {
  addStreets();
  ui.frames();
  ui.click("ROUTE");
  ui.clickAt(pixelOf(0, 0));
  ASSERT_TRUE(ui.click("ELEVATION"));
  EXPECT_FALSE(map.route.active);
  EXPECT_TRUE(map.route.points.empty());
  EXPECT_TRUE(map.terrain.elevationMode);
  EXPECT_TRUE(map.pickDted) << "no DTED data yet";
  ASSERT_TRUE(ui.click("ROUTE"));
  EXPECT_TRUE(map.route.active);
  EXPECT_FALSE(map.terrain.elevationMode);
}

// The toolbar's ENGAGE passes the line layers; the menu's every visible layer.
TEST_F(RouteToolbar, MenuEngageTakesEveryVisibleLayer) {
  addStreets();
  map.layers.push_back(polygons());
  map.route.search = countLayers;
  ui.frames();
  ui.click("ROUTE");
  ui.clickAt(pixelOf(0, 0));
  ui.clickAt(pixelOf(kBlock, 0));
  ui.click("ENGAGE");
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(layersSearched, 1u);

  ASSERT_TRUE(rightClick(pixelOf(2 * kBlock, 6 * kBlock)));
  ASSERT_TRUE(pickInMenu("ENGAGE"));
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(layersSearched, 2u);

  // Only polygons visible: the toolbar asks for a line layer, the menu
  // still searches.
  map.layers.front()->visible = false;
  ui.frames();
  ui.click("ENGAGE");
  EXPECT_FALSE(map.route.searching());
  ui.frames();
  EXPECT_TRUE(ui.shows("Load a line layer (SHP/GeoJSON) first"));
  ASSERT_TRUE(rightClick(pixelOf(2 * kBlock, 6 * kBlock)));
  ASSERT_TRUE(pickInMenu("ENGAGE"));
  ASSERT_TRUE(searchEnds());
  EXPECT_EQ(layersSearched, 1u);
  ui.frames();
  EXPECT_TRUE(ui.shows("no line near the point (A - B)"));
  EXPECT_FALSE(ui.find("Export GPX...")) << "the menu closed";
}

}  // namespace
