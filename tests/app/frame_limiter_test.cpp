// The frame loop's pace, worked out by hand at 60 Hz (0.9 of a period is
// 15 ms): fast frames where the swap does not wait are held back, frames a
// swap already paced are never, and a late frame is not caught up.
#include "app/frame_limiter.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameLimiter, HoldsFastFramesBackAndNeverSlowsPacedOnes) {
  FrameLimiter limiter(60);
  struct Step {
    const char* what;
    double now, wait;
  } steps[] = {
      {"the first frame starts at once", 10.000, 0},
      {"a frame drawn in 3 ms waits the rest of 15 ms", 10.003, 0.012},
      {"from its held start at 10.015, 3 ms again", 10.018, 0.012},
      // With vertical sync: the swap returned a whole 59.94 Hz period after
      // the frame's start at 10.030.
      {"a frame the swap paced", 10.030 + 1 / 59.94, 0},
      {"and the next one, also a period on", 10.030 + 2 / 59.94, 0},
      {"a frame 200 ms late", 10.300, 0},
      {"is not caught up: the next waits from its own start", 10.302, 0.013},
  };
  for (const Step& step : steps) EXPECT_NEAR(limiter.pause(step.now), step.wait, 1e-9) << step.what;
}

TEST(FrameLimiter, UnknownRateCountsAsSixtyHertz) {
  for (double hz : {0.0, -5.0}) {
    FrameLimiter limiter(hz);
    limiter.pause(1);
    EXPECT_NEAR(limiter.pause(1), 0.015, 1e-9) << hz;
  }
  FrameLimiter fast(144);  // 0.9 / 144 = 6.25 ms
  fast.pause(1);
  EXPECT_NEAR(fast.pause(1.001), 0.00525, 1e-9);
}

}  // namespace
