// Paces the frame loop where the swap does not wait for the display, as
// under Xvfb: a frame starts at least 0.9 of the display's period after the
// one before. Where the swap waits (vertical sync), frames already come a
// whole period apart and the limiter never sleeps, so the loop keeps step
// with a display slightly slower than the rate it reports (59.94 Hz shown as
// 60). A late frame is not caught up.
#pragma once

#include <SDL.h>

struct FrameLimiter {
  explicit FrameLimiter(double refreshHz);
  // Seconds to wait at time now (seconds) before the next frame starts.
  double pause(double now);

  double shortest;        // seconds from one frame's start to the next, at least
  double lastStart = -1;  // when the last frame started; -1 before the first
};

// The refresh rate of the display the window is on; 60 when unknown.
double refreshRate(SDL_Window* window);
