// Elevation, great-circle points and line-of-sight profiles over cells made
// by GDAL; the line of sight is compared with gdal_viewshed run on the same
// cell with the same refraction (k = 4/3, curvature coefficient 0.75).
#include <gtest/gtest.h>

#include <cmath>

#include "common/util.h"
#include "geo/dted.h"
#include "tests/support/dted_cells.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// A plane at N45 E007 (level 1): 3 m per column, 5 m per row; bilinear
// interpolation of a plane is the plane itself. Flat cells beside it: 500 m
// to the north, 100 m to the east. The date line: 100 m at E179, 200 m at
// W180.
struct Cells : ::testing::Test {
  static void SetUpTestSuite() {
    dir = new TempDir;
    ASSERT_EQ(makeDtedCell(dir->file("E007/N45.DT1"), 45, 7, 1, plane), "");
    ASSERT_EQ(makeDtedCell(dir->file("E007/N46.DT0"), 46, 7, 0, [](int, int) { return 500; }), "");
    ASSERT_EQ(makeDtedCell(dir->file("E008/N45.DT0"), 45, 8, 0, [](int, int) { return 100; }), "");
    ASSERT_EQ(makeDtedCell(dir->file("E179/N00.DT0"), 0, 179, 0, [](int, int) { return 100; }), "");
    ASSERT_EQ(makeDtedCell(dir->file("W180/N00.DT0"), 0, -180, 0, [](int, int) { return 200; }), "");
  }
  static void TearDownTestSuite() { delete dir; }
  void SetUp() override { ASSERT_TRUE(source.open(dir->path)); }
  static int plane(int col, int row) { return 3 * col + 5 * row - 2000; }
  static double planeAt(double lat, double lon) {
    return 3 * (lon - 7) * 1200 + 5 * (lat - 45) * 1200 - 2000;
  }

  static TempDir* dir;
  dted::Source source;
};
TempDir* Cells::dir = nullptr;

TEST_F(Cells, ElevationIsBilinearAndEdgesBelongToTheNextCell) {
  struct Case {
    double lat, lon, metres;
  } cases[] = {
      {45.5, 7.25, planeAt(45.5, 7.25)},  // fy = 600 exactly
      {45.123456, 7.654321, planeAt(45.123456, 7.654321)},
      {45.0, 7.0, -2000},
      {45.999, 7.999, planeAt(45.999, 7.999)},
      {46.0, 7.3, 500},   // the north edge is row 0 of the cell to the north
      {45.5, 8.0, 100},   // the east edge is column 0 of the cell to the east
      {0.5, 180.0, 200},  // the date line is the west edge of W180
      {0.5, -180.0, 200},
      {0.5, 179.99, 100},
  };
  for (const Case& c : cases) {
    float metres = -1;
    EXPECT_TRUE(source.elevation(c.lat, c.lon, metres)) << c.lat << "," << c.lon;
    EXPECT_NEAR(metres, c.metres, 0.01) << c.lat << "," << c.lon;
  }
  for (auto [lat, lon] : {std::pair{10.5, 10.5}, {91.0, 0.0}, {0.0, 200.0}, {NAN, 7.0}, {45.5, INFINITY}}) {
    float metres = -1;
    EXPECT_FALSE(source.elevation(lat, lon, metres)) << lat << "," << lon;
    EXPECT_EQ(metres, 0);
  }
}

TEST_F(Cells, LatticeReadsEachCellOnce) {
  // Rows across N45 and N46, columns across E007 and E008; a row and a
  // column that are not numbers, and the date line, have no heights.
  const std::vector<double> lats = {45.2, 45.999, NAN, 46.0, 46.7};
  const std::vector<double> lons = {7.1, 7.9, 8.0, 8.5, NAN};
  source.cacheLimitEntries = 1;  // every look-up of another cell drops the last
  std::vector<float> metres;
  std::vector<uint8_t> known;
  const uint64_t before = source.useCount;
  source.lattice(lats, lons, metres, known);
  EXPECT_EQ(source.useCount - before, 4u);  // (N45, N46) x (E007, E008)
  ASSERT_EQ(metres.size(), lats.size() * lons.size());
  for (size_t i = 0; i < lats.size(); i++) {
    for (size_t j = 0; j < lons.size(); j++) {
      float expected = 0;
      // N46 E008 is not there.
      bool there = source.elevation(lats[i], lons[j], expected);
      EXPECT_EQ(known[i * lons.size() + j], there ? 1 : 0) << lats[i] << "," << lons[j];
      EXPECT_EQ(metres[i * lons.size() + j], expected) << lats[i] << "," << lons[j];
    }
  }
  EXPECT_NEAR(metres[0], planeAt(45.2, 7.1), 0.01);

  source.lattice({0.5}, {179.5, 180.0, -180.0}, metres, known);
  EXPECT_EQ(metres, (std::vector<float>{100, 200, 200}));
}

