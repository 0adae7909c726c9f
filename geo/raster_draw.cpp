// The rasteriser's drawing rules: which features are drawn and how, lines
// sampled along their longer extent, even-odd polygon fills at pixel
// centres, point squares and their labels.
#include <algorithm>
#include <cmath>

#include "geo/raster.h"

namespace raster {

namespace {

constexpr uint32_t opaque = 0xFF000000u;
constexpr uint32_t fillAlpha = 0x30000000u;
// Lines are 2 pixels thick from this scale on (the close-up zooms).
constexpr double thickLineScale = 1.0 / 1024;
// Features with a box smaller than this in both directions become one pixel.
constexpr double tinyPixels = 1.5;
// Polygons are filled only when their box is wider and higher than this.
constexpr double fillPixels = 4;
// Features this far outside the image are culled; points this far are skipped.
constexpr double cullMargin = 4;
constexpr double pointMargin = 3;

// v clamped into lo..hi before it becomes an int, so that huge values
// clamp instead of wrapping.
int clampToInt(double v, int lo, int hi) {
  if (!(v > lo)) return lo;
  if (v > hi) return hi;
  return static_cast<int>(v);
}

struct Crossing {
  int row;
  float x;
};

}  // namespace

Image::Image(const View& view) : View(view) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
}

// [SECTION] Features

void Image::drawFeature(const geo::Layer& layer, uint64_t index, uint32_t color, geo::Shape& shape) {
  const geo::Feature& f = layer.features[index];
  const uint32_t c = color | opaque;
  const double minX = geo::vtxX(f.min), minY = geo::vtxY(f.min);
  const double maxX = geo::vtxX(f.max), maxY = geo::vtxY(f.max);
  if (maxX < x0 - cullMargin / scale || minX > x0 + (w + cullMargin) / scale ||
      maxY < y0 - cullMargin / scale || minY > y0 + (h + cullMargin) / scale)
    return;

  const double boxW = (maxX - minX) * scale, boxH = (maxY - minY) * scale;
  if (f.kind != geo::FeatureKind::Point && boxW < tinyPixels && boxH < tinyPixels) {
    const double col = std::trunc((minX - x0) * scale), row = std::trunc((minY - y0) * scale);
    if (col >= 0 && col < w && row >= 0 && row < h)
      pixels[static_cast<size_t>(row) * w + static_cast<size_t>(col)] = c;
    return;
  }

  layer.geometry(index, shape);
  auto pixelX = [this](geo::Vtx v) { return (geo::vtxX(v) - x0) * scale; };
  auto pixelY = [this](geo::Vtx v) { return (geo::vtxY(v) - y0) * scale; };

  if (f.kind == geo::FeatureKind::Point) {
    bool askedForLabel = false;
    for (geo::Vtx v : shape.points) {
      const double px = std::trunc(pixelX(v)), py = std::trunc(pixelY(v));
      if (px < -pointMargin || py < -pointMargin || px > w + pointMargin || py > h + pointMargin) continue;
      const int x = static_cast<int>(px), y = static_cast<int>(py);
      for (int row = std::max(y - 3, 0); row < std::min(y + 3, h); row++) {
        for (int col = std::max(x - 3, 0); col < std::min(x + 3, w); col++)
          pixels[static_cast<size_t>(row) * w + col] = c;
      }
      if (askedForLabel) continue;
      askedForLabel = true;
      if (labels.size() >= maxLabels) continue;
      std::string name = layer.featureName(index);
      if (!name.empty()) labels.push_back({v, std::move(name), c});
    }
    return;
  }

  if (f.kind == geo::FeatureKind::Polygon && boxW > fillPixels && boxH > fillPixels) fillPolygon(shape, c);
  // Every part as a polyline; rings are not closed here, since files repeat
  // a ring's first point at its end.
  const size_t parts = shape.partStarts.size();
  for (size_t p = 0; p < parts; p++) {
    const size_t begin = shape.partStarts[p];
    const size_t end = shape.partEnd(p);
    if (end < begin + 2) continue;
    double lastX = pixelX(shape.points[begin]), lastY = pixelY(shape.points[begin]);
    for (size_t k = begin + 1; k < end; k++) {
      const double x = pixelX(shape.points[k]), y = pixelY(shape.points[k]);
      // Vertices within a pixel of the last drawn one are passed over,
      // except the part's last point.
      if (k + 1 < end && std::abs(x - lastX) < 1 && std::abs(y - lastY) < 1) continue;
      drawLine(lastX, lastY, x, y, c);
      lastX = x, lastY = y;
    }
  }
}

// [SECTION] Lines

