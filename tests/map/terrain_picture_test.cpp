// The terrain picture beside GDAL on the same cells: the cells are warped by
// gdalwarp onto the picture's own pixel centres (Web Mercator, bilinear),
// then gdaldem hillshade and gdal_contour work on that raster. The terrain
// lies below sea level, where the elevation tint is one colour (60, 130, 80),
// so a pixel's green channel over 130 is its light factor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/util.h"
#include "geo/geo.h"
#include "map/terrain_view.h"
#include "tests/support/dted_cells.h"
#include "tests/support/ogr_tools.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr double kMercatorMetres = 40075016.685578488;  // EPSG:3857 metres across the world
constexpr uint32_t kMajorContour = 0xFF00285A, kMinorContour = 0xD2145096;

using Picture = TerrainView::Picture;

// Smooth hills and hollows between -1000 and -100 m over N45 E007 (level 1),
// with slopes up to about 1 in 6.
int hills(int col, int row) {
  double x = col / 1200.0, y = row / 1200.0;
  return static_cast<int>(
      std::lround(-560 + 350 * std::sin(20 * x + 1) * std::cos(15 * y) + 120 * std::sin(50 * x + 37 * y)));
}

// The picture at zoom 10 whose top-left corner lies at (lat, lon).
Picture wantedAt(double lat, double lon, int w, int h, int contour, bool shade) {
  Picture wanted;
  wanted.scale = 256 * 1024;
  wanted.x0 = geo::mercX(lon);
  wanted.y0 = geo::mercY(lat);
  wanted.w = w;
  wanted.h = h;
  wanted.contour = contour;
  wanted.shade = shade;
  return wanted;
}

struct TerrainPicture : ::testing::Test {
  static void SetUpTestSuite() {
    dir = new TempDir;
    ASSERT_EQ(makeDtedCell(dir->file("E007/N45.DT1"), 45, 7, 1, hills), "");
    // Flat at -100 m, except a ramp rising 20 m per post (1" apart) eastward
    // over the east quarter of the cell: far steeper than the light factor's
    // upper bound. Nothing east or south of it.
    ASSERT_EQ(makeDtedCell(dir->file("E010/N00.DT2"), 0, 10, 2,
                           [](int col, int) { return col < 2700 ? -30000 : -30000 + 20 * (col - 2700); }),
              "");
  }
  static void TearDownTestSuite() { delete dir; }
  void SetUp() override { ASSERT_TRUE(source->open(dir->path)); }

  // GDAL's heights at the pixel centres of wanted and one past its right and
  // bottom edges, as a GeoTIFF in EPSG:3857.
  static std::string warp(const Picture& wanted, const std::string& name) {
    double left = (wanted.x0 - 0.5) * kMercatorMetres, top = (0.5 - wanted.y0) * kMercatorMetres;
    double pixel = kMercatorMetres / wanted.scale;
    std::string out = dir->file(name + ".tif");
    CommandResult warped = runCommand({"gdalwarp",
                                       "-q",
                                       "-overwrite",
                                       "-t_srs",
                                       "EPSG:3857",
                                       "-te",
                                       format("%.6f", left),
                                       format("%.6f", top - (wanted.h + 1) * pixel),
                                       format("%.6f", left + (wanted.w + 1) * pixel),
                                       format("%.6f", top),
                                       "-ts",
                                       std::to_string(wanted.w + 1),
                                       std::to_string(wanted.h + 1),
                                       "-r",
                                       "bilinear",
                                       "-et",
                                       "0",
                                       "-ot",
                                       "Float32",
                                       dir->file("E007/N45.DT1"),
                                       out});
    EXPECT_EQ(warped.exitCode, 0) << warped.output;
    return out;
  }

  static TempDir* dir;
  std::shared_ptr<dted::Source> source = std::make_shared<dted::Source>();
};
TempDir* TerrainPicture::dir = nullptr;

int green(uint32_t colour) { return static_cast<int>(colour >> 8 & 0xFF); }

}  // namespace

