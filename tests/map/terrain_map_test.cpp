// The terrain on the 2D map without a window: when the picture task runs
// (and when it does not), the zoom-in hint, and the terrain bar's switches
// with and without DTED data.
#include <gtest/gtest.h>

#include "common/translate.h"
#include "engine/core.h"
#include "map/map_view.h"
#include "map/tiles.h"
#include "tests/map/map_pane.h"
#include "tests/support/dted_cells.h"
#include "tests/support/fake_clock.h"
#include "tests/support/imgui_driver.h"
#include "tests/support/temp_dir.h"

namespace {

struct TerrainMap : ::testing::Test {
  static void SetUpTestSuite() {
    dir = new TempDir;
    ASSERT_EQ(
        makeDtedCell(dir->file("E007/N45.DT0"), 45, 7, 0, [](int col, int row) { return 10 * (col + row); }),
        "");
  }
  static void TearDownTestSuite() { delete dir; }

  void SetUp() override {
    setLanguage(0);
    core.config.mapLat = 45.5;
    core.config.mapLon = 7.5;
    core.config.mapZoom = 9;
    ui.draw = [&] { drawMapPane(map, core, tiles, ImVec2(800, 600)); };
  }

  // Frames until the running picture task has been taken.
  void settle() {
    for (int i = 0; i < 100 && map.terrain.job.valid(); i++) {
      map.terrain.job.wait();
      ui.frames();
    }
    ASSERT_FALSE(map.terrain.job.valid());
  }

  // The combo right of "DTED" (Dear ImGui's hooks report no label for a
  // combo).
  void openContourCombo() {
    for (size_t i = 0; i + 1 < ui.items.size(); i++) {
      if (ui.items[i].label != "DTED") continue;
      const DrawnItem& combo = ui.items[i + 1];
      ui.clickAt(combo.centre());
      return;
    }
    ADD_FAILURE() << "no contour combo";
  }

  static TempDir* dir;
  ImGuiDriver ui{ImVec2(800, 600)};
  Core core;
  Tiles tiles;
  MapView map;
};
TempDir* TerrainMap::dir = nullptr;

}  // namespace

TEST_F(TerrainMap, NothingWithoutHillshadeOrContours) {
  core.config.dtedPath = dir->path;
  ui.frames(2);
  EXPECT_EQ(map.terrain.source, nullptr);  // not even opened
  EXPECT_FALSE(map.terrain.job.valid());
}

TEST_F(TerrainMap, ZoomInHintBelowZoomSix) {
  core.config.dtedPath = dir->path;
  core.config.dted = true;
  core.config.mapZoom = 5.9;
  ui.frames(2);
  EXPECT_TRUE(ui.shows("Perbesar peta untuk melihat DTED"));
  EXPECT_FALSE(map.terrain.job.valid());
  core.config.mapZoom = 6;
  ui.frames();
  EXPECT_FALSE(ui.shows("Perbesar peta untuk melihat DTED"));
  EXPECT_TRUE(map.terrain.job.valid());
}

TEST_F(TerrainMap, APictureOfTheViewAndMovesOfMoreThanEightPixels) {
  core.config.dtedPath = dir->path;
  core.config.contour = 50;
  ui.frames();
  ASSERT_TRUE(map.terrain.job.valid());
  settle();
  // The view's picture, 1.25 times the canvas, centred on the map centre.
  const TerrainView::Picture& picture = map.terrain.picture;
  EXPECT_EQ(picture.w, 1000);
  EXPECT_EQ(picture.h, 750);
  EXPECT_EQ(picture.scale, 256 * 512);
  EXPECT_NEAR((geo::mercX(7.5) - picture.x0) * picture.scale, 500, 1e-6);
  EXPECT_NEAR((geo::mercY(45.5) - picture.y0) * picture.scale, 375, 1e-6);
  EXPECT_EQ(picture.contour, 50);
  EXPECT_FALSE(picture.shade);
  EXPECT_EQ(picture.pixels.size(), 750000u);

  // The centre moved by 8 pixels east: no new picture; by 9: one.
  const double pixel = 360.0 / (256 * 512);
  core.config.mapLon = 7.5 + 8 * pixel;
  ui.frames();
  EXPECT_FALSE(map.terrain.job.valid());
  core.config.mapLon = 7.5 + 9 * pixel;
  ui.frames();
  EXPECT_TRUE(map.terrain.job.valid());
  settle();
  // So does another style; none is queued while one runs.
  core.config.dted = true;
  ui.frames();
  EXPECT_TRUE(map.terrain.job.valid());
  settle();
  EXPECT_TRUE(map.terrain.picture.shade);
}

TEST_F(TerrainMap, AnotherSourceDropsPictureAndProfile) {
  core.config.dtedPath = dir->path;
  core.config.dted = true;
  ui.frames();
  settle();
  ASSERT_GT(map.terrain.picture.w, 0);
  map.terrain.profileShown = true;
  map.terrain.grid.extent = 0.01;
  core.config.dtedPath = dir->file("E007");  // no cells where it looks
  ui.frames();
  EXPECT_EQ(map.terrain.source, nullptr);
  EXPECT_TRUE(map.terrain.openFailed);
  EXPECT_EQ(map.terrain.picture.w, 0);
  EXPECT_FALSE(map.terrain.profileShown);
  EXPECT_EQ(map.terrain.grid.extent, 0);
}

