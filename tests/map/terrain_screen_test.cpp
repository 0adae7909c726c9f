// The terrain as a person sees it, under Xvfb with the OpenGL 3 backend:
// the hillshade with contours over the tiles of the loopback tile server,
// the profile panel under the map with a blocked and a clear path, and the
// 3D view from two angles. The pictures are kept for a reviewer when
// SKELVO_SCREENS is set.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/translate.h"
#include "engine/core.h"
#include "map/map_view.h"
#include "map/texture.h"
#include "map/tile_sources.h"
#include "map/tiles.h"
#include "tests/map/map_pane.h"
#include "tests/map/map_screen.h"
#include "tests/support/dted_cells.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graphics_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tile_server.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800, kMapHeight = 540;

// Hills and valleys between about 200 and 1700 m over N45 E007 (level 1).
int hills(int col, int row) {
  double x = col / 1200.0, y = row / 1200.0;
  return static_cast<int>(
      std::lround(900 + 500 * std::sin(14 * x + 1) * std::cos(11 * y) + 250 * std::sin(40 * x + 29 * y)));
}

// Colours the terrain draws in (red, green, blue).
constexpr Picture::Rgb kMajorContour{0x5A, 0x28, 0x00};
constexpr Picture::Rgb kChartBackground{0x14, 0x1C, 0x34};
constexpr Picture::Rgb kBlockedBar{0xC8, 0x3C, 0x32};
constexpr Picture::Rgb kFreeLine{0x3C, 0xDC, 0x5A};
constexpr Picture::Rgb kBlockedLine{0xEB, 0x3C, 0x32};
constexpr Picture::Rgb k3dBackground{0x12, 0x18, 0x30};

class TerrainScreen : public MapScreenTest {
 protected:
  TerrainScreen() : MapScreenTest(kWidth, kHeight) {}
  static void SetUpTestSuite() {
    cells = new TempDir;
    ASSERT_EQ(makeDtedCell(cells->file("E007/N45.DT1"), 45, 7, 1, hills), "");
  }
  static void TearDownTestSuite() { delete cells; }

  void SetUp() override {
    setLanguage(0);
    MapScreenTest::SetUp();
    Config& config = core.config;
    config.dtedPath = cells->path;
    config.mapLat = 45.45;
    config.mapLon = 7.5;
    config.mapZoom = 11;
  }

  // The map pane over the bottom pane, as the interface lays them.
  void drawPanes() override {
    drawMapPane(map, core, tiles, ImVec2(kWidth, kMapHeight));
    drawElevationPane(map.terrain, core.config, ImVec2(0, kMapHeight), ImVec2(kWidth, kHeight - kMapHeight));
  }

  // Frames until the tiles asked for and the terrain picture (and the 3D
  // grid) have arrived.
  Picture settled() {
    waitReal([&] { return !map.terrain.job.valid() && !map.terrain.gridJob.valid() && tilesArrived(tiles); },
             30, [&] { frame(); });
    return frame();
  }

  // A across the hills to B, antennas at the given heights above sea
  // level, or above the ground.
  void profileAt(float height, bool aboveGround = false) {
    TerrainView& terrain = map.terrain;
    ASSERT_TRUE(terrain.ensureSource(core.config));
    terrain.elevationMode = true;
    terrain.pointCount = 0;
    terrain.addPoint(45.38, 7.22);
    terrain.addPoint(45.52, 7.80);
    settle();
    for (int i = 0; i < 2; i++) {
      terrain.manualHeight[i] = true;
      terrain.height[i] = aboveGround ? terrain.terrainHeight[i] + height : height;
    }
    terrain.computeProfile();
    settle();
  }
  // The line-of-sight task done and its answer taken.
  void settle() {
    TerrainView& terrain = map.terrain;
    while (terrain.losJob.valid() || terrain.losWaiting) {
      if (terrain.losJob.valid()) terrain.losJob.wait();
      terrain.pollLos();
    }
  }

  static TempDir* cells;
};
TempDir* TerrainScreen::cells = nullptr;

}  // namespace