TEST(GreatCircle, PointsAlongTheArc) {
  struct Case {
    double lat1, lon1, lat2, lon2, f, lat, lon;
  } cases[] = {
      {0, 0, 0, 90, 0.5, 0, 45},
      {0, 0, 0, 90, 0, 0, 0},
      {0, 0, 0, 90, 1, 0, 90},
      {-10, 20, 30, 20, 0.25, 0, 20},             // along a meridian
      {60, 0, 60, 90, 0.5, 67.792345701741, 45},  // north of the parallel: atan(2 sqrt(1.5))
      {0, 170, 0, -170, 0.75, 0, -175},           // across the date line
      {10, 20, 10, 20, 0.3, 10, 20},              // one point
  };
  for (const Case& c : cases) {
    double lat = 0, lon = 0;
    dted::greatCirclePoint(c.lat1, c.lon1, c.lat2, c.lon2, c.f, lat, lon);
    EXPECT_NEAR(lat, c.lat, 1e-9) << c.lat1 << "," << c.lon1 << " " << c.lat2 << "," << c.lon2 << " " << c.f;
    EXPECT_NEAR(lon, c.lon, 1e-9) << c.lat1 << "," << c.lon1 << " " << c.lat2 << "," << c.lon2 << " " << c.f;
  }
}

TEST_F(Cells, OneSamplePerHundredMetresWithinBounds) {
  // Along a meridian of a sphere of radius 6371 km, one degree is 111.195 km.
  struct Case {
    double km;
    size_t samples;
  } cases[] = {{0, 200}, {5, 200}, {19.95, 200}, {20.05, 201}, {250.05, 2501}, {500, 4000}, {3000, 4000}};
  for (const Case& c : cases) {
    double degrees = c.km / 111.19492664455873;
    dted::Profile p = source.profile(10, 10, 10 + degrees, 10, 5, 5, true);
    EXPECT_NEAR(p.lengthM, c.km * 1000, 1e-3) << c.km;
    EXPECT_EQ(p.ground.size(), c.samples) << c.km;
    EXPECT_EQ(p.sight.size(), c.samples) << c.km;
    EXPECT_EQ(p.terrain.size(), c.samples) << c.km;
  }

  dted::Profile same = source.profile(45.5, 7.25, 45.5, 7.25, 30, 80, true);
  EXPECT_EQ(same.lengthM, 0);
  ASSERT_EQ(same.ground.size(), 200u);
  for (size_t i = 0; i < same.ground.size(); i++) {
    EXPECT_NEAR(same.ground[i], planeAt(45.5, 7.25), 0.01);
    EXPECT_EQ(same.terrain[i], same.ground[i]);  // no bulge
  }
  EXPECT_EQ(same.sight.front(), 30);
  EXPECT_EQ(same.sight.back(), 80);
}

TEST_F(Cells, FlatGroundBlocksPastTheMiddle) {
  // 100 m ground, sight from 110 m to 90 m over 50.04 km: 501 samples; the
  // line meets the ground at sample 250 and is below it from 251 on.
  dted::Profile p = source.profile(45.05, 8.5, 45.5, 8.5, 110, 90, false);
  ASSERT_EQ(p.ground.size(), 501u);
  for (float metres : p.ground) ASSERT_NEAR(metres, 100, 1e-4);  // single-precision interpolation
  EXPECT_EQ(p.terrain, p.ground);
  EXPECT_EQ(p.firstBlocked, 251);
  EXPECT_EQ(p.minClearanceIndex, 499);  // the last inner sample, not the end
  EXPECT_NEAR(p.sight[250], 100, 1e-4);

  // Raised 10 m at both ends the line clears everywhere by 5 m.
  dted::Profile level = source.profile(45.05, 8.5, 45.5, 8.5, 105, 105, false);
  EXPECT_EQ(level.firstBlocked, -1);
  EXPECT_NEAR(level.sight[level.minClearanceIndex] - level.terrain[level.minClearanceIndex], 5, 1e-4);
}

TEST_F(Cells, EarthBulgeOverFiftyKilometres) {
  // No cells along the equator at 20 E: ground 0, bulge d1 d2 / (2 k R).
  dted::Profile p = source.profile(0, 20, 0, 20 + 50.01 / 111.19492664455873, 30, 30, true);
  ASSERT_EQ(p.ground.size(), 501u);
  EXPECT_EQ(p.ground[250], 0);
  EXPECT_NEAR(p.terrain[250], 36.80, 0.01);  // 50010 * 0.5 * 25005 / 16989333
  EXPECT_NEAR(p.terrain[100], 23.55, 0.01);  // 10002 * 40008 / 16989333
  EXPECT_EQ(p.terrain.front(), 0);
  EXPECT_NEAR(p.terrain.back(), 0, 1e-6);
  EXPECT_EQ(p.firstBlocked, 143);  // 30 m of bulge where d1 d2 = 509.68 km^2: from 14.25 km in
  EXPECT_EQ(p.minClearanceIndex, 250);
}

