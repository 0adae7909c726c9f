// The 3D terrain view without a window: the grid over the view or the line
// of sight and its tile zoom, the height exaggeration and light, the camera
// (picking, orbit about the pivot, zoom, pan and their bounds), the drawing
// without tiles, and the middle-button drag in and the buttons out.
#include <gtest/gtest.h>

#include <cmath>

#include "common/translate.h"
#include "engine/core.h"
#include "map/map_view.h"
#include "map/tiles.h"
#include "tests/map/map_pane.h"
#include "tests/support/dted_cells.h"
#include "tests/support/imgui_driver.h"
#include "tests/support/temp_dir.h"

namespace {

// Flat at 500 m (N45 E007); a checkerboard of 0 and 8000 m posts (N46
// E007); a plane rising 2 m per post (30") eastward from 1000 m (N47 E007).
// All level 0.
int flat(int, int) { return 500; }
int rough(int col, int row) { return (col + row) % 2 ? 8000 : 0; }
int risingEast(int col, int) { return 1000 + 2 * col; }

constexpr ImVec2 kCanvasMin(0, 0), kCanvasMax(800, 600);

struct Terrain3d : ::testing::Test {
  static void SetUpTestSuite() {
    dir = new TempDir;
    ASSERT_EQ(makeDtedCell(dir->file("E007/N45.DT0"), 45, 7, 0, flat), "");
    ASSERT_EQ(makeDtedCell(dir->file("E007/N46.DT0"), 46, 7, 0, rough), "");
    ASSERT_EQ(makeDtedCell(dir->file("E007/N47.DT0"), 47, 7, 0, risingEast), "");
  }
  static void TearDownTestSuite() { delete dir; }

  void SetUp() override {
    setLanguage(0);
    config.dtedPath = dir->path;
    ASSERT_TRUE(terrain.ensureSource(config));
    ui.draw = [&] { terrain.draw3d(ImGui::GetBackgroundDrawList(), config, tiles, kCanvasMin, kCanvasMax); };
  }

  // The grid task asked for the area at the tile zoom, done and its grid
  // taken.
  void build(int highestZoom) {
    terrain.buildGrid(highestZoom);
    if (terrain.gridJob.valid()) terrain.gridJob.wait();
    terrain.buildGrid(highestZoom);
  }

  // The view entered over a small area (about 13 km), drawn once its grid
  // has come.
  void enter(double lat, double lon) {
    terrain.begin3d(lat, lon, 0.0005);
    ui.frames();
    EXPECT_EQ(terrain.grid.extent, 0);  // the grid is on its way
    ASSERT_TRUE(terrain.gridJob.valid());
    terrain.gridJob.wait();
    ui.frames();
    ASSERT_GT(terrain.grid.extent, 0);
  }

  static float distance(TerrainView::Vec3 a, TerrainView::Vec3 b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  }

  static TempDir* dir;
  ImGuiDriver ui{ImVec2(800, 600)};
  Config config;
  Tiles tiles;
  TerrainView terrain;
};
TempDir* Terrain3d::dir = nullptr;

}  // namespace

TEST_F(Terrain3d, EnteringAtZoom14) {
  // A 1280-pixel canvas at zoom 14 spans 1280 / 2^22 world units.
  const double extent = 1280 / std::exp2(22);
  terrain.begin3d(45.5, 7.5, extent);
  EXPECT_TRUE(terrain.view3d);
  EXPECT_EQ(terrain.yaw, 0);
  EXPECT_NEAR(terrain.pitch, 55 * M_PI / 180, 1e-5);
  // 1.8 scene units back from the grid centre along the view.
  EXPECT_NEAR(terrain.camera.x, 0, 1e-6);
  EXPECT_NEAR(terrain.camera.y, -1.8 * std::cos(55 * M_PI / 180), 1e-5);
  EXPECT_NEAR(terrain.camera.z, 1.8 * std::sin(55 * M_PI / 180), 1e-5);
  EXPECT_EQ(terrain.grid.extent, 0);  // built with the first frame
  build(19);
  EXPECT_EQ(terrain.grid.extent, extent);
  EXPECT_EQ(terrain.grid.zoom, 13);  // floor(log2(4 / extent)) = floor(log2(13107.2))
  EXPECT_DOUBLE_EQ(terrain.grid.centre[0], (7.5 + 180) / 360);
}

