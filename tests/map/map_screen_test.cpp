// The map pane as a person sees it: MapView::draw in an ImGui window under
// Xvfb, tiles from the loopback tile server through the tile service, the
// frame rendered by the OpenGL 3 backend and read back. Each test tile is
// one colour (red 40 + 10 z, green 37 x, blue 59 y, each mod 256), so a pixel
// tells which tile is drawn there.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core.h"
#include "map/map_view.h"
#include "map/texture.h"
#include "map/tile_sources.h"
#include "map/tiles.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graphics_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tile_server.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

class MapScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(graphics.open(kWidth, kHeight, error)) << error;
    initAdjustShader();
    ASSERT_TRUE(adjustShaderReady());
    ASSERT_NE(server.port, 0);
    core.config.mapSource = kCustomSource;
    core.config.customUrl = server.tileTemplate();
    tiles.start(cache.path);
  }
  void TearDown() override {
    tiles.stop();
    releaseAdjustShader();
  }

  // One frame of the interface's order: the tile source, the tile service,
  // then the map pane filling the window.
  Picture frame() {
    return graphics.session.frame([&] {
      tiles.setSource(core.config.mapSource, core.config.customUrl, core.config.offlineOnly);
      tiles.update();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
      ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
      ImGui::Begin("##map", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings);
      ImGui::PopStyleVar();
      map.draw(core, tiles);
      ImGui::End();
    });
  }

  // Frames until every tile asked for has arrived.
  Picture loaded() {
    waitReal(
        [&] {
          frame();
          if (tiles.cache.empty()) return false;
          for (const auto& [key, entry] : tiles.cache)
            if (!entry.texture) return false;
          return true;
        },
        30);
    return frame();
  }

  // Kept for a reviewer when SKELVO_SCREENS is set (scripts/screens does).
  static void keep(const Picture& picture, const char* name) {
    const char* dir = std::getenv("SKELVO_SCREENS");
    if (!dir) return;
    std::vector<unsigned char> rows(picture.rgba.size());
    for (int y = 0; y < picture.height; ++y)  // top row first, opaque
      for (int x = 0; x < picture.width; ++x) {
        Picture::Rgb p = picture.at(x, y);
        unsigned char* out = &rows[4 * (y * picture.width + x)];
        out[0] = p.r, out[1] = p.g, out[2] = p.b, out[3] = 255;
      }
    std::string path = std::string(dir) + "/" + name;
    stbi_write_png(path.c_str(), picture.width, picture.height, 4, rows.data(), picture.width * 4);
  }

  GraphicsFixture graphics;
  TileServer server;
  TempDir cache;
  Core core;
  Tiles tiles;
  MapView map;
};

Picture::Rgb colourOf(int z, int x, int y) {
  TileServer::Rgb c = TileServer::tileColour(z, x, y);
  return {c.r, c.g, c.b};
}

Picture::Rgb greyOf(Picture::Rgb c) {
  int grey = static_cast<int>(std::lround(0.299 * c.r + 0.587 * c.g + 0.114 * c.b));
  return {grey, grey, grey};
}

// The pixels 128 pixels diagonally off the view centre (400, 300) lie in the
// middle of the four tiles that meet there.
struct Probe {
  int x, y;
  int tileX, tileY;
};

}  // namespace

TEST_F(MapScreen, Zoom3) {
  // At zoom 3 the centre (0, 0) is the corner of tiles 3/3/3, 3/4/3, 3/3/4
  // and 3/4/4, each drawn 256 pixels wide.
  core.config.mapLat = 0;
  core.config.mapLon = 0;
  core.config.mapZoom = 3;
  Picture picture = loaded();
  keep(picture, "map-zoom3.png");
  const Probe probes[] = {
      {272, 172, 3, 3}, {528, 172, 4, 3}, {272, 428, 3, 4}, {528, 428, 4, 4}, {16, 16, 2, 2}};
  for (const auto& p : probes) {
    Picture::Rgb got = picture.at(p.x, p.y);
    EXPECT_TRUE(near(got, colourOf(3, p.tileX, p.tileY), 1))
        << p.x << "," << p.y << ": " << got.r << "," << got.g << "," << got.b;
  }
  EXPECT_EQ(server.count("/tiles/3/4/4.png"), 1);
}

TEST_F(MapScreen, Zoom12WithAndWithoutColour) {
  // The corner of tiles 3262..3263 and 2118..2119 of zoom 12: longitude
  // 3263 / 4096 x 360 - 180, latitude atan(sinh(pi (1 - 2 x 2119 / 4096))).
  core.config.mapLat = -6.227933930268671;
  core.config.mapLon = 106.787109375;
  core.config.mapZoom = 12;
  Picture picture = loaded();
  keep(picture, "map-zoom12.png");
  const Probe probes[] = {
      {272, 172, 3262, 2118}, {528, 172, 3263, 2118}, {272, 428, 3262, 2119}, {528, 428, 3263, 2119}};
  for (const auto& p : probes) EXPECT_TRUE(near(picture.at(p.x, p.y), colourOf(12, p.tileX, p.tileY), 1));

  // Saturation 0: the same tiles in grey (0.299 R + 0.587 G + 0.114 B).
  core.config.mapSaturation = 0;
  picture = frame();
  keep(picture, "map-zoom12-grey.png");
  for (const auto& p : probes) {
    Picture::Rgb got = picture.at(p.x, p.y);
    EXPECT_TRUE(near(got, greyOf(colourOf(12, p.tileX, p.tileY)), 2))
        << p.x << "," << p.y << ": " << got.r << "," << got.g << "," << got.b;
  }
  // The label of a tile is white, and white stays white.
  EXPECT_TRUE(near(picture.at(400 + 13, 300 + 9), {255, 255, 255}, 2));  // the ink of its first "1"
}

TEST_F(MapScreen, WheelZoomsAndParentsStandIn) {
  core.config.mapLat = 0;
  core.config.mapLon = 0;
  core.config.mapZoom = 3;
  loaded();
  // One wheel turn over the canvas: zoom 3.5 draws the tiles of zoom 4,
  // which are missing for a moment; the zoom-3 tiles' quarters stand in.
  server.setFailing(true);
  SDL_WarpMouseInWindow(graphics.session.window, 400, 300);  // what the SDL backend reads
  ImGui::GetIO().AddMousePosEvent(400, 300);
  frame();
  ImGui::GetIO().AddMouseWheelEvent(0, 1);
  Picture picture = frame();
  EXPECT_EQ(core.config.mapZoom, 3.5);
  // 90 pixels north-west of the centre: zoom-4 tile 4/7/7, a quarter of 3/3/3.
  EXPECT_TRUE(near(picture.at(310, 210), colourOf(3, 3, 3), 1));
  EXPECT_TRUE(near(picture.at(490, 390), colourOf(3, 4, 4), 1));
}
