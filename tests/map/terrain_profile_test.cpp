// The line of sight as a person uses it: the map's elevation button, two
// clicks on the map, the panel of the bottom pane with its heights, the
// curvature switch, "Tampilkan" and the chart cursor, over a GDAL-made cell
// of flat ground at 100 m with a north-south ridge of 400 m in the middle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "common/translate.h"
#include "engine/core.h"
#include "map/map_view.h"
#include "map/tiles.h"
#include "tests/map/map_pane.h"
#include "tests/support/dted_cells.h"
#include "tests/support/imgui_driver.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr float kMapHeight = 500;

// Level 0 at N45: 121 lines 30" apart; lines 58 to 62 (7.4833 to 7.5167
// east) are the ridge.
int ridge(int col, int) { return col >= 58 && col <= 62 ? 400 : 100; }

// A (west) and B (east) of the ridge, 0.6 degrees apart on 45.5 north:
// 46.762 km of great circle (haversine on the 6371 km sphere).
constexpr double kLat = 45.5, kLonA = 7.2, kLonB = 7.8;

struct LineOfSight : ::testing::Test {
  static void SetUpTestSuite() {
    dir = new TempDir;
    ASSERT_EQ(makeDtedCell(dir->file("E007/N45.DT0"), 45, 7, 0, ridge), "");
  }
  static void TearDownTestSuite() { delete dir; }

  void SetUp() override {
    setLanguage(0);  // the texts as written
    core.config.dtedPath = dir->path;
    core.config.mapLat = kLat;
    core.config.mapLon = 7.5;
    core.config.mapZoom = 9;
    ui.draw = [&] {
      drawMapPane(map, core, tiles, ImVec2(1000, kMapHeight));
      drawElevationPane(map.terrain, core.config, ImVec2(0, kMapHeight), ImVec2(1000, 800 - kMapHeight));
    };
    ui.frames(2);
  }

  // Elevation mode, then A and B clicked on the map.
  void pickPoints() {
    ASSERT_TRUE(ui.click("ELEVASI"));
    ASSERT_TRUE(map.terrain.elevationMode);
    ASSERT_TRUE(ui.shows("Klik titik A"));
    ui.clickAt(map.toScreen(core.config, kLat, kLonA));
    ASSERT_TRUE(ui.shows("Klik titik B"));
    ui.clickAt(map.toScreen(core.config, kLat, kLonB));
    ASSERT_EQ(map.terrain.pointCount, 2);
    settle();
    // The clicks land within a pixel of the places (the mouse moves by
    // whole pixels); the rest works on the places themselves.
    for (int i = 0; i < 2; i++) {
      ImVec2 place = map.toScreen(core.config, kLat, i == 0 ? kLonA : kLonB);
      ImVec2 picked = map.toScreen(core.config, map.terrain.pointLat[i], map.terrain.pointLon[i]);
      ASSERT_LE(std::abs(place.x - picked.x) + std::abs(place.y - picked.y), 2) << i;
      map.terrain.pointLat[i] = kLat;
    }
    map.terrain.pointLon[0] = kLonA;
    map.terrain.pointLon[1] = kLonB;
  }

  // The line-of-sight task done and its answer taken by the map.
  void settle() {
    for (int i = 0; i < 10 && (map.terrain.losJob.valid() || map.terrain.losWaiting); i++) {
      if (map.terrain.losJob.valid()) map.terrain.losJob.wait();
      ui.frames();
    }
    ASSERT_FALSE(map.terrain.losJob.valid() || map.terrain.losWaiting);
  }

  // The count-th item (from 0) with this whole label.
  const DrawnItem* nth(const std::string& label, int count) const {
    for (const DrawnItem& item : ui.items)
      if (item.label == label && count-- == 0) return &item;
    return nullptr;
  }
  void clickItem(const DrawnItem* item) {
    ASSERT_NE(item, nullptr);
    ui.clickAt(item->centre());
  }
  // Types metres into the height field of point A (0) or B (1), replacing it.
  void typeHeight(int point, const char* metres) {
    clickItem(nth("##h", point));
    ImGui::GetIO().AddInputCharactersUTF8(metres);
    ui.frames(2);
  }
  // The number before text in the first drawn run that holds text.
  double numberBefore(const std::string& text) const {
    const DrawnText* run = ui.findText(text);
    if (!run) return NAN;
    size_t end = run->text.find(text);
    size_t start = run->text.find_last_of(' ', end - 2);
    return std::atof(run->text.substr(start == std::string::npos ? 0 : start + 1).c_str());
  }

