// The routing mode as a person sees it: MapView::draw in an 800 x 600 ImGui
// window under Xvfb over tiles from the loopback tile server, rendered by
// the OpenGL 3 backend and read back. A street grid of 40-pixel blocks lies
// around the map centre (zoom 16 over the equator, one pixel 256 grid
// units); routing mode is on with its toolbar, three waypoints are set and
// a real search runs over it. The screens: the search in progress (pins and
// the pulse), the wavefront of the explored network, and the finished route
// with its arrows.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <atomic>
#include <cmath>
#include <string>

#include "common/util.h"
#include "engine/core.h"
#include "map/map_view.h"
#include "map/texture.h"
#include "map/tiles.h"
#include "tests/geo/route_layers.h"
#include "tests/map/map_pane.h"
#include "tests/map/map_screen.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graphics_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tile_server.h"

namespace {

using route_test::at;

constexpr int kWidth = 800, kHeight = 600;
constexpr int64_t kBlock = 10240;  // 40 pixels
constexpr int kStreets = 21;  // each way, from 10 blocks west and north of the centre to 10 east and south

ImVec2 pixelOf(int64_t dx, int64_t dy) { return ImVec2(400 + dx / 256.0f, 300 + dy / 256.0f); }

// East-west and north-south streets 40 pixels apart over the whole canvas,
// each one line, sharing their crossings.
std::shared_ptr<geo::Layer> streets() {
  std::vector<route_test::TestLine> lines;
  for (int i = 0; i < kStreets; ++i) {
    route_test::TestLine row, column;
    row.parts.resize(1);
    column.parts.resize(1);
    for (int j = 0; j < kStreets; ++j) {
      row.parts[0].push_back(at((j - 10) * kBlock, (i - 10) * kBlock));
      column.parts[0].push_back(at((i - 10) * kBlock, (j - 10) * kBlock));
    }
    lines.push_back(row);
    lines.push_back(column);
  }
  return route_test::makeLayer(lines);
}

// A search that waits until it is cancelled: the search in progress.
route::Result searchUntilCancelled(const route::Layers&, const std::vector<geo::Vtx>&, double, bool,
                                   const std::atomic<bool>* cancel, uint64_t) {
  while (!cancel->load()) sleepMs(1);
  return route::Result();
}

class RouteScreen : public MapScreenTest {
 protected:
  RouteScreen() : MapScreenTest(kWidth, kHeight) {}
  void SetUp() override {
    MapScreenTest::SetUp();
    core.config.mapLat = core.config.mapLon = 0;
    core.config.mapZoom = 16;
    map.layers.push_back(streets());
    RouteView& route = map.route;
    route.active = true;
    for (ImVec2 block : {ImVec2(-7, -5), ImVec2(1, 4), ImVec2(7, -3)})
      route.addPoint(at(static_cast<int64_t>(block.x) * kBlock, static_cast<int64_t>(block.y) * kBlock));
  }
  void TearDown() override {
    map.route.close();
    MapScreenTest::TearDown();
  }

  // The search over the streets, taken by the frame that sees it end.
  void search() {
    map.route.engage(map.route.lineLayers(map.layers), 60, true);
    ASSERT_TRUE(waitReal([&] { return !map.route.searching(); }, 30, [&] { frame(100); }));
    ASSERT_TRUE(map.route.result.ok) << map.route.result.message;
  }
};

// The pin's head, away from its white letter.
Picture::Rgb pinHead(const Picture& picture, ImVec2 p) {
  return picture.at(static_cast<int>(p.x) - 6, static_cast<int>(p.y) - 26);
}

TEST_F(RouteScreen, SearchInProgress) {
  map.route.search = searchUntilCancelled;
  map.route.engage(map.route.lineLayers(map.layers), 60, true);
  // At 10.1 s the pulse around A is 21 pixels from it, 3 pixels wide.
  Picture picture = loaded(10.1);
  keepScreen(picture, "route-searching.png");
  const ImVec2 a = pixelOf(-7 * kBlock, -5 * kBlock);
  EXPECT_TRUE(near(pinHead(picture, a), rgbOf(0xFF46AA28), 4)) << "A green";
  EXPECT_TRUE(near(pinHead(picture, pixelOf(kBlock, 4 * kBlock)), rgbOf(0xFF148CE6), 4)) << "B orange";
  EXPECT_TRUE(near(pinHead(picture, pixelOf(7 * kBlock, -3 * kBlock)), rgbOf(0xFF3232DC), 4)) << "C red";
  // The amber pulse, 230 / 255 over the tile under it.
  const Picture::Rgb pulse = picture.at(static_cast<int>(a.x) + 21, static_cast<int>(a.y) + 10);
  EXPECT_GT(pulse.r, 220);
  EXPECT_GT(pulse.g, 160);
  EXPECT_LT(pulse.b, 90);
}

TEST_F(RouteScreen, WavefrontThenFinishedRoute) {
  search();
  const route::Result& result = map.route.result;
  // The middle of the route's longest segment.
  ImVec2 onRoute;
  float longest = 0;
  const VtxProjector project = map.vtxProjector(core.config);
  for (size_t i = 1; i < result.path.size(); ++i) {
    ImVec2 p = project(result.path[i - 1]), q = project(result.path[i]);
    float length = std::fabs(q.x - p.x) + std::fabs(q.y - p.y);
    if (length > longest) longest = length, onRoute = ImVec2((p.x + q.x) / 2, (p.y + q.y) / 2);
  }
  ASSERT_GT(longest, 30);
  const int x = static_cast<int>(std::lround(onRoute.x)), y = static_cast<int>(std::lround(onRoute.y));
  const Picture::Rgb blue = rgbOf(0xFFFF5A1E);

  // Half-way through the wavefront: amber lines spreading from A, no route.
  map.route.animationStart = 100;
  Picture wavefront = loaded(101.5);
  keepScreen(wavefront, "route-wavefront.png");
  EXPECT_LT(wavefront.share(0, 0, kWidth, kHeight, blue, 6), 0.0001) << "no route yet";
  // Below the toolbar and its yellow status line, above the terrain bar.
  EXPECT_GT(wavefront.share(0, 60, kWidth, 540, {255, 196, 40}, 30), 0.002) << "the explored streets";

  // Done: the route in blue with a white casing and arrows, the network
  // faded to a quarter, the pins on the snapped points.
  Picture finished = frame(106);
  keepScreen(finished, "route-finished.png");
  EXPECT_TRUE(near(finished.at(x, y), blue, 6)) << x << "," << y;
  EXPECT_LT(finished.share(0, 60, kWidth, 540, {255, 196, 40}, 30), 0.0005) << "the network has faded";
  EXPECT_TRUE(near(pinHead(finished, project(result.snapped.back())), rgbOf(0xFF3232DC), 4));
}

}  // namespace
