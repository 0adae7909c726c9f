// Test clocks: FakeClock replaces nowSeconds() and wallSeconds() for the
// length of a test, so that the engine's timers run without waiting; both
// clocks stand still until the test moves them on. waitReal waits on the
// real clock for something outside the process (a socket, a child program)
// while the fake clock stands still.
#pragma once

#include <ctime>
#include <functional>

struct FakeClock {
  // Monotonic and wall clock start at these values.
  explicit FakeClock(double monotonicStart = 1000.0, time_t wallStart = 1700000000);
  ~FakeClock();  // restores the system clocks
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  // Moves both clocks on (the wall clock by whole seconds passed).
  void advance(double seconds);
  double now() const;
  time_t wall() const;
};

// Polls condition every few milliseconds of real time until it holds or
// seconds of real time have passed; returns its last result. step (may be
// empty) runs before each test of the condition, for example an engine tick.
bool waitReal(const std::function<bool()>& condition, double seconds = 10,
              const std::function<void()>& step = {});
