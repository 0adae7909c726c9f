// The rasteriser's worker thread and its two slots: the job waiting to be
// drawn and the picture waiting to be taken.
#include <exception>

#include "common/util.h"
#include "geo/raster.h"

namespace raster {

Renderer::Renderer() {
  thread = std::thread([this] { run(); });
}

Renderer::~Renderer() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
    cancel = true;
  }
  // Joined without the lock: the worker may still need it to publish or to
  // take its next look at the slot before it sees stop.
  wake.notify_all();
  thread.join();
}

void Renderer::submit(std::vector<LayerJob> layers, const View& view, bool cancelRunning) {
  std::vector<LayerJob> replaced;  // released after the lock
  {
    std::lock_guard<std::mutex> lock(mutex);
    replaced.swap(jobLayers);
    jobLayers = std::move(layers);
    jobView = view;
    pending = true;
    if (cancelRunning) cancel = true;
  }
  wake.notify_all();
}

bool Renderer::take(Image& out) {
  Image older;  // what out held, freed after the lock
  std::lock_guard<std::mutex> lock(mutex);
  if (!ready) return false;
  older = std::move(out);
  out = std::move(result);
  result = Image();
  ready = false;
  return true;
}

void Renderer::publish(Image image) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    std::swap(result, image);
    ready = true;
  }
  // image now holds the older, untaken picture, freed here without the lock.
}

void Renderer::run() {
  for (;;) {
    std::vector<LayerJob> layers;
    View view;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [this] { return stop || pending; });
      if (stop) return;
      layers.swap(jobLayers);
      view = jobView;
      pending = false;
      cancel = false;
      busy = true;
    }
    try {
      Image image(view);
      inProgress = &image;
      lastPublish = nowSeconds();
      const bool finished = draw(layers);
      inProgress = nullptr;
      if (finished) publish(std::move(image));
    } catch (const std::exception&) {
      // A picture too big for the memory left is dropped like a cancelled
      // one instead of ending the program.
      inProgress = nullptr;
    }
    busy = false;
    layers.clear();
  }
}

bool Renderer::draw(const std::vector<LayerJob>& layers) {
  Image& image = *inProgress;
  for (const LayerJob& job : layers) {
    if (!job.layer) continue;
    const geo::Layer& layer = *job.layer;
    geo::Shape shape;
    for (uint64_t i = 0; i < layer.features.size(); i++) {
      if (i % checkpointFeatures == 0) {
        if (cancel) return false;
        const double now = nowSeconds();
        if (now - lastPublish >= publishSeconds) {
          lastPublish = now;
          publish(image);  // a copy: drawing goes on in image
        }
      }
      image.drawFeature(layer, i, job.color, shape);
    }
    if (cancel) return false;
  }
  return true;
}

}  // namespace raster