TEST_F(Terrain3d, GridOverTheLineOfSightFollowsTheTileZoom) {
  // A and B 0.01 world units (3.6 degrees) apart east-west: the grid spans
  // 1.35 times that, at tile zoom floor(log2(4 / 0.0135)) = 8.
  terrain.pointCount = 2;
  terrain.pointLat[0] = terrain.pointLat[1] = 45.5;
  terrain.pointLon[0] = 5.7;
  terrain.pointLon[1] = 9.3;
  build(19);
  EXPECT_NEAR(terrain.grid.extent, 0.0135, 1e-12);
  EXPECT_EQ(terrain.grid.zoom, 8);
  auto samples = [&] {
    return static_cast<size_t>(terrain.grid.rows * terrain.grid.samplesPerTile + 1) *
           (terrain.grid.cols * terrain.grid.samplesPerTile + 1);
  };
  EXPECT_EQ(terrain.grid.samplesPerTile, 128 / std::max(terrain.grid.cols, terrain.grid.rows));
  EXPECT_EQ(terrain.grid.heights.size(), samples());

  // A tile source that stops at zoom 6 drapes zoom-6 tiles: the same area
  // gets a grid of its own.
  build(6);
  EXPECT_EQ(terrain.grid.zoom, 6);
  EXPECT_EQ(terrain.grid.heights.size(), samples());
  EXPECT_EQ(terrain.grid.x0, static_cast<int>(std::floor(((7.5 + 180) / 360 - 0.0135 / 2) * 64)));
  // Nothing changed: nothing rebuilt.
  terrain.grid.heights[0] = 12345;
  terrain.buildGrid(6);
  EXPECT_FALSE(terrain.gridJob.valid());
  EXPECT_EQ(terrain.grid.heights[0], 12345);
  build(12);
  EXPECT_EQ(terrain.grid.zoom, 8);
  EXPECT_NE(terrain.grid.heights[0], 12345);
}

TEST_F(Terrain3d, ExaggerationAndLight) {
  // Flat ground: the most exaggeration, the same light everywhere.
  enter(45.5, 7.5);
  EXPECT_EQ(terrain.grid.exaggeration, 8);
  EXPECT_NEAR(terrain.grid.baseHeight, 500, 0.01);
  for (float shade : terrain.grid.shade) ASSERT_NEAR(shade, 1, 1e-5);

  // Posts 8 km apart in height every 650 m: no exaggeration at all.
  enter(46.5, 7.5);
  EXPECT_EQ(terrain.grid.exaggeration, 1);

  // A plane rising 2 m per 30" of longitude, 240 m per degree: lit from
  // the west, by 1.2 x exaggeration x its slope, which is 240 / (40075016.7
  // / 360 x cos(latitude)) at the grid's centre latitude.
  enter(47.5, 7.5);
  ASSERT_EQ(terrain.grid.exaggeration, 8);
  double slope = 240 / (40075016.7 / 360 * std::cos(geo::mercLatitude(terrain.grid.centre[1]) * M_PI / 180));
  int across = terrain.grid.cols * terrain.grid.samplesPerTile + 1;
  size_t middle = static_cast<size_t>(across) * (across / 2) + across / 2;
  EXPECT_NEAR(terrain.grid.shade[middle], 1 + 1.2 * 8 * slope, 1e-4);
}

TEST_F(Terrain3d, PickingAndTheOrbitPivot) {
  enter(45.5, 7.5);
  // The default camera looks at the grid centre from 1.8 units away.
  TerrainView::Vec3 hit;
  ASSERT_TRUE(terrain.pick3d(ImVec2(400, 300), hit));
  EXPECT_LT(distance(hit, {0, 0, 0}), 0.02f);

  // The orbit turns about the terrain point under the press, which stays
  // where it was on the screen.
  const ImVec2 anchor(520, 380);
  terrain.beginDrag3d(anchor);
  terrain.orbit(40, 25);
  ASSERT_TRUE(terrain.pivotValid);
  EXPECT_NEAR(terrain.yaw, 0.24f, 1e-6);
  EXPECT_NEAR(terrain.pitch, 0.95993f + 0.125f, 1e-6);
  ImVec2 screen;
  float depth = 0;
  ASSERT_TRUE(terrain.project3d(terrain.pivot, screen, depth));
  EXPECT_NEAR(screen.x, anchor.x, 0.5);
  EXPECT_NEAR(screen.y, anchor.y, 0.5);
  terrain.orbit(-30, -10);
  ASSERT_TRUE(terrain.project3d(terrain.pivot, screen, depth));
  EXPECT_NEAR(screen.x, anchor.x, 0.5);
  EXPECT_NEAR(screen.y, anchor.y, 0.5);

  // The pitch stops at straight down and at 8 degrees.
  terrain.orbit(0, 1000);
  EXPECT_FLOAT_EQ(terrain.pitch, 1.5707964f);
  terrain.orbit(0, -1000);
  EXPECT_FLOAT_EQ(terrain.pitch, 0.13962634f);
  // Turning all the way round keeps the yaw within -pi..pi.
  terrain.orbit(1100, 0);
  EXPECT_LE(std::abs(terrain.yaw), static_cast<float>(M_PI));
}

TEST_F(Terrain3d, ZoomAndPanStayWithinTheirBounds) {
  enter(45.5, 7.5);
  TerrainView::Vec3 hit;
  ASSERT_TRUE(terrain.pick3d(ImVec2(400, 300), hit));
  terrain.zoom3d(1000, ImVec2(400, 300));
  EXPECT_NEAR(distance(terrain.camera, hit), 0.05f, 1e-3);
  TerrainView::Vec3 before = terrain.camera;
  terrain.zoom3d(0, ImVec2(400, 300));
  terrain.zoom3d(-2, ImVec2(400, 300));
  EXPECT_EQ(distance(terrain.camera, before), 0);

  terrain.zoom3d(0.0001f, ImVec2(400, 300));  // out to 5 units, then held within -3..3
  EXPECT_LE(std::abs(terrain.camera.x), 3);
  EXPECT_LE(std::abs(terrain.camera.y), 3);
  EXPECT_GT(distance(terrain.camera, hit), 3);

  terrain.pan3d(1e6f, -1e6f);
  EXPECT_FLOAT_EQ(terrain.camera.x, -3);
  EXPECT_FLOAT_EQ(terrain.camera.y, -3);
  terrain.pan3d(-1e6f, 1e6f);
  EXPECT_FLOAT_EQ(terrain.camera.x, 3);
  EXPECT_FLOAT_EQ(terrain.camera.y, 3);
}