TEST_F(Cells, ProfileAcrossTheDateLine) {
  dted::Profile p = source.profile(0.5, 179.8, 0.5, -179.8, 300, 300, false);
  ASSERT_GT(p.ground.size(), 400u);
  EXPECT_NEAR(p.ground.front(), 100, 1e-4);
  EXPECT_NEAR(p.ground.back(), 200, 1e-4);
  size_t east = 0;
  for (float metres : p.ground) {
    ASSERT_TRUE(std::abs(metres - 100) < 1e-4 || std::abs(metres - 200) < 1e-4) << metres;
    east += metres < 150;
  }
  EXPECT_NEAR(static_cast<double>(east) / p.ground.size(), 0.5, 0.01);
}

// A level-1 cell at N00 E010, sea-level flat but for a ridge of 60 m along
// longitude 10.5; an observer 10 m above the ground at (0.5, 10.1) and
// targets 10 m above theirs. gdal_viewshed runs on the same cell placed on
// an equidistant projection of the 6371 km sphere (exact along the equator
// and within 0.01 % of the cell's true distances).
TEST(LineOfSight, AgreesWithGdalViewshed) {
  TempDir dir;
  std::string cell = dir.file("E010/N00.DT1");
  ASSERT_EQ(makeDtedCell(cell, 0, 10, 1, [](int col, int) { return col >= 600 && col <= 602 ? 60 : 0; }), "");
  const double metresPerDegree = 6371000 * 0.017453292519943295;
  const double half = 0.5 / 1200;
  std::string metric = dir.file("metric.tif");
  CommandResult placed = runCommand(
      {"gdal_translate", "-q", "-a_srs", "+proj=eqc +R=6371000 +units=m +no_defs", "-a_ullr",
       format("%.6f", (10 - half) * metresPerDegree), format("%.6f", (1 + half) * metresPerDegree),
       format("%.6f", (11 + half) * metresPerDegree), format("%.6f", -half * metresPerDegree), cell, metric});
  ASSERT_EQ(placed.exitCode, 0) << placed.output;

  dted::Source source;
  ASSERT_TRUE(source.open(dir.path));
  const double observerLat = 0.5, observerLon = 10.1, mast = 10;
  struct Target {
    double lat, lon;
  } targets[] = {
      {0.5, 10.32},  // 24.5 km: the bulge of 8.8 m at the middle clears
      {0.5, 10.35},  // 27.8 km: 11.4 m of bulge hide it
      {0.5, 10.45},  // 38.9 km
      {0.5, 10.6},   // behind the ridge
      {0.6, 10.2},   // 15.7 km, north-east
      {0.2, 10.3},   // 40.1 km, south-east
      {0.9, 10.3},   // 49.7 km, north-east
      {0.45, 10.7},  // behind the ridge, south-east
      {0.7, 10.0},   // 24.9 km, north-west
  };
  for (bool curvature : {true, false}) {
    std::string shed = dir.file(curvature ? "curved.tif" : "flat.tif");
    CommandResult ran =
        runCommand({"gdal_viewshed", "-q", "-ox", format("%.6f", observerLon * metresPerDegree), "-oy",
                    format("%.6f", observerLat * metresPerDegree), "-oz", format("%g", mast), "-tz",
                    format("%g", mast), "-cc", curvature ? "0.75" : "0", metric, shed});
    ASSERT_EQ(ran.exitCode, 0) << ran.output;
    int visible = 0;
    for (const Target& t : targets) {
      CommandResult seen =
          runCommand({"gdallocationinfo", "-valonly", "-geoloc", shed,
                      format("%.6f", t.lon * metresPerDegree), format("%.6f", t.lat * metresPerDegree)});
      ASSERT_EQ(seen.exitCode, 0) << seen.output;
      bool gdalVisible = std::atoi(seen.output.c_str()) == 255;
      visible += gdalVisible;
      float groundA = 0, groundB = 0;
      ASSERT_TRUE(source.elevation(observerLat, observerLon, groundA));
      ASSERT_TRUE(source.elevation(t.lat, t.lon, groundB));
      dted::Profile p =
          source.profile(observerLat, observerLon, t.lat, t.lon, groundA + mast, groundB + mast, curvature);
      EXPECT_EQ(p.firstBlocked < 0, gdalVisible) << (curvature ? "curved " : "flat ") << t.lat << "," << t.lon
                                                 << " first blocked " << p.firstBlocked;
    }
    // Both outcomes occur: 3 of 9 seen over the curved earth, 7 over the flat one.
    EXPECT_EQ(visible, curvature ? 3 : 7);
  }
}

}  // namespace
