// Stations on the map as a person sees them: MapView::draw in an 800 x 600
// ImGui window under Xvfb over tiles from the loopback tile server, rendered
// by the OpenGL 3 backend and read back. Stations sit at pixels worked out
// by hand (zoom 10 about (0, 0), the view centre at (400, 300)); each one's
// symbol must show its sheet cell's colours at its pixel, the selected one
// its box and track, and a packet in flight its envelope where the
// timeline puts it.
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <stb_image.h>

#include <cmath>
#include <map>
#include <string>
#include <string_view>

#include "common/util.h"
#include "engine/core.h"
#include "map/map_view.h"
#include "map/pixel_sprites.h"
#include "map/symbol_lookup.h"
#include "map/texture.h"
#include "map/tiles.h"
#include "resources/resources.h"
#include "tests/map/map_pane.h"
#include "tests/map/map_screen.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graphics_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tile_server.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kHalfSymbol = 13;  // the symbols are 26 pixels, twice the 13-pixel font

// The colour a symbol's cell shows most, among its opaque pixels that are
// neither black nor white (the outlines and highlights every cell shares).
Picture::Rgb mainColour(char table, char code) {
  SymbolLookup found = lookupSymbol(table, code);
  std::string_view png = resourceBytes(found.sheet == PrimarySheet ? 102 : 103);
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                static_cast<int>(png.size()), &width, &height, &channels, 4);
  std::map<int, int> counts;
  const int x0 = static_cast<int>(found.cell.u0 * width), y0 = static_cast<int>(found.cell.v0 * height);
  for (int y = y0; y < y0 + 64; ++y)
    for (int x = x0; x < x0 + 64; ++x) {
      const unsigned char* p = pixels + 4 * (y * width + x);
      int sum = p[0] + p[1] + p[2];
      if (p[3] == 255 && sum > 60 && sum < 720) ++counts[p[0] << 16 | p[1] << 8 | p[2]];
    }
  stbi_image_free(pixels);
  int best = 0, most = 0;
  for (const auto& [colour, count] : counts)
    if (count > most) best = colour, most = count;
  return {best >> 16, best >> 8 & 0xff, best & 0xff};
}

class StationsScreen : public MapScreenTest {
 protected:
  StationsScreen() : MapScreenTest(kWidth, kHeight) {}
  void SetUp() override {
    MapScreenTest::SetUp();
    map.loadSymbols();
    Config& config = core.config;
    paneView(config);
    config.callsign = "YB0OWN";
    config.symbol = "/[";
    config.lat = latAt(380);
    config.lon = lonAt(400);
  }

  Core::Station& add(const std::string& key, double x, double y, char table, char code) {
    Core::Station& s = core.stations[key];
    s.call = key;
    s.hasPos = true;
    s.lat = latAt(y);
    s.lon = lonAt(x);
    s.symTable = table;
    s.symCode = code;
    s.lastHeard = clock.wall() - 30;
    return s;
  }

  // The tile's colour under a canvas pixel.
  static Picture::Rgb tileAt(int x, int y) {
    TileServer::Rgb c = TileServer::tileColour(10, (131072 + x - 400) / 256, (131072 + y - 300) / 256);
    return {c.r, c.g, c.b};
  }

  FakeClock clock;
};

