/*
 * Spaces frames by comparing the current time with the last frame's start.
 */
#include "app/frame_limiter.h"

namespace {
constexpr double kFallbackHz = 60;
constexpr double kShortestShare = 0.9;  // of the display's period
}  // namespace

// At 60 Hz the spacing is 0.9 / 60 = 0.015 seconds.
FrameLimiter::FrameLimiter(double refreshHz)
    : shortest(kShortestShare / (refreshHz > 0 ? refreshHz : kFallbackHz)) {}

double FrameLimiter::pause(double now) {
  const double earliest = lastStart + shortest;
  const double wait = lastStart >= 0 && now < earliest ? earliest - now : 0;
  // Stores the planned start: last 1.000, now 1.010, wait 0.005, stored 1.015.
  lastStart = now + wait;
  return wait;
}

double refreshRate(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
    return kFallbackHz;
  return mode.refresh_rate;
}
