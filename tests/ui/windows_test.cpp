// The About window and the offline download window in frames without a
// window: what they show, and the download started, refused and cancelled
// through their controls. The tile service is not started, so a download
// only fills its queue and counters.
#include <gtest/gtest.h>

#include <string>

#include "common/translate.h"
#include "engine/core.h"
#include "map/tile_sources.h"
#include "resources/resources.h"
#include "tests/ui/interface_under_test.h"
#include "ui/ui.h"

namespace {

struct Windows : InterfaceTest {
  // The custom source on a server nobody asks (the tile service is not
  // started), the map at zoom 3 around (0, 0).
  void customSourceAtZoom3() {
    core.config.mapSource = kCustomSource;
    core.config.customUrl = "http://127.0.0.1:9/{z}/{x}/{y}.png";
    core.config.mapLat = 0;
    core.config.mapLon = 0;
    core.config.mapZoom = 3;
  }
};

// [SECTION] About

TEST(Notices, NameEveryComponentAndEveryCreditLine) {
  std::string notices;
  ASSERT_TRUE(loadResource(105, notices));
  EXPECT_EQ(notices.rfind("APRS Skelvo 1.0\n", 0), 0u);
  for (const char* component : {"DotGothic16",   "SIL Open Font License, Version 1.1",
                                "ProggyClean",   "Dear ImGui",
                                "Omar Cornut",   "SDL2",
                                "Sam Lantinga",  "libepoxy",
                                "libcurl",       "Daniel Stenberg",
                                "ALSA",          "GNU Lesser General Public License",
                                "libX11",        "stb",
                                "Sean Barrett",  "nlohmann-json",
                                "Niels Lohmann", "Dire Wolf",
                                "WB2OSZ",        "rigctld",
                                "Hamlib",        "symbol sheets",
                                "OpenStreetMap", "Open Database License",
                                "Esri"})
    EXPECT_NE(notices.find(component), std::string::npos) << component;
  for (const TileSource& source : tileSources()) {
    if (!source.attribution.empty()) {
      EXPECT_NE(notices.find(source.attribution), std::string::npos) << source.attribution;
    }
  }
}

TEST_F(Windows, AboutShowsTheTitleOverTheNotices) {
  driver.frames(2);
  EXPECT_FALSE(driver.shows("APRS Skelvo 1.0")) << "closed";
  ui.aboutOpen = true;
  driver.frames(2);
  EXPECT_TRUE(driver.shows("APRS Skelvo 1.0"));
  EXPECT_TRUE(driver.shows("A desktop APRS station for licensed radio amateurs."));
  setLanguage(1);
  driver.frames(2);
  EXPECT_TRUE(driver.shows("A desktop APRS station for licensed radio amateurs.")) << "never translated";
}

// [SECTION] Offline download

TEST_F(Windows, SourcesWithoutBulkDownloadExplainWhy) {
  struct Case {
    const char* what;
    int source;
    const char* customUrl;
  } cases[] = {{"OpenStreetMap", 0, ""}, {"OpenTopoMap", 4, ""}, {"custom without a template", 5, ""}};
  ui.downloadOpen = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core.config.mapSource = c.source;
    core.config.customUrl = c.customUrl;
    driver.frames(2);
    EXPECT_TRUE(driver.shows("Sumber ini tidak mengizinkan unduh massal (kebijakan server)."));
    EXPECT_TRUE(driver.shows("Tile yang sudah dilihat tetap tersimpan untuk offline."));
    EXPECT_TRUE(driver.shows("Pilih Esri, atau Custom URL dengan server yang mengizinkan."));
    EXPECT_FALSE(driver.find("Mulai unduh"));
  }
}

// The map pane is 1007 x 607 pixels (1280 x 800, 13-pixel test font) at
// zoom 3 (2048 pixels a world) around (0, 0): x from 0.2542 to 0.7458 and
// y from 0.3518 to 0.6482 of the world. Tiles of zoom 3 (8 a side): columns
// 2 to 5, rows 2 to 5, 16 tiles; of zoom 4 (16 a side): columns 4 to 11,
// rows 5 to 10, 48 tiles.
TEST_F(Windows, DownloadOfTheVisibleAreaStartsAndCancels) {
  customSourceAtZoom3();
  ui.offlineZoomMin = 3;
  ui.offlineZoomMax = 4;
  ui.downloadOpen = true;
  driver.frames(3);
  EXPECT_TRUE(driver.shows("Sumber: Custom (URL Leaflet)"));
  EXPECT_TRUE(driver.shows("Area tampilan: 64 tile (batas 5000)"));

  ASSERT_TRUE(driver.click("Mulai unduh"));
  EXPECT_EQ(tiles.bulkTotal, 0) << "disabled until the terms are confirmed";
  ASSERT_TRUE(driver.click("Saya berhak mengunduh sesuai syarat penyedia peta"));
  EXPECT_TRUE(ui.offlineTerms);
  ASSERT_TRUE(driver.click("Mulai unduh"));
  EXPECT_EQ(tiles.bulkTotal, 64);
  EXPECT_EQ(tiles.bulkQueue.size(), 64u);
  driver.frames();
  EXPECT_TRUE(driver.shows("0/64 selesai, 0 gagal"));

  ASSERT_TRUE(driver.click("Batalkan"));
  EXPECT_EQ(tiles.bulkTotal, 0);
  EXPECT_TRUE(tiles.bulkQueue.empty());
  driver.frames();
  EXPECT_FALSE(driver.shows("selesai,"));
}

TEST_F(Windows, ZoomMaximumFollowsTheMinimumUp) {
  customSourceAtZoom3();
  ui.offlineZoomMin = 4;
  ui.offlineZoomMax = 3;
  ui.downloadOpen = true;
  driver.frames(2);
  EXPECT_EQ(ui.offlineZoomMax, 4);
  EXPECT_TRUE(driver.shows("Area tampilan: 48 tile (batas 5000)")) << "zoom 4 alone";
}

TEST_F(Windows, RefusedDownloadsSayWhyInRed) {
  customSourceAtZoom3();
  ui.offlineTerms = true;
  ui.downloadOpen = true;
  // Zoom 3 to 14 over the area: far more than 5000 tiles.
  ui.offlineZoomMin = 3;
  ui.offlineZoomMax = 14;
  driver.frames(2);
  ASSERT_TRUE(driver.click("Mulai unduh"));
  driver.frames();
  EXPECT_NE(ui.offlineError.find(", batas 5000. Perkecil area atau zoom."), std::string::npos)
      << ui.offlineError;
  EXPECT_TRUE(driver.shows("batas 5000. Perkecil area atau zoom."));
  EXPECT_EQ(tiles.bulkTotal, 0);

  core.config.offlineOnly = true;
  ui.offlineZoomMax = 3;
  driver.frames(2);
  ASSERT_TRUE(driver.click("Mulai unduh"));
  driver.frames();
  EXPECT_EQ(ui.offlineError, "Matikan mode offline dulu");
  EXPECT_TRUE(driver.shows("Matikan mode offline dulu"));
}

}  // namespace