TEST(ElevationColor, TintBetweenTheHeights) {
  struct Case {
    float metres, red, green, blue;
  } cases[] = {
      {0, 60, 130, 80},          {-20, 60, 130, 80},       {100, 90, 147.5f, 80}, {600, 200, 185, 95},
      {900, 185, 152.5f, 82.5f}, {2850, 155, 135, 127.5f}, {5000, 250, 250, 250}, {6000, 250, 250, 250},
  };
  for (const Case& c : cases) {
    float red = 0, green = 0, blue = 0;
    elevationColor(c.metres, red, green, blue);
    EXPECT_FLOAT_EQ(red, c.red) << c.metres;
    EXPECT_FLOAT_EQ(green, c.green) << c.metres;
    EXPECT_FLOAT_EQ(blue, c.blue) << c.metres;
  }
}

TEST_F(TerrainPicture, HillshadeLitFromTheNorthWestLikeGdaldem) {
  const int w = 320, h = 240;
  Picture wanted = wantedAt(45.6, 7.3, w, h, 0, true);
  Picture picture = TerrainView::renderPicture(source, wanted);
  ASSERT_EQ(picture.pixels.size(), static_cast<size_t>(w * h));
  EXPECT_EQ(picture.x0, wanted.x0);
  EXPECT_EQ(picture.scale, wanted.scale);

  // gdaldem on Mercator metres: a true metre is 1 / cos(latitude) of them.
  std::string shade = dir->file("shade.bil");
  CommandResult made =
      runCommand({"gdaldem", "hillshade", "-q", "-of", "EHdr", "-az", "315", "-alt", "45", "-s",
                  format("%.9f", std::cos(45.5 * M_PI / 180)), warp(wanted, "hills"), shade});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  std::string bytes;
  ASSERT_TRUE(readFile(shade, bytes));
  ASSERT_EQ(bytes.size(), static_cast<size_t>((w + 1) * (h + 1)));

  // Over the inner pixels: our light factor against gdaldem's shade, which
  // for gentle slopes grows nearly linearly with the slope toward the light
  // from 181 on flat ground. Their fit must be close and of the same sign
  // (ours is a one-sided difference, gdaldem's a 3 x 3 window).
  double sumX = 0, sumY = 0, sumXX = 0, sumYY = 0, sumXY = 0;
  int count = 0, sameSide = 0, sided = 0;
  for (int r = 1; r < h - 1; r++) {
    for (int c = 1; c < w - 1; c++) {
      uint32_t colour = picture.pixels[r * w + c];
      ASSERT_EQ(colour >> 24, 0x96u) << r << "," << c;
      // One tint times the light factor in every channel.
      EXPECT_NEAR(static_cast<int>(colour & 0xFF), 60 * green(colour) / 130.0, 1) << r << "," << c;
      EXPECT_NEAR(static_cast<int>(colour >> 16 & 0xFF), 80 * green(colour) / 130.0, 1) << r << "," << c;
      if (green(colour) <= 58 || green(colour) >= 188) continue;  // at the factor's bounds
      double ours = green(colour) / 130.0 - 1;
      double gdal = static_cast<unsigned char>(bytes[r * (w + 1) + c]) - 181.0;
      sumX += ours, sumY += gdal, sumXX += ours * ours, sumYY += gdal * gdal, sumXY += ours * gdal;
      count++;
      if (std::abs(gdal) > 6) {
        sided++;
        if ((ours > 0) == (gdal > 0)) sameSide++;
      }
    }
  }
  double covariance = sumXY / count - sumX / count * sumY / count;
  double correlation = covariance / std::sqrt((sumXX / count - sumX * sumX / count / count) *
                                              (sumYY / count - sumY * sumY / count / count));
  EXPECT_GT(correlation, 0.98);
  ASSERT_GT(sided, count / 4);  // the terrain has slopes worth comparing
  EXPECT_GT(sameSide, sided * 99 / 100);
}

