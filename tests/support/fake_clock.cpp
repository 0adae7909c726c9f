/*
 * Keeps one process-wide pair of times that two plain functions hand to setClockOverride:
 * constructing a FakeClock sets and installs them, advance moves both, and waitReal measures its
 * limit on steady_clock, which the override does not touch.
 */
#include "tests/support/fake_clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "common/util.h"

namespace {

std::atomic<double> monotonicValue{0};
std::atomic<double> wallValue{0};

double fakeMonotonic() { return monotonicValue.load(); }
// The fraction stays in wallValue: from 1700000000, two advances of 0.5 s read as 1700000000, then
// 1700000001.
time_t fakeWall() { return static_cast<time_t>(std::floor(wallValue.load())); }

}  // namespace

FakeClock::FakeClock(double monotonicStart, time_t wallStart) {
  monotonicValue = monotonicStart;
  wallValue = static_cast<double>(wallStart);
  setClockOverride(fakeMonotonic, fakeWall);
}

FakeClock::~FakeClock() { setClockOverride(nullptr, nullptr); }

void FakeClock::advance(double seconds) {
  monotonicValue = monotonicValue.load() + seconds;
  wallValue = wallValue.load() + seconds;
}

double FakeClock::now() const { return fakeMonotonic(); }

time_t FakeClock::wall() const { return fakeWall(); }

bool waitReal(const std::function<bool()>& condition, double seconds, const std::function<void()>& step) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (step) step();
    if (condition()) return true;
    // Tested after the condition, so even 0 seconds gives it one try.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
