// The rasteriser's pictures beside gdal_rasterize's of the same Shapefiles
// at the same extent and size: polygon fills (holes, islands, concave
// rings, rings leaving the image), lines and points. The only differences
// allowed are those of the drawing rules: outlines and lines 2 pixels thick
// at close zooms and sampled along their longer extent, and points drawn as
// 6 by 6 squares.
#include <gtest/gtest.h>

#include <memory>

#include "common/util.h"
#include "geo/raster.h"
#include "tests/geo/raster_checks.h"
#include "tests/support/ogr_tools.h"
#include "tests/support/temp_dir.h"

namespace {

// Web-Mercator metres across the world (2 pi 6378137) and grid units in it.
constexpr double worldMetres = 40075016.685578488;
constexpr double gridUnits = 4294967296.0;

// Each case's fixture is written in the pixels of its view, south of the
// equator near 105 degrees east. Lines and rings have their vertices at
// pixel centres, where GDAL's Bresenham lines (between the pixels holding
// the ends) run through the same pixels as the exact line.
constexpr double x0 = 3400000000.0, y0 = 2200000000.0;
constexpr int width = 256, height = 192;

struct Case {
  const char* name;
  double scale;    // pixels per grid unit
  int lineSpread;  // how far below or right of GDAL's line ours may reach
};

const Case cases[] = {
    {"zoom 14, 2-pixel lines", 1.0 / 1024, 2},
    {"zoom 13, 1-pixel lines", 1.0 / 2048, 1},
};

struct Pixel {
  double x, y;
};
using Ring = std::vector<Pixel>;

double metresX(double gridX) { return (gridX / gridUnits - 0.5) * worldMetres; }
double metresY(double gridY) { return (0.5 - gridY / gridUnits) * worldMetres; }

// GeoJSON text of the fixture, with positions in metres.
struct Writer {
  double scale;

  std::string position(Pixel p) const {
    return format("[%.4f,%.4f]", metresX(x0 + p.x / scale), metresY(y0 + p.y / scale));
  }
  std::string coordinates(const Ring& ring, bool close) const {
    std::string text = "[";
    for (size_t i = 0; i < ring.size(); i++) text += (i ? "," : "") + position(ring[i]);
    if (close) text += "," + position(ring[0]);
    return text + "]";
  }
  std::string polygon(const std::vector<Ring>& rings) const {
    std::string text = R"({"type":"Polygon","coordinates":[)";
    for (size_t i = 0; i < rings.size(); i++) text += (i ? "," : "") + coordinates(rings[i], true);
    return text + "]}";
  }
  std::string line(const Ring& points) const {
    return R"({"type":"LineString","coordinates":)" + coordinates(points, false) + "}";
  }
  std::string point(Pixel p) const { return R"({"type":"Point","coordinates":)" + position(p) + "}"; }
};

std::string collection(const std::vector<std::string>& geometries) {
  std::string text = R"({"type":"FeatureCollection","features":[)";
  for (size_t i = 0; i < geometries.size(); i++) {
    text += (i ? "," : "");
    text += R"({"type":"Feature","properties":{"name":"f)" + std::to_string(i) + R"("},"geometry":)" +
            geometries[i] + "}";
  }
  return text + "]}";
}

std::vector<std::string> polygons(const Writer& g) {
  return {
      // A square with a square hole, and an island inside the hole.
      g.polygon({{{20.5, 20.5}, {120.5, 20.5}, {120.5, 110.5}, {20.5, 110.5}},
                 {{50.5, 50.5}, {50.5, 80.5}, {90.5, 80.5}, {90.5, 50.5}}}),
      g.polygon({{{62.5, 60.5}, {78.5, 60.5}, {78.5, 70.5}, {62.5, 70.5}}}),
      // Concave, with slanted edges.
      g.polygon({{{150.5, 30.5}, {230.5, 40.5}, {190.5, 70.5}, {235.5, 120.5}, {140.5, 100.5}}}),
      // Leaving the image on the left, at the bottom and on the right.
      g.polygon({{{-40.5, 130.5}, {60.5, 120.5}, {45.5, 250.5}}}),
      g.polygon({{{180.5, 150.5}, {300.5, 140.5}, {290.5, 260.5}, {200.5, 185.5}}}),
      // A thin sliver, a few pixels high.
      g.polygon({{{100.5, 160.5}, {170.5, 170.5}, {100.5, 167.5}}}),
  };
}

// The same shapes with their vertices anywhere in their pixels, so that
// every row crosses the slanted edges at another place.
std::vector<std::string> offCentrePolygons(const Writer& g) {
  return {
      g.polygon({{{20.3, 20.8}, {120.9, 22.1}, {118.2, 110.6}, {21.7, 108.4}},
                 {{50.2, 50.9}, {52.6, 80.1}, {90.8, 79.3}, {88.4, 50.6}}}),
      g.polygon({{{62.9, 60.2}, {78.1, 61.7}, {77.3, 70.4}, {63.6, 69.2}}}),
      g.polygon({{{150.2, 30.7}, {230.9, 40.1}, {190.4, 70.3}, {235.6, 120.8}, {140.1, 100.2}}}),
      g.polygon({{{-40.7, 130.1}, {60.2, 120.9}, {45.3, 250.4}}}),
      g.polygon({{{180.6, 150.2}, {300.1, 140.7}, {290.3, 260.9}, {200.2, 185.6}}}),
      g.polygon({{{100.1, 160.8}, {170.7, 170.2}, {100.3, 167.9}}}),
  };
}

std::vector<std::string> lines(const Writer& g) {
  return {
      g.line({{5.5, 8.5}, {250.5, 14.5}}),                    // nearly flat
      g.line({{130.5, 2.5}, {137.5, 188.5}}),                 // nearly upright
      g.line({{10.5, 180.5}, {120.5, 120.5}, {60.5, 60.5}}),  // diagonals
      g.line({{-300.5, 95.5}, {128.5, 96.5}}),                // from far outside
      // Vertices closer than a pixel are passed over.
      g.line(
          {{200.5, 100.5}, {200.5, 101.5}, {201.5, 100.5}, {230.5, 130.5}, {231.5, 131.5}, {250.5, 170.5}}),
      g.line({{140.5, 150.5}, {141.5, 150.5}}),  // one pixel long
  };
}

std::vector<std::string> points(const Writer& g) {
  return {
      g.point({10.3, 10.6}),  g.point({1.4, 2.6}),     g.point({254.8, 190.2}), g.point({128.5, 96.5}),
      g.point({77.7, 33.3}),  g.point({200.2, 20.9}),  g.point({50.6, 150.1}),  g.point({230.3, 180.4}),
      g.point({-2.2, 100.7}), g.point({120.1, 191.6}), g.point({300.4, 40.2}),
  };
}

struct Mask {
  std::vector<uint8_t> on = std::vector<uint8_t>(width * height);
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && on[y * width + x]; }
  // Within d pixels (either direction, Chebyshev) of a set pixel.
  bool near(int x, int y, int d) const {
    for (int dy = -d; dy <= d; dy++) {
      for (int dx = -d; dx <= d; dx++)
        if (at(x + dx, y + dy)) return true;
    }
    return false;
  }
  int count() const {
    int n = 0;
    for (uint8_t v : on) n += v != 0;
    return n;
  }
};

