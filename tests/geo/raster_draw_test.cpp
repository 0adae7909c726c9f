// The rasteriser's drawing rules on small pictures worked out by hand:
// lines and their thickness, clipping, fills at pixel centres with holes
// and overlaps, the fill threshold, tiny features, skipped vertices, point
// squares and their labels, empty views.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "geo/raster.h"

namespace {

using geo::FeatureKind;

// The test views put grid unit x0 + 1024 * px at pixel px (zoom 14, where
// lines are 2 pixels thick) or x0 + 2048 * px (zoom 13, 1 pixel thick).
constexpr double x0 = 3000000000.0, y0 = 2000000000.0;
constexpr double thick = 1.0 / 1024, thin = 1.0 / 2048;

raster::View view(int w, int h, double scale) { return raster::View{x0, y0, scale, w, h}; }

struct Pixel {
  double x, y;
};

// A layer with GeoJSON storage whose features are given in the pixels of
// a view of the given scale.
struct TestLayer {
  double scale;
  std::shared_ptr<geo::Layer> layer = std::make_shared<geo::Layer>();

  geo::Vtx vtx(Pixel p) const {
    return geo::makeVtx(static_cast<uint32_t>(x0 + p.x / scale), static_cast<uint32_t>(y0 + p.y / scale));
  }
  TestLayer& add(FeatureKind kind, const std::vector<std::vector<Pixel>>& parts,
                 const std::string& name = "") {
    geo::Layer& l = *layer;
    geo::Feature f;
    f.offset = l.partStarts.size();
    f.length = static_cast<uint32_t>(parts.size());
    f.record = static_cast<uint32_t>(l.features.size());
    f.kind = kind;
    uint32_t minX = UINT32_MAX, minY = UINT32_MAX, maxX = 0, maxY = 0;
    for (const auto& part : parts) {
      l.partStarts.push_back(l.points.size());
      for (Pixel p : part) {
        const geo::Vtx v = vtx(p);
        l.points.push_back(v);
        minX = std::min(minX, geo::vtxX(v)), maxX = std::max(maxX, geo::vtxX(v));
        minY = std::min(minY, geo::vtxY(v)), maxY = std::max(maxY, geo::vtxY(v));
      }
    }
    f.min = geo::makeVtx(minX, minY);
    f.max = geo::makeVtx(maxX, maxY);
    l.features.push_back(f);
    l.names.push_back(name);
    l.flags.push_back(0);
    return *this;
  }
  TestLayer& ring(FeatureKind kind, const std::vector<Pixel>& points) {
    std::vector<Pixel> closed = points;
    closed.push_back(points.front());
    return add(kind, {closed});
  }
};

// Draws every feature of the layer in colour, as the renderer does.
void drawAll(raster::Image& image, const TestLayer& layer, uint32_t color) {
  geo::Shape shape;
  for (size_t i = 0; i < layer.layer->features.size(); i++) image.drawFeature(*layer.layer, i, color, shape);
}

constexpr uint32_t blue = 0xFFC85A10, green = 0xFF20B040;

// The picture as text, one line per row: '.' for an empty pixel, the
// legend's letter for its colours, '?' for any other.
std::string picture(const raster::Image& image, const std::map<uint32_t, char>& legend) {
  std::string text = "\n";
  for (int row = 0; row < image.h; row++) {
    for (int col = 0; col < image.w; col++) {
      const uint32_t p = image.pixels[row * image.w + col];
      auto it = legend.find(p);
      text += p == 0 ? '.' : it == legend.end() ? '?' : it->second;
    }
    text += '\n';
  }
  return text;
}

// Outline '#', fill '+' of one colour.
const std::map<uint32_t, char> blueLegend = {{blue, '#'}, {(blue & 0xFFFFFF) | 0x30000000, '+'}};

TEST(RasterLines, AFlatLineFromFarOutsideEndsAtTheCentrePixel) {
  // Clipped at x = -1, then sampled from there to the centre (8.5, 4.5):
  // the thin line fills columns 0 to 8 of row 4, the thick one row 5 too.
  raster::Image thinImage(view(16, 8, thin)), thickImage(view(16, 8, thick));
  thinImage.drawLine(-1e7, 4.5, 8.5, 4.5, blue);
  thickImage.drawLine(-1e7, 4.5, 8.5, 4.5, blue);
  EXPECT_EQ(picture(thinImage, blueLegend), R"(
................
................
................
................
#########.......
................
................
................
)");
  EXPECT_EQ(picture(thickImage, blueLegend), R"(
................
................
................
................
#########.......
#########.......
................
................
)");
}

TEST(RasterLines, ASteepThickLineGainsThePixelsToTheRight) {
  // From (2.5, 0.5) to (3.5, 8.5): m = 8, ten samples 1/9 and 8/9 of a
  // pixel apart; x stays below 3 for the first five (rows 0 to 4), then
  // column 3 takes rows 4 to 8.
  raster::Image image(view(7, 10, thick));
  image.drawLine(2.5, 0.5, 3.5, 8.5, blue);
  EXPECT_EQ(picture(image, blueLegend), R"(
..##...
..##...
..##...
..##...
..###..
...##..
...##..
...##..
...##..
.......
)");
}

TEST(RasterLines, SegmentsOutsideTheImageDrawNothing) {
  raster::Image image(view(8, 8, thick));
  image.drawLine(-20, -3, 30, -2.5, blue);  // above
  image.drawLine(9.5, -10, 9.5, 20, blue);  // right of it
  image.drawLine(1e300, 1, 1e300, 5, blue);
  image.drawLine(std::nan(""), 1, 5, 5, blue);
  for (uint32_t p : image.pixels) EXPECT_EQ(p, 0u);
}

TEST(RasterFill, EvenOddRingsCoverThePixelCentresInside) {
  // Outer ring 1..9 x 1..8 covers columns 1 to 8 and rows 1 to 7; the
  // inner ring 3..6 x 3..5 takes columns 3 to 5 of rows 3 and 4 back out,
  // and a ring inside that hole fills again.
  TestLayer t{thick};
  t.add(FeatureKind::Polygon, {{{1, 1}, {9, 1}, {9, 8}, {1, 8}}, {{3, 3}, {6, 3}, {6, 5}, {3, 5}}});
  t.add(FeatureKind::Polygon, {{{4.2, 3.2}, {4.8, 3.2}, {4.8, 4.8}, {4.2, 4.8}}});
  raster::Image image(view(11, 9, thick));
  geo::Shape shape;
  t.layer->geometry(0, shape);
  image.fillPolygon(shape, blue);
  EXPECT_EQ(picture(image, blueLegend), R"(
...........
.++++++++..
.++++++++..
.++...+++..
.++...+++..
.++++++++..
.++++++++..
.++++++++..
...........
)");
  t.layer->geometry(1, shape);
  image.fillPolygon(shape, green);
  EXPECT_EQ(picture(image, {{0x3020B040, 'g'}, {(blue & 0xFFFFFF) | 0x30000000, '+'}}), R"(
...........
.++++++++..
.++++++++..
.++.g.+++..
.++.g.+++..
.++++++++..
.++++++++..
.++++++++..
...........
)");
}

TEST(RasterFill, OnlyPolygonsLargerThanFourPixelsAreFilled) {
  // Thin lines. Exactly 4 pixels wide: outlined only. 4.5 by 4.5: filled
  // where the outline left pixels empty.
  TestLayer t{thin};
  t.ring(FeatureKind::Polygon, {{1.5, 1.5}, {5.5, 1.5}, {5.5, 7.5}, {1.5, 7.5}});
  t.ring(FeatureKind::Polygon, {{8.5, 1.5}, {13.0, 1.5}, {13.0, 6.0}, {8.5, 6.0}});
  raster::Image image(view(15, 9, thin));
  drawAll(image, t, blue);
  EXPECT_EQ(picture(image, blueLegend), R"(
...............
.#####..######.
.#...#..#++++#.
.#...#..#++++#.
.#...#..#++++#.
.#...#..#++++#.
.#...#..######.
.#####.........
...............
)");
}

TEST(RasterFill, ALaterPolygonFillsOnlyEmptyPixelsButItsOutlineGoesOnTop) {
  TestLayer first{thin}, second{thin};
  first.ring(FeatureKind::Polygon, {{1.5, 1.5}, {8.5, 1.5}, {8.5, 6.5}, {1.5, 6.5}});
  second.ring(FeatureKind::Polygon, {{5.5, 3.5}, {12.5, 3.5}, {12.5, 8.5}, {5.5, 8.5}});
  raster::Image image(view(14, 10, thin));
  drawAll(image, first, blue);
  drawAll(image, second, green);
  EXPECT_EQ(picture(image, {{blue, 'B'}, {0x30C85A10, 'b'}, {green, 'G'}, {0x3020B040, 'g'}}), R"(
..............
.BBBBBBBB.....
.BbbbbbbB.....
.BbbbGGGGGGGG.
.BbbbGbbBgggG.
.BbbbGbbBgggG.
.BBBBGBBBgggG.
.....GggggggG.
.....GGGGGGGG.
..............
)");
}

TEST(RasterFeatures, TinyLinesAndPolygonsBecomeOnePixelAtTheirCorner) {
  // Boxes under 1.5 pixels both ways: the pixel at the truncated north-west
  // corner, even where the geometry would reach another one.
  TestLayer t{thick};
  t.add(FeatureKind::Line, {{{3.7, 2.2}, {4.9, 2.6}}});
  t.ring(FeatureKind::Polygon, {{6.2, 5.9}, {7.6, 5.9}, {7.6, 7.3}});
  t.add(FeatureKind::Line, {{{-0.4, 1.1}, {0.6, 1.3}}});  // truncated towards zero: column 0
  raster::Image image(view(10, 9, thick));
  drawAll(image, t, blue);
  EXPECT_EQ(picture(image, blueLegend), R"(
..........
#.........
...#......
..........
..........
......#...
..........
..........
..........
)");
}

TEST(RasterFeatures, VerticesWithinAPixelArePassedOverExceptTheLast) {
  TestLayer t{thin};
  // (2.2, 2.3) lies within a pixel of the start: the line runs straight.
  t.add(FeatureKind::Line, {{{1.5, 1.5}, {2.2, 2.3}, {8.5, 1.5}}});
  // The last point, close to the one before, is still drawn to.
  t.add(FeatureKind::Line, {{{1.5, 4.5}, {5.5, 4.5}, {5.9, 5.2}}});
  // A part of one point draws nothing; the next part is drawn.
  t.add(FeatureKind::Line, {{{9.5, 6.5}}, {{1.5, 7.5}, {3.5, 7.5}}});
  raster::Image image(view(11, 9, thin));
  drawAll(image, t, blue);
  EXPECT_EQ(picture(image, blueLegend), R"(
...........
.########..
...........
...........
.#####.....
.....#.....
...........
.###.......
...........
)");
}

TEST(RasterPoints, SquaresOfSixPixelsAndOneLabelPerNamedFeature) {
  TestLayer t{thick};
  t.add(FeatureKind::Point, {{{4.5, 4.5}}}, "Bandung");
  t.add(FeatureKind::Point, {{{11.2, 3.9}}});  // no name, no label
  // A multipoint whose first point is too far outside (truncated to -4):
  // the second one is the first drawn and takes the label.
  t.add(FeatureKind::Point, {{{-4.1, 7.0}}, {{14.9, 8.1}}, {{1.0, 9.0}}}, "Bogor");
  raster::Image image(view(16, 11, thick));
  drawAll(image, t, 0x00C85A10);  // the colour's alpha is forced to 0xFF
  EXPECT_EQ(picture(image, blueLegend), R"(
........######..
.######.######..
.######.######..
.######.######..
.######.######..
.######.########
#######....#####
####.......#####
####.......#####
####.......#####
####.......#####
)");
  ASSERT_EQ(image.labels.size(), 2u);
  EXPECT_EQ(image.labels[0].text, "Bandung");
  EXPECT_EQ(image.labels[0].pos, t.vtx({4.5, 4.5}));
  EXPECT_EQ(image.labels[0].color, blue);
  EXPECT_EQ(image.labels[1].text, "Bogor");
  EXPECT_EQ(image.labels[1].pos, t.vtx({14.9, 8.1}));
}

TEST(RasterPoints, The301stNamedPointGetsItsSquareButNoLabel) {
  TestLayer t{thick};
  for (int i = 0; i < 301; i++)
    t.add(FeatureKind::Point, {{{10.5 + 10 * (i % 30), 10.5 + 10 * (i / 30)}}}, "P");
  raster::Image image(view(320, 120, thick));
  drawAll(image, t, blue);
  EXPECT_EQ(image.labels.size(), 300u);
  // The last point, (10.5, 110.5): columns 7 to 12, rows 107 to 112.
  EXPECT_EQ(image.pixels[107 * 320 + 7], blue);
  EXPECT_EQ(image.pixels[112 * 320 + 12], blue);
  EXPECT_EQ(image.pixels[113 * 320 + 12], 0u);
  EXPECT_EQ(image.pixels[112 * 320 + 13], 0u);
}

TEST(RasterImage, ANegativeOrZeroSizeHasNoPixelsAndDrawingSetsNone) {
  TestLayer t{thick};
  t.add(FeatureKind::Point, {{{0.5, 0.5}}});
  t.add(FeatureKind::Line, {{{0.5, 0.5}, {30.5, 20.5}}});
  t.ring(FeatureKind::Polygon, {{0.5, 0.5}, {30.5, 0.5}, {30.5, 20.5}});
  for (raster::View v : {view(-5, 10, thick), view(10, 0, thick), view(-1, -1, thick)}) {
    raster::Image image(v);
    EXPECT_GE(image.w, 0);
    EXPECT_GE(image.h, 0);
    EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.w) * image.h);
    EXPECT_TRUE(image.pixels.empty());
    drawAll(image, t, blue);
    EXPECT_TRUE(image.pixels.empty());
  }
}

}  // namespace
