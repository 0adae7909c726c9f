// The map pane as a person sees it: MapView::draw in an ImGui window under
// Xvfb, tiles from the loopback tile server through the tile service, the
// frame rendered by the OpenGL 3 backend and read back. Each test tile is
// one colour (red 40 + 10 z, green 37 x, blue 59 y, each mod 256), so a pixel
// tells which tile is drawn there.
#include "tests/map/map_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core.h"
#include "map/map_view.h"
#include "map/texture.h"
#include "map/tile_sources.h"
#include "map/tiles.h"
#include "tests/geo/raster_checks.h"
#include "tests/map/map_pane.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graphics_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tile_server.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

struct MapScreen : MapScreenTest {
  MapScreen() : MapScreenTest(kWidth, kHeight) {}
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
  keepScreen(picture, "map-zoom3.png");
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
  keepScreen(picture, "map-zoom12.png");
  const Probe probes[] = {
      {272, 172, 3262, 2118}, {528, 172, 3263, 2118}, {272, 428, 3262, 2119}, {528, 428, 3263, 2119}};
  for (const auto& p : probes) EXPECT_TRUE(near(picture.at(p.x, p.y), colourOf(12, p.tileX, p.tileY), 1));

  // Saturation 0: the same tiles in grey (0.299 R + 0.587 G + 0.114 B).
  core.config.mapSaturation = 0;
  picture = frame();
  keepScreen(picture, "map-zoom12-grey.png");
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

// [SECTION] Vector layers over the tiles

namespace {

// Zoom 14 centred on the corner of tiles 13051..13052 and 8475..8476 (the
// zoom-12 corner above, four times over), at the view centre (400, 300).
constexpr double kCornerLat = -6.227933930268671, kCornerLon = 106.787109375;
constexpr double kCornerX = 13052.0 * 256, kCornerY = 8476.0 * 256;  // world pixels at zoom 14

// The position of the pixel (dx, dy) from the view centre at zoom 14.
geo::LatLon atPixel(double dx, double dy) {
  const double world = 256.0 * 16384;
  const double lon = (kCornerX + dx) / world * 360 - 180;
  const double lat = std::atan(std::sinh(M_PI * (1 - 2 * (kCornerY + dy) / world))) * 180 / M_PI;
  return {lat, lon};
}

std::vector<geo::LatLon> ring(double x0, double y0, double x1, double y1) {
  return {atPixel(x0, y0), atPixel(x1, y0), atPixel(x1, y1), atPixel(x0, y1), atPixel(x0, y0)};
}

// Blended as the backend blends: source alpha over what lies beneath.
Picture::Rgb over(Picture::Rgb under, Picture::Rgb colour, double alpha) {
  auto mix = [alpha](int a, int b) { return static_cast<int>(std::lround(b * alpha + a * (1 - alpha))); };
  return {mix(under.r, colour.r), mix(under.g, colour.g), mix(under.b, colour.b)};
}

constexpr Picture::Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

}  // namespace

class LayerScreen : public MapScreen {
 protected:
  void SetUp() override {
    MapScreen::SetUp();
    core.config.mapLat = kCornerLat;
    core.config.mapLon = kCornerLon;
    core.config.mapZoom = 14;
    // A block with a courtyard, a road and a named place, each a layer of
    // its own colour.
    auto blocks = std::make_shared<geo::Layer>(), roads = std::make_shared<geo::Layer>(),
         places = std::make_shared<geo::Layer>();
    blocks->addFeature(geo::FeatureKind::Polygon, {ring(-150, -150, -50, -50), ring(-120, -120, -80, -80)},
                       "", 0);
    roads->addFeature(geo::FeatureKind::Line, {{atPixel(50, -100), atPixel(150, -100)}}, "", 0);
    places->addFeature(geo::FeatureKind::Point, {{atPixel(100.5, 100.5)}}, "Menteng", 0);
    blocks->color = 0xFF0000FF, roads->color = 0xFF00FF00, places->color = 0xFFFF0000;
    map.layers = {blocks, roads, places};
  }

