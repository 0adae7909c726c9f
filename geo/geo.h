// World coordinates: the packed 64-bit Web-Mercator grid coordinate that the
// map, the layer rasteriser, the route search and the GPX writer share, its
// conversions to and from latitude and longitude, the inverse projections of
// the Shapefile reader and the planar distance of two grid points. Every
// function is pure and allocation-free, safe on any thread.
#pragma once

#include <cstdint>

namespace geo {

// x in the low 32 bits (east from longitude -180), y in the high 32 bits
// (south from the northern Web-Mercator limit): value = x | (y << 32). The
// grid is unsigned; take differences of two coordinates as signed values.
using Vtx = uint64_t;

struct LatLon {
  double lat = 0;  // degrees, north positive
  double lon = 0;  // degrees, east positive
};

// Coordinate systems of a Shapefile layer.
enum Projection : int32_t {
  Geographic = 0,   // x longitude, y latitude, degrees (WGS84)
  WebMercator = 1,  // metres on a sphere of radius 6378137
  Utm = 2,          // metres, WGS84 ellipsoid; zone and hemisphere kept beside it
};

// Latitude beyond which Web Mercator is cut off, degrees.
constexpr double maxLatitude = 85.0511;
// Grid units per world: 2^32.
constexpr double gridSize = 4294967296.0;
// The equator of the Web-Mercator sphere (radius 6378137 m) in metres: the
// world's width in projected metres.
constexpr double equatorMetres = 40075016.685578488;
// Metres of one grid unit at the equator (40075016.686 / 2^32).
constexpr double metresPerUnit = 0.009330691929440945;

inline uint32_t vtxX(Vtx v) { return static_cast<uint32_t>(v); }
inline uint32_t vtxY(Vtx v) { return static_cast<uint32_t>(v >> 32); }
inline Vtx makeVtx(uint32_t x, uint32_t y) { return static_cast<Vtx>(x) | (static_cast<Vtx>(y) << 32); }

// Normalised Web-Mercator coordinates, the grid divided by 2^32: x = (lon +
// 180) / 360 (not limited), y = 0.5 - ln(tan(pi/4 + lat/2)) / (2 pi) with the
// latitude clamped to the limit, growing southwards. The map shows 256 x
// 2^zoom pixels per unit.
double mercX(double lon);
double mercY(double lat);
// The latitude of a normalised y; not clamped, so y outside 0..1 gives
// latitudes beyond the limit.
double mercLatitude(double y);

// The latitude is clamped to the Web-Mercator limit; longitudes outside
// -180..180 saturate at the grid edge (they never wrap). Callers pass finite
// values.
Vtx toVtx(double lat, double lon);
// Back to degrees; a round trip loses less than one grid unit.
LatLon toLatLon(Vtx v);
// Projected layer coordinates to degrees: Web Mercator metres, UTM (zone
// 1..60, checked by the caller), anything else taken as degrees already.
LatLon unproject(int projection, int zone, bool south, double x, double y);
// Inverse transverse Mercator (Snyder's series) on WGS84, metres to degrees.
LatLon utmToLatLon(int zone, bool south, double easting, double northing);
// How many times longer the grid is than at the equator at grid row y (the
// Mercator scale, 1 / cos of the latitude): a grid unit there spans
// metresPerUnit / mercatorStretch(y) metres.
double mercatorStretch(double y);
// Planar distance in metres with the scale of the middle latitude; for the
// short steps of a route, not a great-circle distance.
double distanceMeters(Vtx a, Vtx b);

}  // namespace geo
