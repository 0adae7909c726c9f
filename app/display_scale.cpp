/*
 * Looks up Xft.dpi in the X server's resource text and turns it into a drawing scale, falling back
 * to 1.
 */
#include "app/display_scale.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
constexpr float kBaseDpi = 96;
constexpr float kMaxScale = 4;
}  // namespace

float scaleFromXResources(const char* resources) {
  if (!resources) return 1;
  const char* key = "Xft.dpi:";
  for (const char* line = resources; *line;) {
    const char* end = std::strchr(line, '\n');
    if (std::strncmp(line, key, std::strlen(key)) == 0) {
      float dpi = std::strtof(line + std::strlen(key), nullptr);
      // 144 gives 1.5; 72 gives 0.75, raised to 1; 480 gives 5, cut to 4.
      if (dpi > 0) return std::clamp(dpi / kBaseDpi, 1.0f, kMaxScale);
      return 1;
    }
    if (!end) break;
    line = end + 1;
  }
  return 1;
}

float displayScale() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  // The text belongs to the display connection, so it is parsed before the close.
  float scale = scaleFromXResources(XResourceManagerString(display));
  XCloseDisplay(display);
  return scale;
}
