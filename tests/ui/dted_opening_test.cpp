// Opening DTED data from a dropped file: a cell stands for its tree's root,
// a ZIP archive for itself; the index is built on a task of its own and
// taken by a later frame, and the newest request wins. Cells are made with
// GDAL.
#include <gtest/gtest.h>

#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/tiles.h"
#include "tests/support/dted_cells.h"
#include "tests/support/fake_clock.h"
#include "tests/support/imgui_driver.h"
#include "tests/support/temp_dir.h"
#include "ui/ui.h"

namespace {

struct DtedOpening : testing::Test {
  Core core;
  TempDir folder;
  Tiles tiles;  // not started
  Ui ui{core, tiles};

  void SetUp() override {
    setLanguage(0);
    core.configDir = core.dataDir = folder.path;
    core.config.setupDone = true;
    core.config.splash = false;  // no opening
  }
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
  ImGuiDriver driver{ImVec2(800, 600)};
  driver.draw = [this] { ui.draw(); };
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
  ImGuiDriver driver{ImVec2(800, 600)};
  driver.draw = [this] { ui.draw(); };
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