// One case's fixture as a Web-Mercator Shapefile written by ogr2ogr from
// GeoJSON in metres, and GDAL's and our pictures of it.
struct Fixture {
  explicit Fixture(const Case& c) : c(c) {}
  const Case& c;
  TempDir dir;

  std::string shapefile(const std::string& name, const std::vector<std::string>& geometries,
                        const std::vector<std::string>& extra = {}) {
    const std::string json = dir.file(name + ".geojson"), shp = dir.file(name + ".shp");
    EXPECT_TRUE(writeFile(json, collection(geometries)));
    std::vector<std::string> args = {"-f", "ESRI Shapefile", "-a_srs", "EPSG:3857"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {shp, json});
    std::string output;
    EXPECT_TRUE(ogr2ogr(args, &output)) << output;
    return shp;
  }

  Mask gdal(const std::string& shp) const {
    const double x1 = x0 + width / c.scale, y1 = y0 + height / c.scale;
    Mask m{gdalRasterize(shp, metresX(x0), metresY(y1), metresX(x1), metresY(y0), width, height)};
    EXPECT_EQ(m.on.size(), static_cast<size_t>(width * height)) << "gdal_rasterize failed on " << shp;
    m.on.resize(width * height);
    return m;
  }

  // Drawn by the renderer's thread in colour.
  raster::Image ours(const std::string& shp, uint32_t color) const {
    auto layer = std::make_shared<geo::Layer>();
    EXPECT_TRUE(geo::loadLayer(shp, *layer)) << layer->error;
    EXPECT_EQ(layer->projection, geo::WebMercator);
    raster::Renderer renderer;
    renderer.submit({{layer, color}}, raster::View{x0, y0, c.scale, width, height}, false);
    raster::Image image;
    EXPECT_TRUE(takeFinished(renderer, image));
    EXPECT_EQ(image.pixels.size(), static_cast<size_t>(width * height));
    image.pixels.resize(width * height);
    return image;
  }
};

// The pixels of image of one colour.
Mask select(const raster::Image& image, uint32_t color) {
  Mask m;
  for (size_t i = 0; i < image.pixels.size(); i++) m.on[i] = image.pixels[i] == color;
  return m;
}