TEST_F(TerrainPicture, LightFactorStopsAtItsBoundsAndAtMissingNeighbours) {
  // Around the south-east corner of N00 E010 at zoom 10; the ramp runs up
  // to its east edge, the cells east and south are missing.
  const int w = 64, h = 48;
  Picture wanted = wantedAt(0.02, 10.96, w, h, 0, true);
  Picture picture = TerrainView::renderPicture(source, wanted);
  // The last column and row whose pixel centres lie inside the cell.
  int lastCol = -1, lastRow = -1;
  for (int c = 0; c < w; c++)
    if (360 * ((c + 0.5) / wanted.scale + wanted.x0) - 180 < 11) lastCol = c;
  for (int r = 0; r < h; r++)
    if (geo::mercLatitude((r + 0.5) / wanted.scale + wanted.y0) > 0) lastRow = r;
  ASSERT_GT(lastCol, 4);
  ASSERT_LT(lastCol, w - 4);
  ASSERT_GT(lastRow, 4);
  ASSERT_LT(lastRow, h - 4);

  // Flat ground has a factor of 1, give or take the rounding of the
  // interpolation, which may cost the truncated channels one step.
  auto flat = [](uint32_t colour) {
    return colour >> 24 == 0x96 && std::abs(static_cast<int>(colour & 0xFF) - 60) <= 1 &&
           std::abs(green(colour) - 130) <= 1 && std::abs(static_cast<int>(colour >> 16 & 0xFF) - 80) <= 1;
  };
  const uint32_t brightest = 0x96000000 | static_cast<uint32_t>(80 * 1.45f) << 16 |
                             static_cast<uint32_t>(130 * 1.45f) << 8 | static_cast<uint32_t>(60 * 1.45f);
  for (int r = 0; r < lastRow; r++) {
    EXPECT_EQ(picture.pixels[r * w + lastCol - 1], brightest) << r;  // on the ramp: clamped at 1.45
    EXPECT_TRUE(flat(picture.pixels[r * w + lastCol])) << r;         // no east neighbour: slope 0
    EXPECT_EQ(picture.pixels[r * w + lastCol + 1], 0u) << r;         // no cell: transparent
  }
  EXPECT_TRUE(flat(picture.pixels[lastRow * w + lastCol]));  // neither neighbour
  EXPECT_EQ(picture.pixels[(lastRow + 1) * w + lastCol - 1], 0u);
}