TEST_F(TerrainScreen, HillshadeWithContours) {
  core.config.dted = true;
  core.config.contour = 50;
  Picture picture = settled();
  keepScreen(picture, "terrain-map-hillshade-contours.png");
  ASSERT_GT(map.terrain.picture.w, 0);
  // The 250 m lines in their dark brown, and the shaded tint over the rest
  // of the canvas: no pixel of the tiles' own flat colours is left.
  EXPECT_GT(picture.share(0, 0, kWidth, kMapHeight, kMajorContour, 3), 0.002);
  int tileColoured = 0;
  for (int y = 60; y < kMapHeight - 60; y += 7)
    for (int x = 0; x < kWidth; x += 7)
      for (const auto& [key, entry] : tiles.cache) {
        int z = 0, tx = 0, ty = 0;
        if (std::sscanf(key.c_str(), "%d/%d/%d", &z, &tx, &ty) != 3) continue;
        TileServer::Rgb c = TileServer::tileColour(z, tx, ty);
        tileColoured += near(picture.at(x, y), {c.r, c.g, c.b}, 1);
      }
  EXPECT_EQ(tileColoured, 0);
}

TEST_F(TerrainScreen, ProfilePanelWithABlockedAndAClearPath) {
  profileAt(150, true);
  ASSERT_GE(map.terrain.profile.firstBlocked, 0);
  Picture blocked = settled();
  keepScreen(blocked, "terrain-profile-blocked.png");
  // The chart with red bars under the map, the map line red past the hill.
  EXPECT_GT(blocked.share(0, kMapHeight, kWidth, kHeight, kChartBackground, 2), 0.05);
  EXPECT_GT(blocked.share(0, kMapHeight, kWidth, kHeight, kBlockedBar, 2), 0.001);
  EXPECT_GT(blocked.share(0, 0, kWidth, kMapHeight, kBlockedLine, 2), 0.0005);
  EXPECT_GT(blocked.share(0, 0, kWidth, kMapHeight, kFreeLine, 2), 0.0001);

  profileAt(2500);
  ASSERT_LT(map.terrain.profile.firstBlocked, 0);
  Picture clear = frame();
  keepScreen(clear, "terrain-profile-clear.png");
  EXPECT_GT(clear.share(0, kMapHeight, kWidth, kHeight, kChartBackground, 2), 0.05);
  EXPECT_EQ(clear.share(0, kMapHeight, kWidth, kHeight, kBlockedBar, 2), 0);
  EXPECT_EQ(clear.share(0, 0, kWidth, kMapHeight, kBlockedLine, 2), 0);
  EXPECT_GT(clear.share(0, 0, kWidth, kMapHeight, kFreeLine, 2), 0.001);
}

TEST_F(TerrainScreen, ThreeDViewFromTwoAngles) {
  core.config.dted = true;
  profileAt(150, true);
  map.terrain.begin3d(core.config.mapLat, core.config.mapLon,
                      kWidth / (256 * std::exp2(core.config.mapZoom)));
  Picture north = settled();
  keepScreen(north, "terrain-3d-north.png");
  // The terrain fills most of the canvas; the line of sight is on it.
  EXPECT_LT(north.share(0, 0, kWidth, kMapHeight, k3dBackground, 2), 0.5);
  EXPECT_GT(north.share(0, 0, kWidth, kMapHeight, kBlockedLine, 2), 0.0002);

  // Turned toward the east and tilted down about the middle of the screen.
  map.terrain.beginDrag3d(ImVec2(kWidth / 2.0f, kMapHeight / 2.0f));
  map.terrain.orbit(150, 60);
  map.terrain.dragging = false;
  Picture turned = settled();
  keepScreen(turned, "terrain-3d-turned.png");
  EXPECT_LT(turned.share(0, 0, kWidth, kMapHeight, k3dBackground, 2), 0.5);
  int differing = 0, all = 0;
  for (int y = 0; y < kMapHeight; y += 4)
    for (int x = 0; x < kWidth; x += 4, all++) differing += !near(north.at(x, y), turned.at(x, y), 8);
  EXPECT_GT(differing, all / 3);
}
