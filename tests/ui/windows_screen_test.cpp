// The About window and the offline download window as a person sees them:
// Ui::draw rendered by the OpenGL 3 backend under Xvfb and read back, the
// download running over the loopback tile server. The pictures are kept
// for scripts/screens.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

#include "engine/core.h"
#include "map/texture.h"
#include "map/tile_sources.h"
#include "map/tiles.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graphics_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tile_server.h"
#include "ui/ui.h"
#include "widgets/themes.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

struct WindowsOnScreen : testing::Test {
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(graphics.open(kWidth, kHeight, error)) << error;
    initAdjustShader();
    core.configDir = core.dataDir = data.path;
    core.config.setupDone = true;
    core.config.splash = false;  // no opening
    core.config.theme = 3;       // Amber
    ui.init();
  }
  void TearDown() override {
    tiles.stop();
    releaseAdjustShader();
  }
  Picture frame() {
    return graphics.session.frame([&] { ui.draw(); });
  }
  // The screen rectangle of an ImGui window of the last frame.
  static ImRect windowRect(const char* name) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window ? window->Rect() : ImRect();
  }
  static Picture::Rgb themeRgb(int index) { return rgbOf(currentTheme().colors[index]); }

  GraphicsFixture graphics;
  TempDir data;
  Core core;
  Tiles tiles;
  Ui ui{core, tiles};
};

TEST_F(WindowsOnScreen, AboutShowsItsTitleAndTheNoticesText) {
  ui.aboutOpen = true;
  frame();
  Picture picture = frame();
  keepScreen(picture, "about.png");
  ImRect r = windowRect("Tentang###about");
  ASSERT_GT(r.GetWidth(), 100);
  const int x0 = static_cast<int>(r.Min.x), y0 = static_cast<int>(r.Min.y);
  const int x1 = static_cast<int>(r.Max.x), y1 = static_cast<int>(r.Max.y);
  EXPECT_GE(x0, 0);
  EXPECT_LE(x1, kWidth) << "inside the window";
  const int font = static_cast<int>(ImGui::GetFontSize());
  // The title line in the accent colour, under the title bar.
  EXPECT_GT(picture.share(x0, y0 + font + 4, x1, y0 + 3 * font + 8, themeRgb(9), 2), 0.005);
  // The notices below it: text in the text colour over much of the child.
  EXPECT_GT(picture.share(x0, y0 + 4 * font, x1, y1, themeRgb(7), 2), 0.02);
}

TEST_F(WindowsOnScreen, DownloadInProgress) {
  TileServer server;
  ASSERT_NE(server.port, 0);
  core.config.mapSource = kCustomSource;
  core.config.customUrl = server.tileTemplate();
  core.config.mapLat = 0;
  core.config.mapLon = 0;
  core.config.mapZoom = 3;
  tiles.start(data.file("tiles"));
  ui.downloadOpen = true;
  ui.offlineTerms = true;
  ui.offlineZoomMin = 3;
  ui.offlineZoomMax = 6;
  frame();
  // Zoom 3 to 6 over the view: some hundreds of tiles, each followed by a
  // 150 ms pause, so the download is still running when the picture is taken.
  double minLat, minLon, maxLat, maxLon;
  ui.map.visibleBounds(core.config, minLat, minLon, maxLat, maxLon);
  std::string error;
  ASSERT_TRUE(tiles.downloadArea(minLat, minLon, maxLat, maxLon, 3, 6, error)) << error;
  ASSERT_TRUE(waitReal(
      [&] {
        frame();
        return tiles.bulkDone >= 4;
      },
      30));
  Picture picture = frame();
  keepScreen(picture, "offline-download.png");
  ASSERT_LT(tiles.bulkDone + tiles.bulkFailed, tiles.bulkTotal) << "still running";
  EXPECT_EQ(tiles.bulkFailed, 0);
  ImRect r = windowRect("Unduh tile offline###download");
  ASSERT_GT(r.GetWidth(), 100);
  // The progress bar's filled part, in the accent colour.
  EXPECT_GT(picture.share(static_cast<int>(r.Min.x), static_cast<int>(r.Min.y), static_cast<int>(r.Max.x),
                          static_cast<int>(r.Max.y), themeRgb(9), 2),
            0.001);
}

}  // namespace