  // Frames until the tiles are in and the rasteriser has nothing left to do.
  Picture drawn() {
    loaded();
    waitReal([&] {
      frame();
      std::lock_guard<std::mutex> lock(map.renderer.mutex);
      return !map.renderer.pending && !map.renderer.busy && !map.renderer.ready;
    });
    return frame();
  }
};

TEST_F(LayerScreen, PolygonLineAndPointOverTheTiles) {
  Picture picture = drawn();
  ASSERT_FALSE(map.layerImage.pixels.empty());
  // The picture of 1.25 x 800 by 1.25 x 600 pixels, centred on the map centre.
  EXPECT_EQ(map.layerImage.w, 1000);
  EXPECT_EQ(map.layerImage.h, 750);
  const Picture::Rgb northWest = colourOf(14, 13051, 8475), southEast = colourOf(14, 13052, 8476);
  // The block: filled at alpha 0x30 between its rings, outlined, open in
  // the courtyard.
  EXPECT_TRUE(near(picture.at(400 - 135, 300 - 100), over(northWest, kRed, 0x30 / 255.0), 2));
  EXPECT_TRUE(near(picture.at(400 - 100, 300 - 100), northWest, 1));
  EXPECT_TRUE(near(picture.at(400 - 100, 300 - 150), kRed, 1));
  EXPECT_TRUE(near(picture.at(400 - 50, 300 - 100), kRed, 1));
  // The road, two pixels thick at zoom 14.
  EXPECT_TRUE(near(picture.at(400 + 100, 300 - 100), kGreen, 1));
  EXPECT_TRUE(near(picture.at(400 + 100, 300 - 99), kGreen, 1));
  EXPECT_FALSE(near(picture.at(400 + 100, 300 - 98), kGreen, 60));
  // The place: a square of columns and rows 97 to 102 from the centre, and
  // its name beside it.
  EXPECT_TRUE(near(picture.at(400 + 97, 300 + 97), kBlue, 1));
  EXPECT_TRUE(near(picture.at(400 + 102, 300 + 102), kBlue, 1));
  EXPECT_TRUE(near(picture.at(400 + 103, 300 + 100), southEast, 1));
  EXPECT_TRUE(near(picture.at(400 + 96, 300 + 100), southEast, 1));
  EXPECT_GT(picture.share(400 + 105, 300 + 94, 400 + 170, 300 + 110, kBlue, 40), 0.03) << "the name";
}

TEST_F(LayerScreen, TheLastPictureIsScaledWithTheZoomUntilTheNextArrives) {
  drawn();
  // The next picture cannot finish: its worker is held at its first look
  // at the clock after the start.
  WorkerClock clock(0, 2, map.renderer.thread.get_id());
  core.config.mapZoom = 14.5;
  Picture picture = frame();
  ASSERT_TRUE(clock.waitHeld());
  picture = frame();
  // Everything is 2^0.5 times further from the centre: the place's square
  // (97 to 103) now covers 137 to 145, the block's top edge lies at -212.
  EXPECT_TRUE(near(picture.at(400 + 141, 300 + 141), kBlue, 1));
  EXPECT_FALSE(near(picture.at(400 + 99, 300 + 99), kBlue, 60));
  EXPECT_TRUE(near(picture.at(400 - 141, 300 - 212), kRed, 30));
  clock.release();
  picture = drawn();
  // The new picture at zoom 14.5: the place at 100.5 x 2^0.5 = 142.1.
  EXPECT_EQ(map.layerImage.scale, 256 * std::exp2(14.5) / geo::gridSize);
  EXPECT_TRUE(near(picture.at(400 + 140, 300 + 140), kBlue, 1));
  EXPECT_TRUE(near(picture.at(400 + 144, 300 + 144), kBlue, 1));
}