  static TempDir* dir;
  ImGuiDriver ui{ImVec2(1000, 800)};
  Core core;
  Tiles tiles;
  MapView map;
};
TempDir* LineOfSight::dir = nullptr;

}  // namespace

TEST_F(LineOfSight, BlockedByTheRidgeThenClearOverIt) {
  pickPoints();
  // Both points stand on the 100 m plain; a third click adds nothing.
  EXPECT_FLOAT_EQ(map.terrain.height[0], 100);
  EXPECT_FLOAT_EQ(map.terrain.height[1], 100);
  ui.clickAt(map.toScreen(core.config, kLat, 7.4));
  EXPECT_EQ(map.terrain.pointCount, 2);
  EXPECT_TRUE(ui.shows("DTED (100 m)"));

  // Antennas at 150 m: the ridge blocks. The obstruction starts where the
  // ground (rising from 100 m at 7.4750 to 400 m at 7.4833 east) meets the
  // sight line less the earth's bulge there (32 m): 7.4755 east, 0.2755
  // degrees of 77.94 km from A.
  clickItem(nth("Isi (m dpl)", 0));
  clickItem(nth("Isi (m dpl)", 1));
  typeHeight(0, "150");
  typeHeight(1, "150");
  ASSERT_TRUE(ui.click("Tampilkan"));
  settle();
  ASSERT_TRUE(map.terrain.profileShown);
  EXPECT_FLOAT_EQ(map.terrain.usedHeight[0], 150);
  EXPECT_TRUE(ui.shows("46.76 km - tertutup mulai "));
  double blockedKm = numberBefore("km dari A");
  EXPECT_GT(blockedKm, 21.40);
  EXPECT_LT(blockedKm, 21.60);
  // The cursor sits on the obstruction and says so.
  EXPECT_NEAR(map.terrain.cursorKm, blockedKm, 0.005);
  EXPECT_TRUE(ui.shows("- TERTUTUP"));

  // Antennas at 1000 m: clear; the least clearance is over the ridge in
  // the middle, 1000 - 400 - 32.18 m of bulge.
  typeHeight(0, "1000");
  typeHeight(1, "1000");
  EXPECT_FALSE(map.terrain.profileShown);  // an edited height hides the old result
  ASSERT_TRUE(ui.click("Tampilkan"));
  settle();
  EXPECT_TRUE(ui.shows("46.76 km - LOS bebas, celah minimum 568 m"));
  EXPECT_TRUE(ui.shows("Tanah 400 m | garis 1000 m | celah 567 m - bebas"));

  // Without the bulge the clearance is 600 m.
  ASSERT_TRUE(ui.click("Kelengkungan bumi (k=4/3)"));
  EXPECT_FALSE(map.terrain.profileShown);
  EXPECT_FALSE(ui.shows("LOS bebas"));
  ASSERT_TRUE(ui.click("Tampilkan"));
  settle();
  EXPECT_TRUE(ui.shows("LOS bebas, celah minimum 600 m"));
}

TEST_F(LineOfSight, TypedHeightsStayWithinTheirBounds) {
  pickPoints();
  clickItem(nth("Isi (m dpl)", 0));
  EXPECT_TRUE(map.terrain.manualHeight[0]);
  EXPECT_FLOAT_EQ(map.terrain.height[0], 100);  // starts from the terrain's height
  typeHeight(0, "25000");
  EXPECT_FLOAT_EQ(map.terrain.height[0], 20000);
  typeHeight(0, "-800");
  EXPECT_FLOAT_EQ(map.terrain.height[0], -500);
  // Back to the terrain's height.
  ASSERT_TRUE(ui.click("dted"));
  EXPECT_FALSE(map.terrain.manualHeight[0]);
}

TEST_F(LineOfSight, TheEndsOfTheSliderAreAlwaysClear) {
  pickPoints();
  ASSERT_TRUE(ui.click("Tampilkan"));
  settle();  // 100 m antennas on 100 m ground: the bulge blocks at once
  ASSERT_EQ(map.terrain.profile.firstBlocked, 1);
  for (float km : {0.0f, 46.7625f, 60.0f}) {
    map.terrain.cursorKm = km;
    ui.frames();
    EXPECT_TRUE(ui.shows("celah 0 m - bebas")) << km;
  }
  map.terrain.cursorKm = 10;
  ui.frames();
  EXPECT_TRUE(ui.shows("- TERTUTUP"));
}

