// Opening DTED data from a dropped file or folder: a cell stands for its
// tree's root, a folder and a ZIP archive for themselves; the index is built
// on a task of its own, taken by a later frame and handed to the map as it
// was built, and the newest request wins. Cells are made with GDAL, archives
// with zip.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/support/dted_cells.h"
#include "tests/support/fake_clock.h"
#include "tests/ui/interface_under_test.h"
#include "ui/ui.h"

namespace {

struct DtedOpening : InterfaceTest {
  DtedOpening() : InterfaceTest(ImVec2(800, 600)) {}

  // Polls as the frames do until the opening is taken; false when it never was.
  bool finish() {
    return waitReal([&] {
      ui.pollDtedOpening();
      return !ui.dtedOpening;
    });
  }
  Config saved() {
    Config config;
    config.load(folder.file("config.json"));
    return config;
  }
};

// What is dropped, and the terrain path it becomes: the map's terrain view
// holds the source built for it, with the cell indexed.
TEST_F(DtedOpening, DroppedCellFolderOrArchiveBecomesTheTerrainPath) {
  const std::string root = folder.file("dted");
  ASSERT_EQ(makeDtedCell(root + "/E106/S07.DT1", -7, 106, 1, [](int, int) { return 100; }), "");
  const std::string zip = folder.file("cells.zip");
  ASSERT_EQ(zipCells(root, zip), "");
  struct Case {
    std::string dropped, terrainPath;
  } cases[] = {
      {root + "/E106/S07.DT1", root},
      {root, root},
      {root + "/", root + "/"},
      {root + "/E106", root + "/E106"},  // no longitude folders below it: nothing found
      {zip, zip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped);
    core.config.dted = false;
    ui.openFile(c.dropped);
    ASSERT_TRUE(finish());
    EXPECT_EQ(core.config.dtedPath, c.terrainPath);
    EXPECT_EQ(ui.map.terrain.sourcePath, c.terrainPath);
    const bool found = c.dropped != root + "/E106";
    EXPECT_EQ(core.config.dted, found);
    ASSERT_EQ(ui.map.terrain.source != nullptr, found);
    if (found) {
      EXPECT_EQ(ui.map.terrain.source->index.count(dted::cellKey(-7, 106)), 1u);
    }
    EXPECT_EQ(ui.map.terrain.openFailed, !found);
    EXPECT_EQ(ui.status, found ? "" : c.dropped + ": Data DTED tidak bisa dibaca");
    EXPECT_TRUE(ui.pendingLoads.empty()) << "never loaded as a vector layer";
  }
}

// The frames draw the terrain from the source the task built: the tree is
// not indexed again on the interface thread (here it is gone from the disk
// by then, so a second index would find nothing).
TEST_F(DtedOpening, TheMapDrawsFromTheSourceTheTaskBuilt) {
  const std::string root = folder.file("dted");
  ASSERT_EQ(makeDtedCell(root + "/E106/S07.DT1", -7, 106, 1, [](int, int) { return 100; }), "");
  ui.openFile(root);
  ASSERT_TRUE(finish());
  ASSERT_TRUE(core.config.dted);
  std::filesystem::remove_all(root);
  core.config.mapLat = -6.5;
  core.config.mapLon = 106.5;
  core.config.mapZoom = 10;
  driver.frames(3);
  EXPECT_TRUE(core.config.dted);
  ASSERT_NE(ui.map.terrain.source, nullptr);
  EXPECT_EQ(ui.map.terrain.source->index.size(), 1u);
  EXPECT_FALSE(ui.map.terrain.openFailed);
}

// Opening the same tree again indexes it again: cells added since count.
TEST_F(DtedOpening, OpeningTheSameTreeAgainFindsNewCells) {
  const std::string root = folder.file("dted");
  ASSERT_EQ(makeDtedCell(root + "/E106/S07.DT0", -7, 106, 0, [](int, int) { return 100; }), "");
  ui.openFile(root);
  ASSERT_TRUE(finish());
  ASSERT_EQ(ui.map.terrain.source->index.size(), 1u);
  ASSERT_EQ(makeDtedCell(root + "/E107/S07.DT0", -7, 107, 0, [](int, int) { return 200; }), "");
  ui.openFile(root + "/E107/S07.DT0");
  ASSERT_TRUE(finish());
  EXPECT_EQ(core.config.dtedPath, root);
  ASSERT_NE(ui.map.terrain.source, nullptr);
  EXPECT_EQ(ui.map.terrain.source->index.size(), 2u);
}

// At start the settings' DTED data is indexed on the task too, and the
// frames draw from what it built (here the tree is gone from the disk by
// then, so a frame indexing it itself would find nothing); the settings
// stay as saved, also when nothing can be read there.
TEST_F(DtedOpening, SavedDataIsIndexedOnTheTaskAtStart) {
  const std::string root = folder.file("dted");
  ASSERT_EQ(makeDtedCell(root + "/E106/S07.DT1", -7, 106, 1, [](int, int) { return 100; }), "");
  core.config.dtedPath = root;
  core.config.dted = true;
  core.config.mapLat = -6.5;
  core.config.mapLon = 106.5;
  core.config.mapZoom = 10;
  ui.init();
  ASSERT_TRUE(ui.dtedOpening);
  EXPECT_EQ(ui.map.terrain.sourcePath, root);
  EXPECT_FALSE(ui.map.terrain.openFailed) << "not known yet";
  ui.dtedOpening->source.wait();
  std::filesystem::remove_all(root);
  driver.frames(3);
  EXPECT_FALSE(ui.dtedOpening);
  ASSERT_NE(ui.map.terrain.source, nullptr);
  EXPECT_EQ(ui.map.terrain.source->index.size(), 1u);
  EXPECT_EQ(core.config.dtedPath, root);
  EXPECT_TRUE(core.config.dted);
  EXPECT_FALSE(std::filesystem::exists(folder.file("config.json"))) << "nothing to save";

  // Started again on the tree that is gone.
  Ui again{core, tiles};
  again.init();
  ASSERT_TRUE(waitReal([&] {
    again.pollDtedOpening();
    return !again.dtedOpening;
  }));
  EXPECT_EQ(again.map.terrain.source, nullptr);
  EXPECT_TRUE(again.map.terrain.openFailed);
  EXPECT_TRUE(core.config.dted);
  EXPECT_EQ(again.status, "");
}

TEST_F(DtedOpening, CellFileOpensTheRootOfItsTree) {
  const std::string root = folder.file("dted");
  ASSERT_EQ(makeDtedCell(root + "/e106/s07.dt1", -7, 106, 1, [](int, int) { return 100; }), "");
  ui.status = "an older error";
  ui.openFile(root + "/e106/s07.dt1");
  EXPECT_EQ(ui.status, "");
  ASSERT_TRUE(finish());
  EXPECT_EQ(core.config.dtedPath, root);
  EXPECT_TRUE(core.config.dted);
  EXPECT_EQ(ui.status, "");
  EXPECT_EQ(saved().dtedPath, root);
  EXPECT_TRUE(saved().dted);
}

TEST_F(DtedOpening, ArchiveWithoutCellsTurnsTheTerrainOffAndSaysSo) {
  const std::string zip = folder.file("photos.ZIP");
  ASSERT_TRUE(writeFile(zip, "PK\x05\x06" + std::string(18, '\0')));  // an empty archive
  core.config.dted = true;
  ui.openFile(zip);
  ASSERT_TRUE(finish());
  EXPECT_EQ(core.config.dtedPath, zip) << "the path stays";
  EXPECT_FALSE(core.config.dted);
  EXPECT_EQ(ui.status, zip + ": Data DTED tidak bisa dibaca");
  EXPECT_FALSE(saved().dted);
}

// openFile only starts the task; a later frame takes its result, so the
// interface thread never waits for the index under the engine lock.
TEST_F(DtedOpening, ResultIsTakenByALaterFrame) {
  const std::string root = folder.file("dted");
  ASSERT_EQ(makeDtedCell(root + "/e106/s07.dt1", -7, 106, 1, [](int, int) { return 100; }), "");
  ui.openFile(root + "/e106/s07.dt1");
  ASSERT_TRUE(ui.dtedOpening);
  EXPECT_EQ(core.config.dtedPath, "");
  ASSERT_TRUE(waitReal([&] {
    driver.frames();
    return !ui.dtedOpening;
  }));
  EXPECT_EQ(core.config.dtedPath, root);
  EXPECT_TRUE(core.config.dted);
}

// The map's "Choose DTED data..." asks for the open dialog through the frame.
TEST_F(DtedOpening, MapPickerOpensTheDialog) {
  ui.map.pickDted = true;
  driver.frames();
  EXPECT_FALSE(ui.map.pickDted);
  EXPECT_TRUE(ui.wantOpenFile);
}

// A file dropped while another is being indexed replaces it once that is
// done; the first one's result is dropped, error included.
TEST_F(DtedOpening, NewestRequestWins) {
  const std::string root = folder.file("dted");
  ASSERT_EQ(makeDtedCell(root + "/w001/n51.dt0", 51, -1, 0, [](int, int) { return 20; }), "");
  const std::string empty = folder.file("empty.zip");
  ASSERT_TRUE(writeFile(empty, "PK\x05\x06" + std::string(18, '\0')));
  ui.openFile(empty);
  ui.openFile(root + "/w001/n51.dt0");
  ASSERT_TRUE(finish());
  EXPECT_EQ(core.config.dtedPath, root);
  EXPECT_TRUE(core.config.dted);
  EXPECT_EQ(ui.status, "");
}

}  // namespace
