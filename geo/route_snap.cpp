// Which features a search may use, and snapping a waypoint onto the nearest
// of their lines.
#include <algorithm>
#include <cmath>

#include "geo/route_network.h"

namespace route {

namespace {

// Grid units beyond which a margin means "the whole world" anyway; keeps the
// conversion to an integer defined for any margin.
constexpr double largestMargin = 2 * geo::gridSize;

// The grid point of the segment from p1 to p2 nearest to (x, y), and how
// far along the segment it lies (0 at p1, 1 at p2).
geo::Vtx nearestOnSegment(geo::Vtx p1, geo::Vtx p2, double x, double y, double& t) {
  const double x1 = geo::vtxX(p1), y1 = geo::vtxY(p1);
  const double dx = geo::vtxX(p2) - x1, dy = geo::vtxY(p2) - y1;
  const double squared = dx * dx + dy * dy;
  t = squared > 0 ? std::clamp(((x - x1) * dx + (y - y1) * dy) / squared, 0.0, 1.0) : 0;
  return geo::makeVtx(static_cast<uint32_t>(std::round(x1 + t * dx)),
                      static_cast<uint32_t>(std::round(y1 + t * dy)));
}

}  // namespace

int64_t gridUnits(double metres, double y) {
  double units = metres * geo::mercatorStretch(y) / geo::metresPerUnit;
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
  bool ran = forEachQualifying(
      layers, window, vehicleMode, cancel, [&](uint64_t l, uint64_t i, const geo::Shape& shape) {
        for (size_t part = 0; part < shape.partStarts.size(); part++) {
          const size_t begin = shape.partStarts[part], end = shape.partEnd(part);
          for (size_t k = begin; k + 1 < end; k++) {
            double t = 0;
            const geo::Vtx candidate = nearestOnSegment(shape.points[k], shape.points[k + 1], x, y, t);
            const double distance = geo::distanceMeters(candidate, waypoint);
            if (distance < best.distanceM) best = {l, i, part, k - begin, t, distance, candidate};
          }
        }
        return true;
      });
  if (!ran) return Snap();
  return best.distanceM <= radiusM ? best : Snap();
}

}  // namespace route