TEST_F(TerrainPicture, ContoursWhereGdalContourDrawsThem) {
  const int w = 320, h = 240, interval = 50;
  Picture wanted = wantedAt(45.6, 7.3, w, h, interval, false);
  Picture picture = TerrainView::renderPicture(source, wanted);

  std::string lines = dir->file("contours.geojson");
  CommandResult made = runCommand(
      {"gdal_contour", "-q", "-i", std::to_string(interval), "-a", "elev", warp(wanted, "contours"), lines});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // Every vertex of GDAL's lines in picture pixels, with its level's kind.
  struct Vertex {
    double x, y;
    bool major;
  };
  std::vector<Vertex> vertices;
  for (const OgrFeature& feature : ogrinfoFeatures(lines)) {
    bool major = std::lround(std::stod(feature.fields.at("elev"))) % (5 * interval) == 0;
    for (const OgrPart& part : feature.parts)
      for (const OgrPoint& p : part)
        vertices.push_back({(geo::mercX(p.lon) - wanted.x0) * wanted.scale - 0.5,
                            (geo::mercY(p.lat) - wanted.y0) * wanted.scale - 0.5, major});
  }
  ASSERT_GT(vertices.size(), 1000u);

  // The vertices by the pixel they fall in.
  std::vector<std::vector<Vertex>> byPixel(static_cast<size_t>(w) * h);
  for (const Vertex& v : vertices) {
    int c = static_cast<int>(std::floor(v.x + 0.5)), r = static_cast<int>(std::floor(v.y + 0.5));
    if (c >= 0 && c < w && r >= 0 && r < h) byPixel[r * w + c].push_back(v);
  }
  // Our line pixels are where a level boundary crosses to the east or south
  // neighbour: GDAL's line of that kind passes within a pixel.
  auto nearVertex = [&](int x, int y, bool major) {
    for (int r = std::max(0, y - 2); r <= std::min(h - 1, y + 2); r++)
      for (int c = std::max(0, x - 2); c <= std::min(w - 1, x + 2); c++)
        for (const Vertex& v : byPixel[r * w + c])
          if (v.major == major && std::hypot(v.x - x, v.y - y) <= 1.01) return true;
    return false;
  };
  int linePixels = 0, matched = 0, majors = 0;
  for (int r = 0; r < h; r++) {
    for (int c = 0; c < w; c++) {
      uint32_t colour = picture.pixels[r * w + c];
      if (colour == 0) continue;
      ASSERT_TRUE(colour == kMajorContour || colour == kMinorContour) << std::hex << colour;
      linePixels++;
      majors += colour == kMajorContour;
      matched += nearVertex(c, r, colour == kMajorContour);
    }
  }
  ASSERT_GT(linePixels, 2000);
  EXPECT_GT(majors, linePixels / 10);
  EXPECT_GE(matched, linePixels * 995 / 1000);

  // And every vertex of GDAL's lines inside the picture lies within a pixel
  // of one of ours.
  int inside = 0, covered = 0;
  for (const Vertex& v : vertices) {
    if (v.x < 1 || v.y < 1 || v.x > w - 2 || v.y > h - 2) continue;
    inside++;
    bool found = false;
    for (int r = static_cast<int>(v.y) - 1; r <= static_cast<int>(v.y) + 1 && !found; r++)
      for (int c = static_cast<int>(v.x) - 1; c <= static_cast<int>(v.x) + 1 && !found; c++)
        found = picture.pixels[r * w + c] != 0 && std::hypot(v.x - c, v.y - r) <= 1.01;
    covered += found;
  }
  EXPECT_GE(covered, inside * 995 / 1000);
}

TEST_F(TerrainPicture, ContoursReplaceTheShade) {
  const int w = 160, h = 120;
  Picture both = TerrainView::renderPicture(source, wantedAt(45.6, 7.3, w, h, 100, true));
  Picture lines = TerrainView::renderPicture(source, wantedAt(45.6, 7.3, w, h, 100, false));
  int linePixels = 0;
  for (size_t i = 0; i < both.pixels.size(); i++) {
    if (lines.pixels[i] != 0) {
      linePixels++;
      EXPECT_EQ(both.pixels[i], lines.pixels[i]);
    } else {
      EXPECT_EQ(both.pixels[i] >> 24, 0x96u);
    }
  }
  EXPECT_GT(linePixels, 100);
}

TEST(TerrainPictureEdges, NothingNearThePolesAndPastTheDateLine) {
  // No source: every pixel transparent, the request carried through.
  Picture wanted = wantedAt(10, 10, 8, 4, 50, true);
  Picture none = TerrainView::renderPicture(nullptr, wanted);
  EXPECT_EQ(none.pixels, std::vector<uint32_t>(32, 0));
  EXPECT_EQ(none.contour, 50);
  EXPECT_TRUE(none.shade);

  // Cells at N85 and at W180 are never read there: above 85 degrees and
  // east of 180 the picture stays empty.
  TempDir dir;
  ASSERT_EQ(makeDtedCell(dir.file("E010/N85.DT0"), 85, 10, 0, [](int, int) { return -50; }), "");
  ASSERT_EQ(makeDtedCell(dir.file("W180/N10.DT0"), 10, -180, 0, [](int, int) { return -50; }), "");
  auto source = std::make_shared<dted::Source>();
  ASSERT_TRUE(source->open(dir.path));
  Picture polar = TerrainView::renderPicture(source, wantedAt(85.2, 10.2, 16, 16, 0, true));
  EXPECT_EQ(polar.pixels, std::vector<uint32_t>(256, 0));
  Picture wrapped = TerrainView::renderPicture(source, wantedAt(10.5, 180.01, 16, 16, 0, true));
  EXPECT_EQ(wrapped.pixels, std::vector<uint32_t>(256, 0));
}