TEST_F(StationsScreen, SymbolsLabelsTrackAndSelection) {
  struct Placed {
    const char* key;
    int x, y;
    char table, code;
  };
  const Placed placed[] = {
      {"YB1CAR", 200, 150, '/', '>'},     // car
      {"YB2HOME", 600, 150, '/', '-'},    // house
      {"YB3DIGI", 600, 450, 'S', '#'},    // digipeater with the overlay S
      {"YB5IGATE", 400, 120, '\\', '&'},  // iGate
      {"YB6BOAT", 300, 520, '/', 'Y'},    // sailboat
  };
  const Picture before = loaded();
  for (const Placed& p : placed) add(p.key, p.x, p.y, p.table, p.code);
  add("YB4WX", 200, 450, '/', '_').lastHeard = clock.wall() - 7200;  // weather station, stale
  Core::Station& car = core.stations["YB1CAR"];
  car.speed = 40;
  car.track = {{latAt(250), lonAt(100)}, {latAt(200), lonAt(150)}, {latAt(150), lonAt(200)}};
  map.selected = "YB1CAR";
  Picture picture = frame();
  keepScreen(picture, "map-stations.png");

  for (const Placed& p : placed) {
    SCOPED_TRACE(p.key);
    const Picture::Rgb colour = mainColour(p.table, p.code);
    const int x0 = p.x - kHalfSymbol, y0 = p.y - kHalfSymbol, x1 = p.x + kHalfSymbol, y1 = p.y + kHalfSymbol;
    EXPECT_LT(before.share(x0, y0, x1, y1, colour, 12), 0.01) << "not the tiles' colour";
    EXPECT_GT(picture.share(x0, y0, x1, y1, colour, 12), 0.05)
        << "cell colour " << colour.r << "," << colour.g << "," << colour.b;
  }
  // The selection box 3 pixels outside the car's square, 2 pixels wide.
  EXPECT_TRUE(near(picture.at(200 - kHalfSymbol - 3, 150), rgbOf(0xff3ce6ff), 24));
  // The track (alpha 0xc8 over the tile) halfway between its first points.
  auto blend = [](Picture::Rgb top, double alpha, Picture::Rgb under) {
    auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * alpha + b * (1 - alpha))); };
    return Picture::Rgb{mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b)};
  };
  // The line's middle runs along a pixel edge: one of the two rows beside
  // it is wholly covered.
  const Picture::Rgb track = blend(rgbOf(0xc83c50ff), 200 / 255.0, tileAt(125, 225));
  EXPECT_TRUE(near(picture.at(125, 224), track, 4) || near(picture.at(125, 225), track, 4));
  // Labels in white beside each symbol; the own station's in its own yellow.
  EXPECT_GT(picture.share(600 + 15, 150 - 7, 600 + 60, 150 + 6, {255, 255, 255}, 8), 0.05);
  EXPECT_GT(picture.share(400 + 15, 380 - 7, 400 + 60, 380 + 6, rgbOf(0xff50e6ff), 8), 0.05);
  // The stale weather station is darker than the same symbol fresh.
  core.stations["YB4WX"].lastHeard = clock.wall();
  Picture fresh = frame();
  const Picture::Rgb weather = mainColour('/', '_');
  EXPECT_GT(fresh.share(187, 437, 213, 463, weather, 12),
            picture.share(187, 437, 213, 463, weather, 12) + 0.05);
}

TEST_F(StationsScreen, PacketsInFlight) {
  add("W1AW", 151, 151, '/', '>');
  add("DIGI1", 401, 91, '/', '#');
  add("DIGI2", 651, 151, '/', '#');
  core.config.lat = latAt(451);
  core.config.lon = lonAt(401);
  const double start = 1000;
  GImGui->Time = start;
  Core::PacketEvent direct;
  direct.call = "W1AW";
  map.addAnimation(core, direct);
  Core::PacketEvent relayed = direct;
  relayed.kind = Core::PacketEvent::ViaDigi;
  relayed.digis = {"DIGI1", "DIGI2"};
  relayed.hops = 2;
  map.addAnimation(core, relayed);
  Core::PacketEvent own;
  own.kind = Core::PacketEvent::OwnRf;
  map.addAnimation(core, own);
  ASSERT_EQ(map.animations.size(), 3u);

  // Half a step past 0.5 s: the direct packet's envelope is at
  // (151, 151) + (250, 300) x 0.421875 = (256.47, 277.56), on the grid
  // (255, 276); its paper fills the cells 1 to 9 across and 1 to 5 down of
  // the sprite whose top-left cell is at (255 - 16, 276 - 10).
  Picture picture = loaded(start + 6.5 / 12);
  keepScreen(picture, "map-animations.png");
  EXPECT_GT(picture.share(255 - 16 + 3, 276 - 10 + 3, 255 - 16 + 30, 276 - 10 + 18, rgbOf(0xffc8ffbe), 4),
            0.5);
  // The relayed packet on its first hop at d = 0.5 / 0.9 along (151, 151)
  // to (401, 91), 55 sin(pi d) = 54.16 above it: (289.89, 63.50), on the
  // grid (288, 63).
  EXPECT_GT(picture.share(288 - 16 + 3, 63 - 10 + 3, 288 - 16 + 30, 63 - 10 + 18, rgbOf(0xff78cdff), 4), 0.5);
  // The own transmission's first ring, 45 pixels out: its dot at angle 0.
  const ImVec2 dot = pixelGrid(ImVec2(401 + 45, 451));
  EXPECT_TRUE(
      near(picture.at(static_cast<int>(dot.x) + 1, static_cast<int>(dot.y) + 1), rgbOf(0xff28dcff), 4));
}

}  // namespace
