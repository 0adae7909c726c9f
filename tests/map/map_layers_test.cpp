// The layer overlay without a window: when MapView::drawLayers gives the
// rasteriser a new job and whether it cancels the picture in progress, what
// hiding every layer does, and the point names and the busy line it draws.
// The rasteriser's worker is held inside a clock read while the first
// picture is drawn, so the slot shows exactly what was submitted.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "common/translate.h"
#include "map/map_view.h"
#include "tests/geo/raster_checks.h"
#include "tests/support/imgui_driver.h"

namespace {

constexpr double kLat = -6.2, kLon = 106.8;

// n named points in a row eastwards from (kLat, kLon), 0.0001 degrees apart.
std::shared_ptr<geo::Layer> points(int n, const std::string& name = "P") {
  auto layer = std::make_shared<geo::Layer>();
  for (int i = 0; i < n; i++)
    layer->addFeature(geo::FeatureKind::Point, {{{kLat, kLon + 0.0001 * i}}}, name + std::to_string(i), 0);
  return layer;
}

// Longitude degrees of a pan by pixels at zoom.
double panDegrees(double pixels, double zoom) { return pixels / (256 * std::exp2(zoom)) * 360; }

// The map in a window of its own filling the 800 x 600 display.
void drawOverlay(MapView& map, const Config& config) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(800, 600));
  ImGui::Begin("##map", nullptr, ImGuiWindowFlags_NoDecoration);
  map.origin = ImVec2(0, 0);
  map.size = ImVec2(800, 600);
  map.drawLayers(ImGui::GetWindowDrawList(), config);
  ImGui::End();
}

Config viewAt(double zoom) {
  Config config;
  config.mapLat = kLat;
  config.mapLon = kLon;
  config.mapZoom = zoom;
  return config;
}

// A job waits in the rasteriser's slot.
bool jobWaiting(MapView& map) {
  std::lock_guard<std::mutex> lock(map.renderer.mutex);
  return map.renderer.pending;
}

// A map whose first picture is drawing, its worker held at the first
// checkpoint, so that the rasteriser's slot shows what the next frames
// submit.
struct DrawingOverlay {
  explicit DrawingOverlay(std::vector<std::shared_ptr<geo::Layer>> layers) {
    map.layers = std::move(layers);
    driver.draw = [this] { drawOverlay(map, config); };
    clock = std::make_unique<WorkerClock>(0, 2, map.renderer.thread.get_id());
    driver.frames();
  }
  Config config = viewAt(15);
  MapView map;
  ImGuiDriver driver{ImVec2(800, 600)};
  std::unique_ptr<WorkerClock> clock;  // after the map: lets the worker go first
};

bool sameJob(const MapView::SubmittedLayers& a, const MapView::SubmittedLayers& b) {
  return a.view.x0 == b.view.x0 && a.view.y0 == b.view.y0 && a.view.scale == b.view.scale &&
         a.view.w == b.view.w && a.view.h == b.view.h && a.layers == b.layers && a.colors == b.colors;
}

