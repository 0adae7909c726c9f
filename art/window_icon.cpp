// The window icon: a radio mast with its beacon sending waves, on a tile of
// night sky over green ground. Painted on a 32-pixel grid and shown at 1:1
// (32 pixels) or doubled (64 pixels).
#include <cmath>
#include <stdexcept>

#include "art/symbol_art.h"

namespace art {

namespace {

constexpr int iconDesignSize = 32;

void line(Grid& grid, char ink, int x0, int y0, int x1, int y1) {
  int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= steps; ++i) {
    double t = steps ? static_cast<double>(i) / steps : 0;
    grid.set(static_cast<int>(std::lround(x0 + (x1 - x0) * t)),
             static_cast<int>(std::lround(y0 + (y1 - y0) * t)), ink);
  }
}

Grid paintIcon() {
  Grid g(iconDesignSize);
  // The tile: a rounded square inside a one-pixel margin for the outline.
  g.paint('B', [](double x, double y) {
    double dx = std::max(0.0, std::abs(x - 15.5) - 9.5), dy = std::max(0.0, std::abs(y - 15.5) - 9.5);
    return std::hypot(dx, dy) <= 5.2;
  });
  g.paint('G', [&](double x, double y) {
    return y >= 25 && g.at(static_cast<int>(x), static_cast<int>(y)) == 'B';
  });
  g.fill('g', 4, 25, 24, 1);
  // Waves on both sides of the beacon.
  for (double radius : {5.5, 8.5, 11.5}) {
    g.paint('c', [radius](double x, double y) {
      double dx = x - 15.5, dy = y - 8;
      double r = std::hypot(dx, dy);
      return r >= radius - 0.7 && r <= radius + 0.7 && std::abs(dy) <= std::abs(dx) * 0.75;
    });
  }
  // The mast: two legs with cross braces between them, the beacon on top.
  auto left = [](int y) { return 15 - (y - 10) * 5 / 16; };
  auto right = [](int y) { return 16 + (y - 10) * 5 / 16; };
  const int levels[] = {13, 18, 23};
  for (int i = 0; i < 2; ++i) {
    line(g, 'S', left(levels[i]), levels[i], right(levels[i + 1]), levels[i + 1]);
    line(g, 'S', right(levels[i]), levels[i], left(levels[i + 1]), levels[i + 1]);
  }
  for (int y : levels) line(g, 's', left(y), y, right(y), y);
  line(g, 's', 15, 10, left(26), 26);
  line(g, 's', 16, 10, right(26), 26);
  g.paint('r', [](double x, double y) { return std::hypot(x - 15.5, y - 8) <= 2.3; });
  g.set(15, 7, 'w');
  g.outline();
  return g;
}

}  // namespace

Image windowIcon(int size) {
  if (size % iconDesignSize != 0) throw std::invalid_argument("icon size is not a multiple of 32");
  Image icon(size, size);
  paintIcon().blit(icon, 0, 0, size / iconDesignSize);
  return icon;
}

}  // namespace art
