// Ground heights between the points of a cell, points on the great circle,
// and the line-of-sight profile with the earth's bulge.
#include <algorithm>
#include <cmath>

#include "common/util.h"
#include "geo/dted.h"

namespace dted {

namespace {

constexpr double radians = 0.017453292519943295;
// 2 k R with k = 4/3 (standard refraction) and the radius of distanceKm,
// 6371 km: the bulge at a point is the product of its distances to both
// ends divided by this.
constexpr double bulgeDivisor = 2.0 * 4.0 / 3.0 * 6371000.0;
constexpr double metresPerSample = 100;
constexpr int minSamples = 200;
constexpr int maxSamples = 4000;

}  // namespace

// Sets metres to 0 before any check, so a failed call still leaves a defined height; profile
// ignores the result and relies on that.
bool Source::elevation(double lat, double lon, float& metres) {
  metres = 0;
  if (!std::isfinite(lat) || !std::isfinite(lon) || lat < -90 || lat > 90 || lon < -180 || lon > 180) {
    return false;
  }
  // The date line is the west edge of the W180 cells.
  if (lon == 180) lon = -180;
  // Cells are named by their south-west corner, so floor is needed where a cast alone would round
  // negative degrees towards zero: (-6.25, 106.8) asks for cell (-7, 106).
  std::shared_ptr<const Tile> cell =
      tile(static_cast<int>(std::floor(lat)), static_cast<int>(std::floor(lon)));
  if (!cell) return false;
  metres = cell->interpolate(lat, lon);
  return true;
}

// Splits both axes into runs sharing a cell, so tile is asked once per pair of runs, not once per
// point. Results are row-major, one row per latitude; points out of range or without a cell keep
// height 0 and known 0.
void Source::lattice(const std::vector<double>& lats, const std::vector<double>& lons,
                     std::vector<float>& metres, std::vector<uint8_t>& known) {
  metres.assign(lats.size() * lons.size(), 0);
  known.assign(metres.size(), 0);
  // Consecutive rows (or columns) in the same cell row (or column).
  struct Run {
    size_t first, end;
    int cell;
  };
  auto runs = [](const std::vector<double>& degrees, double low, double high) {
    std::vector<Run> out;
    for (size_t i = 0; i < degrees.size(); i++) {
      // Negated so that NaN, which fails both comparisons, is skipped too.
      if (!(degrees[i] >= low && degrees[i] <= high)) continue;
      int cell = static_cast<int>(std::floor(degrees[i]));
      // A skipped value ends the run, because a run's indexes must be contiguous. Latitudes -6.2,
      // -6.8, -7.1 give indexes 0 and 1 to cell -7 and index 2 to cell -8.
      if (!out.empty() && out.back().end == i && out.back().cell == cell) {
        out.back().end++;
      } else {
        out.push_back({i, i + 1, cell});
      }
    }
    return out;
  };
  // The date line is the west edge of the W180 cells.
  std::vector<double> wrapped = lons;
  for (double& lon : wrapped)
    if (lon == 180) lon = -180;
  const std::vector<Run> rows = runs(lats, -90, 90), columns = runs(wrapped, -180, 180);
  for (const Run& column : columns) {
    for (const Run& row : rows) {
      std::shared_ptr<const Tile> cell = tile(row.cell, column.cell);
      if (!cell) continue;
      for (size_t i = row.first; i < row.end; i++) {
        for (size_t j = column.first; j < column.end; j++) {
          metres[i * lons.size() + j] = cell->interpolate(lats[i], wrapped[j]);
          known[i * lons.size() + j] = 1;
        }
      }
    }
  }
}

float Tile::interpolate(double lat, double lon) const {
  double fy = (lat - std::floor(lat)) * (rows - 1);
  double fx = (lon - std::floor(lon)) * (cols - 1);
  // Keeps r + 1 and c + 1 inside the cell. A tiny negative latitude can round to a fraction of
  // exactly 1; it then uses the last interval with ty = 1.
  int r = std::clamp(static_cast<int>(fy), 0, rows - 2);
  int c = std::clamp(static_cast<int>(fx), 0, cols - 2);
  float ty = static_cast<float>(fy - r);
  float tx = static_cast<float>(fx - c);
  float eastLine = height(c + 1, r + 1) * ty + height(c + 1, r) * (1 - ty);
  float westLine = height(c, r + 1) * ty + height(c, r) * (1 - ty);
  return eastLine * tx + westLine * (1 - tx);
}

void greatCirclePoint(double lat1, double lon1, double lat2, double lon2, double f, double& lat,
                      double& lon) {
  double phi1 = lat1 * radians, lambda1 = lon1 * radians;
  double phi2 = lat2 * radians, lambda2 = lon2 * radians;
  double x1 = std::cos(phi1) * std::cos(lambda1), y1 = std::cos(phi1) * std::sin(lambda1),
         z1 = std::sin(phi1);
  double x2 = std::cos(phi2) * std::cos(lambda2), y2 = std::cos(phi2) * std::sin(lambda2),
         z2 = std::sin(phi2);
  // Rounding can push the dot product of two unit vectors just past 1, where acos would return
  // NaN.
  double angle = std::acos(std::clamp(x1 * x2 + y1 * y2 + z1 * z2, -1.0, 1.0));
  double w1 = 1 - f, w2 = f;
  // For nearly coincident ends the sine ratio would approach 0 / 0, so the linear weights stay.
  if (angle > 1e-9) {
    w1 = std::sin((1 - f) * angle) / std::sin(angle);
    w2 = std::sin(f * angle) / std::sin(angle);
  }
  double x = w1 * x1 + w2 * x2, y = w1 * y1 + w2 * y2, z = w1 * z1 + w2 * z2;
  lat = std::atan2(z, std::sqrt(x * x + y * y)) / radians;
  lon = std::atan2(y, x) / radians;
}

Profile Source::profile(double lat1, double lon1, double lat2, double lon2, double height1, double height2,
                        bool curvature) {
  Profile out;
  out.lengthM = distanceKm(lat1, lon1, lat2, lon2) * 1000;
  // One sample per 100 m, within the limits: 50 km gives 501, 5 km is raised to 200, 1000 km is
  // cut to 4000. Clamping happens before the cast, so a huge length cannot overflow int.
  double wanted = std::floor(out.lengthM / metresPerSample) + 1;
  int n = std::isfinite(wanted) ? static_cast<int>(std::clamp<double>(wanted, minSamples, maxSamples))
                                : minSamples;
  out.ground.resize(n);
  out.sight.resize(n);
  out.terrain.resize(n);

  const double length = out.lengthM;
  float leastClearance = 1e30f;
  for (int i = 0; i < n; i++) {
    double t = static_cast<double>(i) / (n - 1);
    double lat = 0, lon = 0;
    greatCirclePoint(lat1, lon1, lat2, lon2, t, lat, lon);
    elevation(lat, lon, out.ground[i]);
    // Zero at both ends and largest midway: on a 50 km path, 25000 * 25000 / 16989333 is about
    // 36.8 m.
    double bulge = curvature ? length * t * (length - length * t) / bulgeDivisor : 0;
    out.terrain[i] = static_cast<float>(out.ground[i] + bulge);
    // The end heights share the ground's zero level; the ground under the ends is not added.
    out.sight[i] = static_cast<float>(height1 + (height2 - height1) * t);
    if (i == 0 || i == n - 1) continue;  // the ends never block
    float clearance = out.sight[i] - out.terrain[i];
    if (clearance < leastClearance) {
      leastClearance = clearance;
      out.minClearanceIndex = i;
    }
    // Touching the line (clearance 0) does not block.
    if (clearance < 0 && out.firstBlocked < 0) out.firstBlocked = i;
  }
  return out;
}

}  // namespace dted