TEST(LayerOverlay, WhichChangesSubmitAJobAndWhichCancelThePictureInProgress) {
  struct Case {
    const char* what;
    std::function<void(Config&, MapView&)> change;
    bool submits, cancels;
  };
  const Case cases[] = {
      {"nothing", [](Config&, MapView&) {}, false, false},
      {"a pan by 8 pixels", [](Config& c, MapView&) { c.mapLon += panDegrees(8, 15); }, false, false},
      {"a pan by 9 pixels", [](Config& c, MapView&) { c.mapLon += panDegrees(9, 15); }, true, false},
      {"a pan by 7 pixels both ways",
       [](Config& c, MapView&) {
         c.mapLon += panDegrees(7, 15);
         c.mapLat -= panDegrees(7, 15);  // 7 / cos(6.2 degrees) = 7.04 pixels south
       },
       false, false},
      {"a pan by more than half the width", [](Config& c, MapView&) { c.mapLon += panDegrees(401, 15); },
       true, true},
      {"a wheel step", [](Config& c, MapView&) { c.mapZoom += 0.5; }, true, true},
      {"another colour", [](Config&, MapView& m) { m.layers[0]->color = 0xFF00FF00; }, true, false},
      {"another colour and a far pan",
       [](Config& c, MapView& m) {
         m.layers[0]->color = 0xFF00FF00;
         c.mapLon += panDegrees(500, 15);
       },
       true, true},
      {"a taller picture", [](Config&, MapView& m) { m.lookAhead = 0.1f; }, true, false},
      {"a second layer", [](Config&, MapView& m) { m.layers.push_back(points(1)); }, true, true},
      {"the layers in another order", [](Config&, MapView& m) { std::swap(m.layers[0], m.layers[1]); }, true,
       true},
      {"one of them hidden", [](Config&, MapView& m) { m.layers[1]->visible = false; }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawingOverlay overlay({points(3000), points(2, "Q")});
    MapView& map = overlay.map;
    ASSERT_TRUE(overlay.clock->waitHeld());
    ASSERT_FALSE(jobWaiting(map));
    const MapView::SubmittedLayers before = map.submitted;
    c.change(overlay.config, map);
    overlay.driver.frames();
    EXPECT_EQ(jobWaiting(map), c.submits);
    EXPECT_EQ(!sameJob(map.submitted, before), c.submits);
    EXPECT_EQ(map.renderer.cancel.load(), c.cancels);
  }
}

TEST(LayerOverlay, HidingEveryLayerCancelsClearsThePictureAndDrawsNothing) {
  DrawingOverlay overlay({points(3000)});
  MapView& map = overlay.map;
  ImGuiDriver& driver = overlay.driver;
  ASSERT_TRUE(overlay.clock->waitHeld());
  map.layerImage = raster::Image(raster::View{1, 2, 3, 4, 5});  // a picture taken earlier
  map.layers[0]->visible = false;
  driver.frames();
  // An empty job that cancels the picture in progress.
  EXPECT_TRUE(jobWaiting(map));
  EXPECT_TRUE(map.renderer.cancel);
  {
    std::lock_guard<std::mutex> lock(map.renderer.mutex);
    EXPECT_TRUE(map.renderer.jobLayers.empty());
  }
  EXPECT_TRUE(map.submitted.layers.empty());
  EXPECT_TRUE(map.submitted.colors.empty());
  EXPECT_TRUE(map.layerImage.pixels.empty());
  EXPECT_EQ(map.layerImage.w, 0);
  EXPECT_EQ(map.layerImage.scale, 1);
  EXPECT_FALSE(driver.shows(tr("menggambar layer..."))) << "nothing is drawn, though the worker is busy";
  // Nothing more is submitted while every layer stays hidden.
  overlay.clock->release();
  const MapView::SubmittedLayers after = map.submitted;
  ASSERT_TRUE(waitReal([&] {
    driver.frames();
    return !jobWaiting(map) && !map.renderer.busy;
  }));
  EXPECT_TRUE(sameJob(map.submitted, after));
  EXPECT_FALSE(jobWaiting(map));
}

TEST(LayerOverlay, PointNamesFromZoom11AndTheBusyLine) {
  auto layer = points(3, "Kampung ");
  for (double zoom : {10.5, 11.0, 16.0}) {
    SCOPED_TRACE(zoom);
    Config config = viewAt(zoom);
    MapView map;
    map.layers = {layer};
    ImGuiDriver driver(ImVec2(800, 600));
    driver.draw = [&] { drawOverlay(map, config); };
    ASSERT_TRUE(waitReal([&] {
      driver.frames();
      return !map.layerImage.pixels.empty() && !map.renderer.busy;
    }));
    driver.frames();
    ASSERT_EQ(map.layerImage.labels.size(), 3u);
    EXPECT_FALSE(driver.shows(tr("menggambar layer...")));
    if (zoom < 11) {
      EXPECT_FALSE(driver.shows("Kampung"));
      continue;
    }
    // Point i lies 0.0001 i degrees east of the centre (400, 300): its name
    // starts 5 pixels right of it, its line 6 pixels above it.
    for (int i = 0; i < 3; i++) {
      const DrawnText* text = driver.findText("Kampung " + std::to_string(i));
      ASSERT_NE(text, nullptr) << i;
      const double x = 400 + 0.0001 * i / 360 * 256 * std::exp2(zoom);
      EXPECT_NEAR(text->min.x, x + 5, 2) << i;
      EXPECT_GE(text->min.y, 300 - 6 - 1) << i;
      EXPECT_LE(text->max.y, 300 - 6 + ImGui::GetFontSize() + 1) << i;
    }
  }
}

TEST(LayerOverlay, TheBusyLineWhileAPictureIsDrawing) {
  DrawingOverlay overlay({points(3000)});
  MapView& map = overlay.map;
  ImGuiDriver& driver = overlay.driver;
  ASSERT_TRUE(overlay.clock->waitHeld());
  driver.frames();
  const DrawnText* busy = driver.findText(tr("menggambar layer..."));
  ASSERT_NE(busy, nullptr);
  EXPECT_NEAR(busy->min.x, 6, 2);
  EXPECT_GE(busy->min.y, 4 - 1);
  overlay.clock->release();
  ASSERT_TRUE(waitReal([&] {
    driver.frames();
    return !map.renderer.busy;
  }));
  driver.frames();
  EXPECT_FALSE(driver.shows(tr("menggambar layer...")));
}

}  // namespace