TEST_F(LineOfSight, TheSliderTakesOnlyDistancesOnThePath) {
  pickPoints();
  ASSERT_TRUE(ui.click("Tampilkan"));
  settle();
  ASSERT_TRUE(map.terrain.profileShown);
  const float lengthKm = 46.7625f;
  // Ctrl+click turns the slider into a text field.
  for (const char* typed : {"500", "-20"}) {
    ASSERT_TRUE(ui.click("##cursor", {}, ImGuiMod_Ctrl));
    for (int i = 0; i < 10; ++i) ui.press(ImGuiKey_Backspace);
    ImGui::GetIO().AddInputCharactersUTF8(typed);
    ui.frames();
    ui.press(ImGuiKey_Enter);
    EXPECT_NEAR(map.terrain.cursorKm, typed[0] == '-' ? 0 : lengthKm, 0.01) << typed;
  }
}

TEST_F(LineOfSight, PickingAgainAndClosing) {
  pickPoints();
  ASSERT_TRUE(ui.click("Tampilkan"));
  settle();
  ASSERT_TRUE(ui.click("Ulangi titik"));
  EXPECT_EQ(map.terrain.pointCount, 0);
  EXPECT_FALSE(map.terrain.profileShown);
  EXPECT_TRUE(map.terrain.elevationMode);
  EXPECT_TRUE(ui.shows("Klik titik A"));
  ui.clickAt(map.toScreen(core.config, kLat, kLonA));
  ui.clickAt(map.toScreen(core.config, kLat, kLonB));
  EXPECT_EQ(map.terrain.pointCount, 2);

  // The panel's "Tutup" leaves elevation mode; so does the map's button.
  ASSERT_TRUE(ui.click("Tutup", "##bottom"));
  EXPECT_FALSE(map.terrain.elevationMode);
  EXPECT_EQ(map.terrain.pointCount, 0);
  ASSERT_TRUE(ui.click("ELEVASI"));
  ASSERT_TRUE(ui.click("Tutup elevasi"));
  EXPECT_FALSE(map.terrain.elevationMode);
}

TEST_F(LineOfSight, WithoutDataThePanelSaysWhatIsMissing) {
  core.config.dtedPath.clear();
  ASSERT_TRUE(ui.click("ELEVASI"));
  EXPECT_TRUE(map.pickDted);  // the interface is asked for a DTED file
  EXPECT_TRUE(ui.shows("Pilih file DTED dulu"));
  core.config.dtedPath = dir->file("nowhere");
  ui.frames();
  EXPECT_TRUE(map.terrain.openFailed);
  EXPECT_TRUE(ui.shows("Data DTED tidak bisa dibaca"));
}

// The map line of a profile whose first obstruction is sample 1000 of 2001
// over 200 km: green up to the middle, red after it.
TEST(LineOfSightMap, RedFromTheFirstObstruction) {
  setLanguage(0);
  ImGuiDriver ui;
  TerrainView terrain;
  terrain.elevationMode = true;
  terrain.pointCount = 2;
  terrain.pointLat[0] = terrain.pointLat[1] = 0;
  terrain.pointLon[0] = 0;
  terrain.pointLon[1] = 1.8;
  terrain.profileShown = true;
  terrain.profile.lengthM = 200000;
  terrain.profile.ground.assign(2001, 0);
  terrain.profile.terrain.assign(2001, 0);
  terrain.profile.sight.assign(2001, 10);
  terrain.profile.firstBlocked = 1000;
  terrain.profile.terrain[1000] = 20;
  int green = 0, red = 0;
  ui.draw = [&] {
    ImDrawList* list = ImGui::GetForegroundDrawList();
    int first = list->VtxBuffer.Size;
    terrain.drawLos(list, [](double lat, double lon) {
      return ImVec2(static_cast<float>(100 + 400 * lon), static_cast<float>(300 - 400 * lat));
    });
    for (int i = first; i < list->VtxBuffer.Size; i++) {
      green += list->VtxBuffer[i].col == 0xFF5ADC3C;
      red += list->VtxBuffer[i].col == 0xFF323CEB;
    }
  };
  ui.frames();
  // 96 pieces of the same length: 48 of each.
  ASSERT_GT(green, 0);
  EXPECT_EQ(green, red);

  // The result line reads the obstruction's distance from A (a source
  // without cells stands in for the one the profile came from).
  Config config;
  config.dtedPath = terrain.sourcePath = "cells";
  terrain.source = std::make_shared<dted::Source>();
  ui.draw = [&] { drawElevationPane(terrain, config, ImVec2(0, 0), ImVec2(800, 400)); };
  ui.frames(2);
  EXPECT_TRUE(ui.shows("200.00 km - tertutup mulai 100.00 km dari A"));
}
