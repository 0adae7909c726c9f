// Which features a search may use, and snapping a waypoint onto the nearest
// of their lines.
#include <algorithm>
#include <cmath>

#include "geo/route_network.h"

namespace route {

namespace {

constexpr double pi = 3.14159265358979323846;
// Grid units beyond which a margin means "the whole world" anyway; keeps the
// conversion to an integer defined for any margin.
constexpr double largestMargin = 2 * geo::gridSize;

}  // namespace

int64_t gridUnits(double metres, double y) {
  double units = metres * std::cosh(pi * (1 - 2 * y / geo::gridSize)) / geo::metresPerUnit;
  return static_cast<int64_t>(std::clamp(units, 0.0, largestMargin));
}

bool qualifies(const geo::Layer& layer, uint64_t i, const Window& window, bool vehicleMode) {
  const geo::Feature& f = layer.features[i];
  if (f.kind != geo::FeatureKind::Line) return false;
  if (window.left > geo::vtxX(f.max) || window.right < geo::vtxX(f.min)) return false;
  if (window.top > geo::vtxY(f.max) || window.bottom < geo::vtxY(f.min)) return false;
  return !vehicleMode || layer.routable(i);
}

Snap snapWaypoint(const Layers& layers, geo::Vtx waypoint, double radiusM, bool vehicleMode,
                  const std::atomic<bool>* cancel) {
  const double x = geo::vtxX(waypoint), y = geo::vtxY(waypoint);
  const int64_t r = gridUnits(radiusM, y);
  const Window window{geo::vtxX(waypoint) - r, geo::vtxY(waypoint) - r, geo::vtxX(waypoint) + r,
                      geo::vtxY(waypoint) + r};
  Snap best;
  geo::Shape shape;
  for (uint64_t l = 0; l < layers.size(); l++) {
    if (!layers[l]) continue;
    const geo::Layer& layer = *layers[l];
    for (uint64_t i = 0; i < layer.features.size(); i++) {
      if (i % 4096 == 0 && cancelled(cancel)) return Snap();
      if (!qualifies(layer, i, window, vehicleMode)) continue;
      layer.geometry(i, shape);
      for (size_t part = 0; part < shape.partStarts.size(); part++) {
        const size_t begin = shape.partStarts[part];
        const size_t end =
            part + 1 < shape.partStarts.size() ? shape.partStarts[part + 1] : shape.points.size();
        for (size_t k = begin; k + 1 < end; k++) {
          const double x1 = geo::vtxX(shape.points[k]), y1 = geo::vtxY(shape.points[k]);
          const double dx = geo::vtxX(shape.points[k + 1]) - x1, dy = geo::vtxY(shape.points[k + 1]) - y1;
          const double squared = dx * dx + dy * dy;
          const double t = squared > 0 ? std::clamp(((x - x1) * dx + (y - y1) * dy) / squared, 0.0, 1.0) : 0;
          const geo::Vtx candidate = geo::makeVtx(static_cast<uint32_t>(std::round(x1 + t * dx)),
                                                  static_cast<uint32_t>(std::round(y1 + t * dy)));
          const double distance = geo::distanceMeters(candidate, waypoint);
          if (distance < best.distanceM) best = {l, i, part, k - begin, t, distance, candidate};
        }
      }
    }
  }
  return best.distanceM <= radiusM ? best : Snap();
}

}  // namespace route
