// The map pane's frame as a person uses it: the right-click menu and what
// each of its items changes, the pointer position at the bottom left and
// the tile source's credit line at the bottom right. The pane fills an
// 800 x 600 window at zoom 10 about (0, 0) unless a case says otherwise.
#include <gtest/gtest.h>

#include <cmath>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/map_view.h"
#include "map/tiles.h"
#include "tests/map/drawn_shapes.h"
#include "tests/map/map_pane.h"
#include "tests/support/imgui_driver.h"

namespace {

struct MapFrame : testing::Test {
  Core core;
  Tiles tiles;  // not started: what the map asks for stays queued
  MapView map;
  ImVec2 window{800, 600};
  ImGuiDriver ui{ImVec2(800, 600)};

  void SetUp() override {
    paneView(core.config);
    core.config.callsign = "YB0OWN";
    core.config.lat = latAt(100);
    core.config.lon = lonAt(100);
    ui.draw = [this] { drawMapPane(map, core, tiles, window); };
    ui.frames(2);
  }

  // A right click at pos opens the menu; false when it did not show.
  bool rightClick(ImVec2 pos) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(pos.x, pos.y);
    ui.frames(2);  // the canvas counts as hovered a frame after the pointer came
    io.AddMouseButtonEvent(ImGuiMouseButton_Right, true);
    ui.frames();
    io.AddMouseButtonEvent(ImGuiMouseButton_Right, false);
    ui.frames(2);  // a new popup is measured in its first frame
    return ui.find(tr("Pusatkan peta di sini")) != nullptr;
  }
  bool pick(const char* item) { return ui.click(tr(item)); }
};

TEST_F(MapFrame, MenuShowsTheClickedPosition) {
  ASSERT_TRUE(rightClick(ImVec2(600, 200)));
  EXPECT_TRUE(ui.shows(format("%.5f, %.5f", latAt(200), lonAt(600))));
  EXPECT_NEAR(map.menuLat, latAt(200), 1e-9);
  EXPECT_NEAR(map.menuLon, lonAt(600), 1e-9);
  for (const char* item : {"Jadikan posisi stasiun saya", "Pusatkan ke stasiun saya", "Pilih data DTED..."})
    EXPECT_TRUE(ui.find(tr(item))) << item;
  // A left click elsewhere closes it without doing anything.
  ui.clickAt(ImVec2(50, 550));
  EXPECT_FALSE(ui.find(tr("Pusatkan peta di sini")));
  EXPECT_EQ(core.config.mapLat, 0);
  EXPECT_FALSE(map.pickDted);
}

TEST_F(MapFrame, MakeThisMyStationsPosition) {
  ASSERT_TRUE(rightClick(ImVec2(600, 200)));
  ASSERT_TRUE(pick("Jadikan posisi stasiun saya"));
  EXPECT_NEAR(core.config.lat, latAt(200), 1e-9);
  EXPECT_NEAR(core.config.lon, lonAt(600), 1e-9);
  EXPECT_EQ(core.config.mapLat, 0) << "the view stays";
  // The own station is drawn there: its label beside the symbol (26 px).
  EXPECT_TRUE(labelBoxAt(ImVec2(600 + 13 + 2, 200 - 7)));
}

TEST_F(MapFrame, CentreTheMapHereLeavesFollowMode) {
  core.config.navFollow = true;
  core.config.lat = core.config.lon = 0;  // following keeps the centre on the own station
  ui.frames();
  ASSERT_TRUE(rightClick(ImVec2(600, 200)));
  ASSERT_TRUE(pick("Pusatkan peta di sini"));
  EXPECT_FALSE(core.config.navFollow);
  EXPECT_NEAR(core.config.mapLat, latAt(200), 1e-9);
  EXPECT_NEAR(core.config.mapLon, lonAt(600), 1e-9);
  EXPECT_EQ(core.config.mapZoom, 10);
}

TEST_F(MapFrame, CentreOnMyStationKeepsFollowModeAsItIs) {
  ASSERT_TRUE(rightClick(ImVec2(600, 200)));
  ASSERT_TRUE(pick("Pusatkan ke stasiun saya"));
  EXPECT_NEAR(core.config.mapLat, latAt(100), 1e-12);
  EXPECT_NEAR(core.config.mapLon, lonAt(100), 1e-12);
  EXPECT_FALSE(core.config.navFollow);
  EXPECT_EQ(core.config.mapZoom, 10);
}

TEST_F(MapFrame, ChooseDtedDataAsksTheInterface) {
  ASSERT_TRUE(rightClick(ImVec2(300, 400)));
  ASSERT_TRUE(pick("Pilih data DTED..."));
  EXPECT_TRUE(map.pickDted);
  EXPECT_EQ(core.config.mapLat, 0);
}

TEST_F(MapFrame, PointerPositionWhileHovered) {
  ui.hover(ImVec2(600, 200));
  ui.frames();
  const std::string text = format("%.5f, %.5f  z10.0", latAt(200), lonAt(600));
  EXPECT_TRUE(ui.shows(text));
  // At the bottom left, a font size and 2 pixels above the bottom edge.
  EXPECT_TRUE(labelBoxAt(ImVec2(4, 600 - 13 - 2)));
  ui.hover(ImVec2(-10, -10));
  ui.frames();
  EXPECT_FALSE(ui.shows("z10.0"));
}

TEST_F(MapFrame, CreditLineOfTheTileSource) {
  // OpenStreetMap's row, its tiles never fetched here.
  tiles.source = 0;
  tiles.urlTemplate = "http://127.0.0.1:9/{z}/{x}/{y}.png";
  ui.hover(ImVec2(600, 200));
  ui.frames();
  const char* credit = "(c) OpenStreetMap contributors";
  ASSERT_TRUE(ui.shows(credit));
  const ImVec2 size = ImGui::CalcTextSize(credit);
  EXPECT_TRUE(labelBoxAt(ImVec2(800 - size.x - 4, 600 - size.y - 2)));
  // Wide enough: the pointer position stays on the bottom row beside it.
  EXPECT_TRUE(labelBoxAt(ImVec2(4, 600 - 13 - 2)));
  EXPECT_FLOAT_EQ(map.barLift(ImVec2(size.x, size.y + 2)), 13 + 2);

  // The custom source names no one: no credit line.
  tiles.source = 5;
  ui.frames();
  EXPECT_FALSE(ui.shows(credit));
}

TEST_F(MapFrame, NarrowCanvasLiftsThePositionAboveTheCredit) {
  tiles.source = 4;  // OpenTopoMap: the longest credit line
  tiles.urlTemplate = "http://127.0.0.1:9/{z}/{x}/{y}.png";
  window = ImVec2(480, 300);
  ui.hover(ImVec2(200, 100));
  ui.frames(2);
  const char* credit = "(c) OpenStreetMap contributors, SRTM, OpenTopoMap (CC-BY-SA)";
  const ImVec2 size = ImGui::CalcTextSize(credit, nullptr, false, 480 - 8);
  ASSERT_TRUE(labelBoxAt(ImVec2(480 - size.x - 4, 300 - size.y - 2)));
  // The position sits a credit line (its height + 2) higher, and so does
  // the map bar.
  EXPECT_TRUE(labelBoxAt(ImVec2(4, 300 - (size.y + 2) - 13 - 2)));
  EXPECT_FLOAT_EQ(map.barLift(ImVec2(size.x, size.y + 2)), size.y + 2 + 13 + 2);
}

}  // namespace
