// The layer rasteriser: one background thread that draws the visible vector
// layers into an RGBA picture of a window of the world, with the labels of
// named points, for the map to show as one texture.
//
// The renderer keeps one job slot (a new job replaces a waiting one: the
// latest view wins), can abandon the picture in progress when a newer one is
// wanted, and publishes partial pictures at most every 0.5 s while a large
// layer is still being drawn, so that the map fills in progressively.
//
// Files: raster_renderer.cpp (the thread, the job and result slots),
// raster_draw.cpp (the drawing rules of features, lines and fills).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "geo/layer.h"

namespace raster {

// The world window of a job. A world point (x, y) in geo::Vtx grid units
// falls at pixel ((x - x0) * scale, (y - y0) * scale).
struct View {
  double x0 = 0, y0 = 0;  // grid coordinates of the top-left corner of pixel (0, 0)
  double scale = 1.0;     // pixels per grid unit
  int32_t w = 0, h = 0;   // image size in pixels
};

// The name of a point feature, drawn by the map beside the point.
struct Label {
  geo::Vtx pos = 0;    // world position of the labelled point
  std::string text;    // the feature's name
  uint32_t color = 0;  // the layer's colour with alpha 0xFF, 0xAABBGGRR
};

// Labels one picture carries at most.
constexpr size_t maxLabels = 300;

// One picture and the window it was drawn for.
struct Image : View {
  // 0xAABBGGRR, w * h of them, row by row from the top (pixel (col, row) is
  // element row * w + col): the layout of an RGBA 8-bit texture. 0 means
  // nothing drawn.
  std::vector<uint32_t> pixels;
  std::vector<Label> labels;  // at most maxLabels

  Image() = default;
  // A blank picture of the view; a negative size counts as 0.
  explicit Image(const View& view);

  // Draws feature `index` of layer in colour (its alpha is forced to 0xFF),
  // decoding its geometry into shape, whose vectors are reused.
  void drawFeature(const geo::Layer& layer, uint64_t index, uint32_t color, geo::Shape& shape);
  // A segment between two pixel positions, clipped to the image: 2 pixels
  // thick at scale 2^-10 and closer, else 1.
  void drawLine(double xa, double ya, double xb, double yb, uint32_t color);
  // The even-odd fill of every ring of shape (parts of at least 3 points,
  // closed implicitly) at alpha 0x30, on pixels that are still 0.
  void fillPolygon(const geo::Shape& shape, uint32_t color);
};

// One layer of a job and the colour to draw it in (0xAABBGGRR).
struct LayerJob {
  std::shared_ptr<const geo::Layer> layer;
  uint32_t color = 0;
};

// The worker and its two slots. The interface thread calls submit and take
// and reads busy; the worker draws without holding the lock.
struct Renderer {
  // Features drawn between two looks at cancel and at the publication clock.
  static constexpr uint64_t checkpointFeatures = 2048;
  // Least time between two partial publications, seconds.
  static constexpr double publishSeconds = 0.5;

  // Starts the worker thread.
  Renderer();
  // Stops the worker (abandoning its picture) and joins it.
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Puts a job into the slot in place of a waiting one; cancelRunning also
  // abandons the picture in progress.
  void submit(std::vector<LayerJob> layers, const View& view, bool cancelRunning);
  // Moves the latest published picture into out and empties the slot; false
  // (out untouched) when nothing new was published.
  bool take(Image& out);

  // A job is being drawn. Read without the lock.
  std::atomic<bool> busy{false};

  // Shared with the worker, under mutex.
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<LayerJob> jobLayers;  // the waiting job, in drawing order
  View jobView;
  bool pending = false;  // a job waits in the slot
  bool stop = false;     // the worker is to end
  bool ready = false;    // result holds a picture not yet taken
  Image result;

  // Raised by submit and the destructor, tested by the worker while drawing.
  std::atomic<bool> cancel{false};

  // Worker only.
  Image* inProgress = nullptr;  // the picture being drawn; null between jobs
  double lastPublish = 0;       // nowSeconds() of the last publication

  std::thread thread;

 private:
  void run();
  // Draws one job into inProgress; false when it was cancelled.
  bool draw(const std::vector<LayerJob>& layers);
  // Puts image into the result slot: a copy of a partial picture, the
  // finished one moved in.
  void publish(Image image);
};

}  // namespace raster
