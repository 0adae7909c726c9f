// Shared by the rasteriser tests and the map's layer tests: a clock that
// holds the rasteriser's worker inside one of its clock reads, so that the
// test chooses every interleaving, and waiting for the finished picture.
#pragma once

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/util.h"
#include "geo/raster.h"
#include "tests/support/fake_clock.h"

// Replaces nowSeconds: every read of the worker thread (when one is given,
// of every thread otherwise) moves the clock on by step seconds, and the
// read numbered holdAt (counting from 1) waits there until released; other
// threads read the clock as it stands. Declare it after the renderer, so
// that a test that ends early lets the worker go before the renderer joins
// it.
struct WorkerClock {
  explicit WorkerClock(double step, int holdAt, std::thread::id worker = {}) {
    std::lock_guard<std::mutex> lock(mutex);
    stepSeconds = step, holdRead = holdAt, reads = 0, releasedUpTo = 0, seconds = 1000, counted = worker;
    setClockOverride(read, nullptr);
  }
  ~WorkerClock() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      releasedUpTo = INT_MAX;
      changed.notify_all();
    }
    setClockOverride(nullptr, nullptr);
  }
  // Waits (real time) until the worker is held.
  bool waitHeld() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [] { return reads >= holdRead; });
  }
  // Lets the worker go on from the read it is held at.
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    releasedUpTo = reads;
    changed.notify_all();
  }
  // Holds again at a later read.
  void holdAgainAt(int read) {
    std::lock_guard<std::mutex> lock(mutex);
    holdRead = read;
  }

  static double read() {
    std::unique_lock<std::mutex> lock(mutex);
    if (counted != std::thread::id() && std::this_thread::get_id() != counted) return seconds;
    reads++;
    seconds += stepSeconds;
    const double now = seconds;
    if (reads == holdRead) {
      const int read = reads;
      changed.notify_all();
      changed.wait(lock, [read] { return releasedUpTo >= read; });
    }
    return now;
  }

  static inline std::mutex mutex;
  static inline std::condition_variable changed;
  static inline double stepSeconds = 0, seconds = 0;
  static inline int holdRead = 0, reads = 0;
  static inline int releasedUpTo = 0;  // reads up to this one go on
  static inline std::thread::id counted;
};

// Waits (real time, at most 10 s) until the worker has no job waiting or
// in progress, then takes the picture it published last.
inline bool takeFinished(raster::Renderer& renderer, raster::Image& image) {
  return waitReal([&] {
           std::lock_guard<std::mutex> lock(renderer.mutex);
           return !renderer.pending && !renderer.busy;
         }) &&
         renderer.take(image);
}
