/*
 * Converts positions between degrees, normalised Mercator and the packed 32-bit grid, and brings
 * projected layer coordinates back to degrees. Going to the grid, degrees are normalised, scaled
 * by 2^32 and saturated; the way back inverts those steps. Projected input takes a separate path
 * through unproject, which hands UTM to a series expansion. Distances are measured on the grid and
 * then scaled for latitude.
 */
#include "geo/geo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace geo {

namespace {

using std::numbers::pi;
// Degrees per radian: multiply to get degrees, divide to get radians.
constexpr double degrees = 180 / pi;
constexpr double earthRadius = 6378137;  // spherical Web Mercator, metres

// WGS84 and UTM constants of the inverse series.
constexpr double e2 = 0.0066943799901413165;       // first eccentricity squared
constexpr double ep2 = 0.006739496742276434;       // second eccentricity squared
constexpr double k0 = 0.9996;                      // central scale
constexpr double meridianArc = 6367449.145960817;  // a (1 - e2/4 - 3 e2^2/64 - 5 e2^3/256)
constexpr double semiMajor = 6378137;
constexpr double aTimesOneMinusE2 = 6335439.3272928195;

// Converting an out-of-range double to uint32_t is undefined, so it is clamped first: longitude
// 180 scales to 4294967296 and becomes 4294967295.
uint32_t toGrid(double units) { return static_cast<uint32_t>(std::clamp(units, 0.0, 4294967295.0)); }

}  // namespace

double mercX(double lon) { return (lon + 180) / 360; }

double mercY(double lat) {
  // Without the limit the logarithm would run off towards infinity at the poles.
  lat = std::clamp(lat, -maxLatitude, maxLatitude);
  return 0.5 - std::log(std::tan(lat / degrees * 0.5 + pi / 4)) / (2 * pi);
}

double mercLatitude(double y) { return std::atan(std::sinh(pi * (1 - 2 * y))) * degrees; }

Vtx toVtx(double lat, double lon) {
  return makeVtx(toGrid(mercX(lon) * gridSize), toGrid(mercY(lat) * gridSize));
}

LatLon toLatLon(Vtx v) {
  LatLon out;
  out.lat = mercLatitude(vtxY(v) / gridSize);
  out.lon = vtxX(v) / gridSize * 360 - 180;
  return out;
}

LatLon unproject(int projection, int zone, bool south, double x, double y) {
  switch (projection) {
    case WebMercator:
      return {std::atan(std::sinh(y / earthRadius)) * degrees, x / earthRadius * degrees};
    case Utm:
      return utmToLatLon(zone, south, x, y);
    default:
      return {y, x};
  }
}

LatLon utmToLatLon(int zone, bool south, double easting, double northing) {
  // Southern northings carry a 10000000 m offset that keeps them positive.
  double n = south ? northing - 10000000 : northing;
  double mu = n / k0 / meridianArc;
  // Latitude on the central meridian with the same northing; the series below corrects it for the
  // distance d east or west.
  double phi1 = mu + 0.002518826584390675 * std::sin(2 * mu) + 3.7009490356204945e-6 * std::sin(4 * mu) +
                7.447813767503831e-9 * std::sin(6 * mu);
  double s = std::sin(phi1), c = std::cos(phi1), t = std::tan(phi1);
  double w = 1 - e2 * s * s;
  double n1 = semiMajor / std::sqrt(w);
  double r1 = aTimesOneMinusE2 / std::pow(w, 1.5);
  double tt = t * t;
  double cc = ep2 * c * c;
  double d = (easting - 500000) / (k0 * n1);
  double d2 = d * d, d3 = d2 * d, d4 = d3 * d, d5 = d4 * d, d6 = d5 * d;
  double lat =
      phi1 - (n1 * t / r1) * (d2 / 2 - (5 + 3 * tt + 10 * cc - 4 * cc * cc - 9 * ep2) * d4 / 24 +
                              (61 + 90 * tt + 298 * cc + 45 * tt * tt - 252 * ep2 - 3 * cc * cc) * d6 / 720);
  double lon = (d - (1 + 2 * tt + cc) * d3 / 6 +
                (5 - 2 * cc + 28 * tt - 3 * cc * cc + 8 * ep2 + 24 * tt * tt) * d5 / 120) /
               c;
  // The zone's central meridian plus the offset: zone 48 gives 105.
  return {lat * degrees, zone * 6 - 183 + lon * degrees};
}

double mercatorStretch(double y) { return std::cosh(pi * (1 - 2 * y / gridSize)); }

double distanceMeters(Vtx a, Vtx b) {
  // Widened before subtracting, as unsigned differences would wrap when b lies west of a.
  double dx = static_cast<double>(vtxX(b)) - vtxX(a);
  double dy = static_cast<double>(vtxY(b)) - vtxY(a);
  double middle = (static_cast<double>(vtxY(a)) + vtxY(b)) / 2;
  double scale = metresPerUnit / mercatorStretch(middle);
  return std::sqrt(dx * dx + dy * dy) * scale;
}

}  // namespace geo
