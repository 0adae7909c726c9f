#include "geo/geo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using geo::Vtx;

TEST(Vtx, FromLatLon) {
  struct Case {
    double lat, lon;
    uint32_t x, y;
  } cases[] = {
      {0, 0, 2147483648u, 2147483648u},   {90, 0, 2147483648u, 3980u},  // clamped to the Web-Mercator limit
      {85.0511, 0, 2147483648u, 3980u},   {-90, 0, 2147483648u, 4294963315u},
      {0, 180, 4294967295u, 2147483648u},  // saturated, not wrapped to 0
      {0, -180, 0u, 2147483648u},         {0, 200, 4294967295u, 2147483648u},
      {0, -200, 0u, 2147483648u},         {-6.2, 106.8, 3421657279u, 2221597309u},
  };
  for (const auto& c : cases) {
    Vtx v = geo::toVtx(c.lat, c.lon);
    EXPECT_EQ(geo::vtxX(v), c.x) << c.lat << "," << c.lon;
    EXPECT_EQ(geo::vtxY(v), c.y) << c.lat << "," << c.lon;
    EXPECT_EQ(v, geo::makeVtx(c.x, c.y));
  }
}

TEST(Vtx, RoundTripWithinOneGridUnit) {
  geo::LatLon zero = geo::toLatLon(geo::toVtx(0, 0));
  EXPECT_EQ(zero.lat, 0);
  EXPECT_EQ(zero.lon, 0);
  const double unitDegrees = 360 / geo::gridSize;
  for (double lat = -85; lat <= 85; lat += 8.5) {
    for (double lon = -179.5; lon < 180; lon += 17.9) {
      geo::LatLon back = geo::toLatLon(geo::toVtx(lat, lon));
      EXPECT_NEAR(back.lon, lon, unitDegrees);
      // A grid unit in y spans at most unitDegrees of latitude (less away from the equator).
      EXPECT_NEAR(back.lat, lat, unitDegrees) << lat;
    }
  }
}

// Normalised coordinates: latitude 66.51326 is atan(sinh(pi / 2)), a
// quarter of the world north of the equator.
TEST(Mercator, NormalisedCoordinates) {
  struct Case {
    double lat, lon, x, y;
  } cases[] = {
      {0, 0, 0.5, 0.5},
      {66.51326044311186, -90, 0.25, 0.25},
      {-66.51326044311186, 90, 0.75, 0.75},
      {90, -180, 0, 3980 / geo::gridSize},  // clamped to the limit, as the grid is
      {-90, 180, 1, 1 - 3980 / geo::gridSize},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(geo::mercX(c.lon), c.x) << c.lon;
    EXPECT_NEAR(geo::mercY(c.lat), c.y, 1e-9) << c.lat;
  }
  EXPECT_DOUBLE_EQ(geo::mercX(540), 2);  // not limited
  EXPECT_NEAR(geo::mercLatitude(0.25), 66.51326044311186, 1e-12);
  EXPECT_NEAR(geo::mercLatitude(0.5), 0, 1e-12);
  EXPECT_GT(geo::mercLatitude(-0.1), 85.0511);  // beyond the limit: not clamped
}

// Expected values from GDAL's gdaltransform (PROJ), EPSG:327xx/326xx/3857 to 4326.
TEST(Unproject, AgreesWithProj) {
  struct Case {
    int projection, zone;
    bool south;
    double x, y, lat, lon;
  } cases[] = {
      {geo::Utm, 48, true, 500000, 10000000, 0, 105},
      {geo::Utm, 48, true, 833978, 5000000, -45.0745888362903, 109.242992439769},
      {geo::Utm, 48, true, 300000, 9100000, -8.13797644506454, 103.184782467414},
      {geo::Utm, 49, false, 650000, 4500000, 40.6372310697804, 112.773824840503},
      {geo::WebMercator, 0, false, 11889000, -692000, -6.20418179439865, 106.80070412897},
      {geo::Geographic, 0, false, 106.8, -6.2, -6.2, 106.8},  // x is the longitude
      {7, 0, false, 12.5, 48.25, 48.25, 12.5},                // unknown kinds are degrees
  };
  for (const auto& c : cases) {
    geo::LatLon p = geo::unproject(c.projection, c.zone, c.south, c.x, c.y);
    EXPECT_NEAR(p.lat, c.lat, 1e-6) << c.projection << " " << c.x << " " << c.y;
    EXPECT_NEAR(p.lon, c.lon, 1e-6) << c.projection << " " << c.x << " " << c.y;
  }
}

TEST(Distance, PlanarAtMiddleLatitude) {
  Vtx equator = geo::makeVtx(1000, 2147483648u);
  EXPECT_EQ(geo::distanceMeters(equator, equator), 0);
  EXPECT_DOUBLE_EQ(geo::distanceMeters(equator, equator + 1), geo::metresPerUnit);
  // Differences are signed: the order of the points does not matter.
  Vtx a = geo::toVtx(-6.2, 106.8), b = geo::toVtx(-6.3, 106.9);
  EXPECT_DOUBLE_EQ(geo::distanceMeters(a, b), geo::distanceMeters(b, a));
  // The great circle on the Web-Mercator sphere (radius 6378137 m) is 15696.2 m.
  EXPECT_NEAR(geo::distanceMeters(a, b), 15696.2, 2);
}

}  // namespace