TEST_F(Terrain3d, DrawnInTheElevationTintAboveTheGround) {
  enter(45.5, 7.5);
  // The camera never sinks below the terrain under it.
  terrain.camera.z = -5;
  ui.frames();
  EXPECT_NEAR(terrain.camera.z, 0.04f, 1e-6);

  // Without tiles the cells carry the tint of 500 m, (180, 180, 91.25),
  // lit 1 (give or take the rounding of the interpolated heights).
  terrain.camera = {0, -1.0324376f, 1.4744737f};
  ui.frames();
  const ImDrawList* list = ImGui::GetBackgroundDrawList();
  int tinted = 0;
  for (const ImDrawVert& v : list->VtxBuffer) {
    int red = v.col & 0xFF, green = v.col >> 8 & 0xFF, blue = v.col >> 16 & 0xFF;
    tinted += v.col >> 24 == 0xFF && std::abs(red - 180) <= 1 && std::abs(green - 180) <= 1 &&
              std::abs(blue - 91) <= 1;
  }
  const int cells =
      terrain.grid.cols * terrain.grid.samplesPerTile * terrain.grid.rows * terrain.grid.samplesPerTile;
  EXPECT_GT(tinted, cells);  // most of the grid is in view
  EXPECT_TRUE(ui.shows("3D - tinggi x8.0"));
  EXPECT_TRUE(ui.shows("N"));

  // A source that can no longer be opened ends the view.
  config.dtedPath = dir->file("none");
  ui.frames();
  EXPECT_FALSE(terrain.view3d);
}

TEST(Terrain3dPane, MiddleDragEntersAndButtonsLeave) {
  setLanguage(0);
  TempDir dir;
  ASSERT_EQ(makeDtedCell(dir.file("E007/N45.DT0"), 45, 7, 0, flat), "");
  ImGuiDriver ui{ImVec2(800, 600)};
  Core core;
  Tiles tiles;
  MapView map;
  core.config.dtedPath = dir.path;
  core.config.mapLat = 45.5;
  core.config.mapLon = 7.5;
  core.config.mapZoom = 11;
  ui.draw = [&] { drawMapPane(map, core, tiles, ImVec2(800, 600)); };
  ui.frames(2);
  ImGuiIO& io = ImGui::GetIO();
  auto middleDrag = [&](ImVec2 from, ImVec2 to) {
    io.AddMousePosEvent(from.x, from.y);
    ui.frames();
    io.AddMouseButtonEvent(ImGuiMouseButton_Middle, true);
    ui.frames();
    for (int i = 1; i <= 4; i++) {
      io.AddMousePosEvent(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
      ui.frames();
      // The grid the first movement asked for, there for the next ones.
      if (map.terrain.gridJob.valid()) map.terrain.gridJob.wait();
    }
    io.AddMouseButtonEvent(ImGuiMouseButton_Middle, false);
    ui.frames();
  };

  // Outside elevation mode the middle button does nothing.
  middleDrag(ImVec2(400, 300), ImVec2(440, 320));
  EXPECT_FALSE(map.terrain.view3d);

  ASSERT_TRUE(ui.click("ELEVASI"));
  middleDrag(ImVec2(400, 300), ImVec2(440, 320));
  ASSERT_TRUE(map.terrain.view3d);
  // Entered over the canvas's width at zoom 11, then turned.
  EXPECT_DOUBLE_EQ(map.terrain.viewExtent, 800 / (256 * std::exp2(11)));
  EXPECT_GT(map.terrain.yaw, 0);
  EXPECT_TRUE(ui.shows("Geser: klik kiri tahan. Putar/miring: tombol tengah tahan"));

  // The wheel moves the camera toward the terrain.
  TerrainView::Vec3 before = map.terrain.camera;
  io.AddMouseWheelEvent(0, 1);
  ui.frames();
  EXPECT_LT(map.terrain.camera.z, before.z);

  ASSERT_TRUE(ui.click("Kembali 2D"));
  EXPECT_FALSE(map.terrain.view3d);
  EXPECT_TRUE(map.terrain.elevationMode);
  middleDrag(ImVec2(400, 300), ImVec2(380, 300));
  ASSERT_TRUE(map.terrain.view3d);
  EXPECT_LT(map.terrain.yaw, 0);  // a fresh camera, turned the other way
  ASSERT_TRUE(ui.click("Tutup elevasi"));
  EXPECT_FALSE(map.terrain.view3d);
  EXPECT_FALSE(map.terrain.elevationMode);
}
