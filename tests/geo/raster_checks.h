// Shared by the rasteriser tests: waiting for the renderer's finished
// picture rather than a partial one.
#pragma once

#include <mutex>

#include "geo/raster.h"
#include "tests/support/fake_clock.h"

// Waits (real time, at most 10 s) until the worker has no job waiting or
// in progress, then takes the picture it published last.
inline bool takeFinished(raster::Renderer& renderer, raster::Image& image) {
  return waitReal([&] {
           std::lock_guard<std::mutex> lock(renderer.mutex);
           return !renderer.pending && !renderer.busy;
         }) &&
         renderer.take(image);
}
