// The rasteriser's thread and slots: blank pictures, the latest job winning
// the slot, cancelling, partial pictures at the checkpoints, layers kept
// alive by their job, and a shutdown that cannot deadlock. The worker is
// held inside its clock reads, so every interleaving is chosen by the test.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "common/util.h"
#include "geo/raster.h"
#include "tests/geo/raster_checks.h"
#include "tests/support/fake_clock.h"

namespace {

// [SECTION] Layers and views

constexpr uint32_t blue = 0xFFC85A10;

// n named points on a grid of 100 columns, 0.001 degrees apart, from
// (-6.0, 106.0) southwards and eastwards.
std::shared_ptr<geo::Layer> pointGrid(int n) {
  auto layer = std::make_shared<geo::Layer>();
  for (int i = 0; i < n; i++) {
    geo::LatLon p{-6.0 - 0.001 * (i / 100), 106.0 + 0.001 * (i % 100)};
    layer->addFeature(geo::FeatureKind::Point, {{p}}, "P" + std::to_string(i), 0);
  }
  return layer;
}

// The grid's corner at pixel (10, 10), about 12 pixels from point to point.
raster::View gridView(int w, int h) {
  const geo::Vtx corner = geo::toVtx(-6.0, 106.0);
  const double scale = 12.0 / (0.001 / 360 * geo::gridSize);
  return raster::View{geo::vtxX(corner) - 10 / scale, geo::vtxY(corner) - 10 / scale, scale, w, h};
}

// The first n features of layer drawn in the calling thread.
raster::Image drawnHere(const geo::Layer& layer, const raster::View& view, size_t n, uint32_t color) {
  raster::Image image(view);
  geo::Shape shape;
  for (size_t i = 0; i < n; i++) image.drawFeature(layer, i, color, shape);
  return image;
}

// [SECTION] Tests

TEST(RasterRenderer, AJobWithoutLayersPublishesABlankPictureOfItsSize) {
  raster::Renderer renderer;
  raster::Image image;
  EXPECT_FALSE(renderer.take(image));
  // Cancelling while idle does not cancel the job that follows.
  const raster::View view{12345.5, 678.25, 0.5, 40, 30};
  renderer.submit({}, view, true);
  ASSERT_TRUE(takeFinished(renderer, image));
  EXPECT_EQ(image.x0, view.x0);
  EXPECT_EQ(image.y0, view.y0);
  EXPECT_EQ(image.scale, view.scale);
  EXPECT_EQ(image.w, 40);
  EXPECT_EQ(image.h, 30);
  EXPECT_EQ(image.pixels, std::vector<uint32_t>(1200, 0));
  EXPECT_TRUE(image.labels.empty());
  // Taken once: the slot is empty and the picture stays where it went.
  EXPECT_FALSE(renderer.take(image));
  EXPECT_EQ(image.w, 40);
}

TEST(RasterRenderer, DrawsInTheJobsColourWithTheLabels) {
  auto layer = pointGrid(350);
  layer->color = 0xFF00FF00;  // the layer's own colour is not what is drawn
  raster::Renderer renderer;
  renderer.submit({{layer, 0x00C85A10}}, gridView(1300, 100), false);
  raster::Image image;
  ASSERT_TRUE(takeFinished(renderer, image));
  EXPECT_EQ(image.pixels, drawnHere(*layer, gridView(1300, 100), 350, blue).pixels);
  ASSERT_EQ(image.labels.size(), raster::maxLabels);
  EXPECT_EQ(image.labels[0].text, "P0");
  EXPECT_EQ(image.labels[0].color, blue);
  EXPECT_EQ(image.labels[299].text, "P299");
}

TEST(RasterRenderer, CancellingAbandonsThePictureAndTheNewJobFollows) {
  auto big = pointGrid(5000), small = pointGrid(3);
  raster::Renderer renderer;
  WorkerClock clock(0, 2);  // time stands still: no partial pictures
  renderer.submit({{big, blue}}, gridView(200, 200), false);
  ASSERT_TRUE(clock.waitHeld());  // at the checkpoint before feature 0
  EXPECT_TRUE(renderer.busy);
  renderer.submit({{small, blue}}, gridView(50, 40), true);
  clock.release();
  raster::Image image;
  ASSERT_TRUE(takeFinished(renderer, image));
  EXPECT_EQ(image.w, 50);  // never the abandoned 200 x 200
  EXPECT_EQ(image.pixels, drawnHere(*small, gridView(50, 40), 3, blue).pixels);
  EXPECT_FALSE(renderer.take(image));
}

TEST(RasterRenderer, TheLatestJobWinsTheSlotAndJobsKeepTheirLayersAlive) {
  auto first = pointGrid(3000), replaced = pointGrid(10), last = pointGrid(20);
  std::weak_ptr<geo::Layer> firstAlive = first, replacedAlive = replaced;
  raster::Renderer renderer;
  WorkerClock clock(0, 2);
  renderer.submit({{std::move(first), blue}}, gridView(100, 100), false);
  ASSERT_TRUE(clock.waitHeld());
  renderer.submit({{std::move(replaced), blue}}, gridView(60, 60), false);
  renderer.submit({{last, blue}}, gridView(80, 80), false);
  // The replaced job is gone from the slot with its layer; the one being
  // drawn holds its layer though nobody else does.
  EXPECT_TRUE(replacedAlive.expired());
  EXPECT_FALSE(firstAlive.expired());
  // Without cancelling, the first picture is finished and published; hold
  // the worker at the start of the next job to take it.
  clock.holdAgainAt(4);  // reads: start, checkpoints 0 and 2048, next start
  clock.release();
  ASSERT_TRUE(clock.waitHeld());
  raster::Image image;
  ASSERT_TRUE(renderer.take(image));
  EXPECT_EQ(image.w, 100);
  EXPECT_TRUE(waitReal([&] { return firstAlive.expired(); }));
  clock.release();
  ASSERT_TRUE(takeFinished(renderer, image));
  EXPECT_EQ(image.w, 80);
  EXPECT_EQ(image.pixels, drawnHere(*last, gridView(80, 80), 20, blue).pixels);
}

TEST(RasterRenderer, PartialPicturesAppearAtCheckpointsAtMostEveryHalfSecond) {
  auto layer = pointGrid(5000);
  const raster::View view = gridView(1220, 620);
  {
    // 0.6 s between reads: checkpoints 0 and 2048 both publish. Held at
    // checkpoint 4096, the slot has the picture of features 0 to 2047.
    raster::Renderer renderer;
    WorkerClock clock(0.6, 4);
    renderer.submit({{layer, blue}}, view, false);
    ASSERT_TRUE(clock.waitHeld());
    raster::Image image;
    ASSERT_TRUE(renderer.take(image));
    EXPECT_EQ(image.pixels, drawnHere(*layer, view, 2048, blue).pixels);
    EXPECT_NE(image.pixels, drawnHere(*layer, view, 2047, blue).pixels);
    clock.release();
    ASSERT_TRUE(takeFinished(renderer, image));
    EXPECT_EQ(image.pixels, drawnHere(*layer, view, 5000, blue).pixels);
  }
  {
    // 0.3 s between reads: checkpoint 0 comes 0.3 s after the start and
    // publishes nothing; checkpoint 2048 (0.6 s) does.
    raster::Renderer renderer;
    WorkerClock clock(0.3, 3);
    renderer.submit({{layer, blue}}, view, false);
    ASSERT_TRUE(clock.waitHeld());
    raster::Image image;
    EXPECT_FALSE(renderer.take(image));
    clock.holdAgainAt(4);
    clock.release();
    ASSERT_TRUE(clock.waitHeld());
    ASSERT_TRUE(renderer.take(image));
    EXPECT_EQ(image.pixels, drawnHere(*layer, view, 2048, blue).pixels);
  }
}

TEST(RasterRenderer, DestroyedWhileTheWorkerIsAboutToPublishItStillStops) {
  // The worker is held in the clock read of checkpoint 0, one second after
  // the start: let go, it publishes, which takes the renderer's lock.
  WorkerClock clock(1, 2);
  auto* renderer = new raster::Renderer;
  renderer->submit({{pointGrid(5000), blue}}, gridView(300, 300), false);
  ASSERT_TRUE(clock.waitHeld());
  static std::atomic<bool> destroyed{false};
  std::thread([renderer] {
    delete renderer;
    destroyed = true;
  }).detach();
  // The destructor raises cancel under the lock before it joins.
  ASSERT_TRUE(waitReal([&] { return renderer->cancel.load(); }));
  clock.release();
  EXPECT_TRUE(waitReal([] { return destroyed.load(); }))
      << "the destructor waits for a worker that waits for it";
}

TEST(RasterRenderer, APictureTooLargeToMakeIsDroppedAndTheNextJobIsDrawn) {
  raster::Renderer renderer;
  renderer.submit({{pointGrid(3), blue}}, raster::View{0, 0, 1, INT32_MAX, INT32_MAX}, false);
  ASSERT_TRUE(waitReal([&] {
    std::lock_guard<std::mutex> lock(renderer.mutex);
    return !renderer.pending && !renderer.busy;
  }));
  raster::Image image;
  EXPECT_FALSE(renderer.take(image));
  renderer.submit({}, raster::View{0, 0, 1, 8, 8}, false);
  ASSERT_TRUE(takeFinished(renderer, image));
  EXPECT_EQ(image.w, 8);
}

}  // namespace