// Every pixel of a within d pixels of one of b.
void expectNear(const Mask& a, const Mask& b, int d, const std::string& what) {
  int far = 0;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      if (a.at(x, y) && !b.near(x, y, d) && far++ < 5)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " is more than " << d << " away";
    }
  }
  EXPECT_EQ(far, 0) << what;
}

int drawnPixels(const raster::Image& image) {
  int n = 0;
  for (uint32_t p : image.pixels) n += p != 0;
  return n;
}

constexpr uint32_t red = 0xFF2040E0, redFill = 0x302040E0;

TEST(RasterBesideGdal, TheFillAloneIsGdalsPixelForPixel) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture{c};
    const std::string shp = fixture.shapefile("polygons", offCentrePolygons(Writer{c.scale}));
    const Mask theirs = fixture.gdal(shp);
    geo::Layer layer;
    ASSERT_TRUE(geo::loadLayer(shp, layer)) << layer.error;
    raster::Image image(raster::View{x0, y0, c.scale, width, height});
    geo::Shape shape;
    for (size_t i = 0; i < layer.features.size(); i++) {
      layer.geometry(i, shape);
      image.fillPolygon(shape, red);
    }
    const Mask filled = select(image, redFill);
    EXPECT_EQ(drawnPixels(image), filled.count());
    expectNear(filled, theirs, 0, "fill beside GDAL's");
    expectNear(theirs, filled, 0, "GDAL's fill beside ours");
    EXPECT_GT(filled.count(), width * height / 4);
  }
}

TEST(RasterBesideGdal, PolygonFillsMatchAwayFromTheOutlines) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture{c};
    const Writer g{c.scale};
    const std::string shp = fixture.shapefile("polygons", polygons(g));
    const std::string rings = fixture.shapefile("rings", polygons(g), {"-nlt", "MULTILINESTRING"});
    const Mask fill = fixture.gdal(shp), boundary = fixture.gdal(rings);
    const raster::Image image = fixture.ours(shp, red);
    const Mask outline = select(image, red), filled = select(image, redFill);
    EXPECT_EQ(drawnPixels(image), outline.count() + filled.count());

    // Away from the rings the fill is GDAL's, pixel for pixel.
    int interior = 0, differ = 0;
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        if (boundary.near(x, y, c.lineSpread)) continue;
        interior += fill.at(x, y);
        if (filled.at(x, y) != fill.at(x, y) && differ++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(interior, width * height / 8);
    // The outlines are GDAL's rings with the drawing rules' thickness; the
    // fill never reaches beyond GDAL's.
    expectNear(outline, boundary, c.lineSpread, "outline beside GDAL's rings");
    expectNear(boundary, outline, 1, "GDAL's rings beside the outline");
    expectNear(filled, fill, 0, "fill beside GDAL's fill");
  }
}

TEST(RasterBesideGdal, LinesFollowGdals) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture{c};
    const std::string shp = fixture.shapefile("lines", lines(Writer{c.scale}));
    const Mask theirs = fixture.gdal(shp);
    const raster::Image image = fixture.ours(shp, red);
    const Mask line = select(image, red);
    EXPECT_EQ(drawnPixels(image), line.count());
    expectNear(line, theirs, c.lineSpread, "line beside GDAL's");
    expectNear(theirs, line, 1, "GDAL's line beside ours");
    // As many pixels as GDAL's one-pixel lines, or twice as many.
    const double ratio = static_cast<double>(line.count()) / theirs.count();
    EXPECT_NEAR(ratio, c.lineSpread, 0.1) << line.count() << " beside GDAL's " << theirs.count();
  }
}

TEST(RasterBesideGdal, PointsAreSquaresAroundGdalsPixels) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture{c};
    const std::string shp = fixture.shapefile("points", points(Writer{c.scale}));
    const Mask theirs = fixture.gdal(shp);
    const raster::Image image = fixture.ours(shp, red);
    // Each of GDAL's pixels (col, row) becomes columns col - 3 to col + 2
    // and rows row - 3 to row + 2.
    Mask expected;
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        if (!theirs.at(x, y)) continue;
        for (int row = std::max(y - 3, 0); row <= std::min(y + 2, height - 1); row++) {
          for (int col = std::max(x - 3, 0); col <= std::min(x + 2, width - 1); col++)
            expected.on[row * width + col] = 1;
        }
      }
    }
    const Mask drawn = select(image, red);
    EXPECT_EQ(drawnPixels(image), drawn.count());
    int differ = 0;
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        // Points just outside the image are no pixel of GDAL's, yet their
        // squares reach 3 pixels in: leave that rim.
        if (x < 3 || y < 3 || x >= width - 3 || y >= height - 3) continue;
        if (drawn.at(x, y) != expected.at(x, y) && differ++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(drawn.count(), 8 * 36);
  }
}

}  // namespace