TEST_F(TerrainMap, BarAsksForDataItCannotShow) {
  ui.frames(2);
  // Hillshade without data: switched off again and the file picker asked for.
  ASSERT_TRUE(ui.click("DTED"));
  EXPECT_FALSE(core.config.dted);
  EXPECT_TRUE(map.pickDted);
  map.pickDted = false;
  // The same for a contour interval.
  openContourCombo();
  ASSERT_TRUE(ui.click("Kontur 100 m"));
  EXPECT_EQ(core.config.contour, 0);
  EXPECT_TRUE(map.pickDted);
  EXPECT_TRUE(ui.shows("Kontur: mati"));

  // With data both stay on.
  map.pickDted = false;
  core.config.dtedPath = dir->path;
  openContourCombo();
  ASSERT_TRUE(ui.click("Kontur 100 m"));
  EXPECT_EQ(core.config.contour, 100);
  ASSERT_TRUE(ui.click("DTED"));
  EXPECT_TRUE(core.config.dted);
  EXPECT_FALSE(map.pickDted);
  EXPECT_TRUE(ui.shows("Kontur 100 m"));
  // And the follow switch is the setting.
  ASSERT_TRUE(ui.click("Pusatkan ke saya"));
  EXPECT_TRUE(core.config.navFollow);
}

TEST(TerrainPictureTask, AFailedTaskIsReportedAndNotRepeated) {
  // A picture no vector can hold: the task throws; the interface thread
  // takes the error with the result, keeps what it had and does not ask
  // for the same picture again.
  TerrainView terrain;
  terrain.source = std::make_shared<dted::Source>();
  Config config;
  config.dted = true;
  auto none = [](double, double) { return ImVec2(0, 0); };
  const int huge = 2000000000;
  terrain.drawPicture(nullptr, config, 0.5, 0.5, 1024, huge, huge, none);
  ASSERT_TRUE(terrain.job.valid());
  terrain.job.wait();
  terrain.drawPicture(nullptr, config, 0.5, 0.5, 1024, huge, huge, none);
  EXPECT_FALSE(terrain.job.valid());
  EXPECT_EQ(terrain.picture.w, 0);
  EXPECT_EQ(terrain.failed.w, huge);
  terrain.drawPicture(nullptr, config, 0.5, 0.5, 1024, huge, huge, none);
  EXPECT_FALSE(terrain.job.valid());
  // A view that moved is tried again.
  terrain.drawPicture(nullptr, config, 0.5, 0.5, 1024, 16, 16, none);
  EXPECT_TRUE(terrain.job.valid());
}

// While the reads of the one cell hang, the map, the elevation panel and the
// 3D view keep drawing: cells are read on the terrain's tasks only. Another
// source puts the hanging tasks aside without waiting for them and answers
// from its own cells.
TEST(TerrainTasks, FramesNeverWaitForACellRead) {
  setLanguage(0);
  TempDir dir;
  ASSERT_EQ(makeDtedCell(dir.file("cells/E007/N45.DT0"), 45, 7, 0, [](int, int) { return 300; }), "");
  const std::string archive = dir.file("cells.zip");
  ASSERT_EQ(zipCells(dir.file("cells"), archive), "");
  ImGuiDriver ui{ImVec2(800, 800)};
  Core core;
  Tiles tiles;
  MapView map;
  TerrainView& terrain = map.terrain;
  core.config.dtedPath = archive;
  core.config.mapLat = 45.5;
  core.config.mapLon = 7.5;
  core.config.mapZoom = 9;
  ui.draw = [&] {
    drawMapPane(map, core, tiles, ImVec2(800, 500));
    drawElevationPane(terrain, core.config, ImVec2(0, 500), ImVec2(800, 300));
  };
  auto settle = [&] {
    for (int i = 0; i < 10 && (terrain.losJob.valid() || terrain.losWaiting || terrain.gridJob.valid());
         i++) {
      if (terrain.losJob.valid()) terrain.losJob.wait();
      if (terrain.gridJob.valid()) terrain.gridJob.wait();
      ui.frames();
    }
  };
  ASSERT_TRUE(terrain.ensureSource(core.config));
  stallCellReads(archive);
  ui.frames(2);
  ASSERT_TRUE(ui.click("ELEVASI"));
  ui.clickAt(map.toScreen(core.config, 45.4, 7.3));
  ui.clickAt(map.toScreen(core.config, 45.6, 7.7));
  ASSERT_EQ(terrain.pointCount, 2);
  ASSERT_TRUE(ui.shows("DTED (0 m)"));  // the heights are on their way
  ASSERT_TRUE(ui.click("Tampilkan"));
  terrain.begin3d(45.5, 7.5, 0.001);
  ui.frames(3);
  EXPECT_TRUE(terrain.view3d);
  EXPECT_FALSE(terrain.profileShown);
  EXPECT_EQ(terrain.grid.extent, 0);
  // The points' heights and the grid each wait in a read.
  ASSERT_TRUE(waitForStalledReads(2));

  core.config.dtedPath = dir.file("cells");
  ui.frames();
  ASSERT_TRUE(terrain.source);
  EXPECT_EQ(terrain.setAside.size(), 2u);
  settle();
  EXPECT_FLOAT_EQ(terrain.height[0], 300);
  EXPECT_TRUE(ui.shows("DTED (300 m)"));
  EXPECT_GT(terrain.grid.extent, 0);
  EXPECT_FLOAT_EQ(terrain.grid.baseHeight, 300);
  ASSERT_TRUE(ui.click("Tampilkan"));
  settle();
  EXPECT_TRUE(terrain.profileShown);
  EXPECT_FLOAT_EQ(terrain.profile.ground[terrain.profile.ground.size() / 2], 300);

  // The old reads let go, their tasks are dropped.
  ASSERT_TRUE(releaseStalledRead(archive));
  waitReal([&] { return terrain.setAside.empty(); }, 30, [&] { ui.frames(); });
  EXPECT_TRUE(terrain.setAside.empty());
}