void Image::drawLine(double xa, double ya, double xb, double yb, uint32_t color) {
  if (!std::isfinite(xa) || !std::isfinite(ya) || !std::isfinite(xb) || !std::isfinite(yb)) return;
  const double dx = xb - xa, dy = yb - ya;
  // Liang-Barsky against x in -1..w and y in -1..h: each side keeps the
  // part of the segment where p * t <= q.
  double t0 = 0, t1 = 1;
  auto inside = [&t0, &t1](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  const bool within =
      xa >= -1 && xa <= w && xb >= -1 && xb <= w && ya >= -1 && ya <= h && yb >= -1 && yb <= h;
  if (!within && (!inside(-dx, xa + 1) || !inside(dx, w - xa) || !inside(-dy, ya + 1) || !inside(dy, h - ya)))
    return;

  const double sx = xa + t0 * dx, sy = ya + t0 * dy;
  const double cdx = (t1 - t0) * dx, cdy = (t1 - t0) * dy;
  const int m = static_cast<int>(std::max(std::abs(cdx), std::abs(cdy)));
  const double stepX = cdx / (m + 1), stepY = cdy / (m + 1);
  const bool thick = scale >= thickLineScale;
  // The second pixel goes below a flat line and to the right of a steep one.
  const bool below = std::abs(dx) >= std::abs(dy);
  auto set = [this, color](int col, int row) {
    if (static_cast<unsigned>(col) < static_cast<unsigned>(w) &&
        static_cast<unsigned>(row) < static_cast<unsigned>(h))
      pixels[static_cast<size_t>(row) * w + col] = color;
  };
  for (int i = 0; i <= m + 1; i++) {
    // The samples lie at -1 or beyond, where truncation is floor (a value
    // a rounding below -1 gives -1 instead of -2: outside all the same).
    const int col = static_cast<int>(sx + stepX * i + 1) - 1;
    const int row = static_cast<int>(sy + stepY * i + 1) - 1;
    set(col, row);
    if (thick) below ? set(col, row + 1) : set(col + 1, row);
  }
}

// [SECTION] Polygon fill

void Image::fillPolygon(const geo::Shape& shape, uint32_t color) {
  const uint32_t fill = (color & 0xFFFFFFu) | fillAlpha;
  // Every row's crossings of every ring, gathered and sorted together.
  static thread_local std::vector<Crossing> crossings;
  crossings.clear();
  const size_t parts = shape.partStarts.size();
  for (size_t p = 0; p < parts; p++) {
    const size_t begin = shape.partStarts[p];
    const size_t end = shape.partEnd(p);
    if (end < begin + 3) continue;
    for (size_t k = begin; k < end; k++) {
      const geo::Vtx a = shape.points[k], b = shape.points[k + 1 < end ? k + 1 : begin];
      double xlow = (geo::vtxX(a) - x0) * scale, ylow = (geo::vtxY(a) - y0) * scale;
      double xhigh = (geo::vtxX(b) - x0) * scale, yhigh = (geo::vtxY(b) - y0) * scale;
      if (ylow == yhigh) continue;
      if (ylow > yhigh) std::swap(xlow, xhigh), std::swap(ylow, yhigh);
      // Rows whose centre k + 0.5 lies in [ylow, yhigh).
      const int rowBegin = clampToInt(std::ceil(ylow - 0.5), 0, h);
      const int rowEnd = clampToInt(std::ceil(yhigh - 0.5), 0, h);
      for (int row = rowBegin; row < rowEnd; row++) {
        const double x = (row + 0.5 - ylow) * (xhigh - xlow) / (yhigh - ylow) + xlow;
        crossings.push_back({row, static_cast<float>(x)});
      }
    }
  }
  std::sort(crossings.begin(), crossings.end(),
            [](const Crossing& a, const Crossing& b) { return a.row != b.row ? a.row < b.row : a.x < b.x; });
  for (size_t i = 0; i + 1 < crossings.size();) {
    const int row = crossings[i].row;
    if (crossings[i + 1].row != row) {  // an unpaired last crossing
      i++;
      continue;
    }
    // Pixels whose centres lie in [xs, xe).
    const int colBegin = clampToInt(std::ceil(crossings[i].x - 0.5), 0, w);
    const int colEnd = clampToInt(std::ceil(crossings[i + 1].x - 0.5), 0, w);
    uint32_t* line = pixels.data() + static_cast<size_t>(row) * w;
    for (int col = colBegin; col < colEnd; col++) {
      if (line[col] == 0) line[col] = fill;
    }
    i += 2;
  }
}

}  // namespace raster
