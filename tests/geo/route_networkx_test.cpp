// Routes over fixture line layers compared with networkx's shortest paths on
// a graph that networkx_routes.py builds from the same files on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "common/util.h"
#include "geo/route.h"
#include "tests/support/ogr_tools.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using Query = std::pair<geo::LatLon, geo::LatLon>;

// [SECTION] Fixture layers

struct Line {
  std::vector<geo::LatLon> points;
  std::string properties = "{}";  // GeoJSON properties object
};

std::string featureCollection(const std::vector<Line>& lines) {
  std::string out = "{\"type\": \"FeatureCollection\", \"features\": [\n";
  for (size_t i = 0; i < lines.size(); i++) {
    out += "{\"type\": \"Feature\", \"properties\": " + lines[i].properties +
           ", \"geometry\": {\"type\": \"LineString\", \"coordinates\": [";
    for (size_t k = 0; k < lines[i].points.size(); k++) {
      out += format("%s[%.10f, %.10f]", k ? ", " : "", lines[i].points[k].lon, lines[i].points[k].lat);
    }
    out += i + 1 < lines.size() ? "]}},\n" : "]}}\n";
  }
  return out + "]}\n";
}

// A small deterministic offset in -1..1 for vertex (i, j) of fixture seed.
double jitter(int seed, int i, int j) {
  uint32_t h = static_cast<uint32_t>(seed * 73856093) ^ static_cast<uint32_t>(i * 19349663) ^
               static_cast<uint32_t>(j * 83492791);
  h ^= h >> 13, h *= 0x5bd1e995, h ^= h >> 15;
  return (h % 20001) / 10000.0 - 1;
}

// A street grid: rows x columns vertices spaced by step degrees from the
// south-west corner, each moved by up to a quarter step; every row and
// every column is one line, and the vertices are shared where they cross.
struct StreetGrid {
  int rows, columns;
  double lat, lon, step;
  int seed;
  double quarter = 0.25;

  geo::LatLon vertex(int i, int j) const {
    return {lat + step * (i + quarter * jitter(seed, i, j)),
            lon + step * (j + quarter * jitter(seed + 1, i, j))};
  }
  std::vector<Line> lines() const {
    std::vector<Line> out;
    for (int i = 0; i < rows; i++) {
      Line row;
      for (int j = 0; j < columns; j++) row.points.push_back(vertex(i, j));
      out.push_back(row);
    }
    for (int j = 0; j < columns; j++) {
      Line column;
      for (int i = 0; i < rows; i++) column.points.push_back(vertex(i, j));
      out.push_back(column);
    }
    return out;
  }
};

// Routes between corners, across the middle and along the edges of a grid,
// and one from a vertex to itself.
std::vector<Query> gridQueries(const StreetGrid& g) {
  const int r = g.rows - 1, c = g.columns - 1;
  return {{g.vertex(0, 0), g.vertex(r, c)},         {g.vertex(r, 0), g.vertex(0, c)},
          {g.vertex(r / 2, 0), g.vertex(r / 2, c)}, {g.vertex(1, 2), g.vertex(r - 2, c - 1)},
          {g.vertex(0, c), g.vertex(1, 0)},         {g.vertex(3, 3), g.vertex(3, 3)}};
}

struct Fixture {
  std::string name;
  std::vector<Line> lines;
  std::vector<Query> queries;
};

Fixture grid() {
  StreetGrid g{14, 14, -6.2, 106.8, 0.0015, 1};
  Fixture f{"grid", g.lines(), gridQueries(g)};
  // Some rows as two lines that meet at a vertex.
  for (int i : {2, 7}) {
    Line& row = f.lines[i];
    Line east{{row.points.begin() + 6, row.points.end()}};
    row.points.resize(7);
    f.lines.push_back(east);
  }
  // One-way rows and a footway column, which only the vehicle run obeys.
  f.lines[4].properties = "{\"oneway\": \"yes\"}";
  f.lines[9].properties = "{\"oneway\": \"-1\"}";
  f.lines[10].properties = "{\"ONEWAY\": \"T\"}";
  f.lines[14 + 5].properties = "{\"highway\": \"footway\"}";
  return f;
}

Fixture ringRoad() {
  Fixture f{"ring", {}, {}};
  const double pi = 3.14159265358979323846;
  auto ring = [&](int k) {
    const double angle = 2 * pi * (k % 64) / 64;
    return geo::LatLon{-6.9 + 0.03 * std::sin(angle) * (1 + 0.05 * jitter(5, k % 64, 0)),
                       107.6 + 0.03 * std::cos(angle) * (1 + 0.05 * jitter(6, k % 64, 0))};
  };
  Line road;
  for (int k = 0; k <= 64; k++) road.points.push_back(ring(k));  // closed: the last point is the first
  f.lines.push_back(road);
  // Straight shortcuts between ring vertices, through three inner vertices each.
  auto shortcut = [&](int from, int to) {
    Line s;
    const geo::LatLon a = ring(from), b = ring(to);
    s.points.push_back(a);
    for (int k = 1; k <= 3; k++) {
      const double t = k / 4.0;
      s.points.push_back({a.lat + t * (b.lat - a.lat) + 0.0004 * jitter(7, from, k),
                          a.lon + t * (b.lon - a.lon) + 0.0004 * jitter(8, from, k)});
    }
    s.points.push_back(b);
    return s;
  };
  for (auto [from, to] : {std::pair{0, 20}, {9, 29}, {23, 43}, {37, 57}, {50, 6}}) {
    f.lines.push_back(shortcut(from, to));
  }
  // A cross through a shared centre.
  const geo::LatLon centre{-6.9003, 107.6002};
  f.lines.push_back({{ring(16), centre, ring(48)}});
  f.lines.push_back({{ring(32), centre, ring(0)}});
  f.queries = {{ring(0), ring(32)},  {ring(5), ring(40)},  {ring(10), ring(11)},
               {ring(60), ring(27)}, {ring(24), ring(24)}, {centre, ring(57)}};
  return f;
}

Fixture disconnectedParts() {
  StreetGrid west{6, 6, -7.25, 112.75, 0.002, 11}, east{6, 6, -7.25, 112.85, 0.002, 12};
  Fixture f{"disconnected", west.lines(), {}};
  for (const Line& l : east.lines()) f.lines.push_back(l);
  f.queries = {{west.vertex(0, 0), west.vertex(5, 5)},
               {east.vertex(5, 0), east.vertex(0, 5)},
               {west.vertex(2, 5), east.vertex(2, 0)},
               {east.vertex(1, 1), west.vertex(4, 4)}};
  return f;
}

// Streets at both ends of the grid's longitudes and at its northern limit:
// the east grid's last column lies on 180 (the last grid column), the west
// grid's first on -180 (the first), one road crosses the date line from one
// to the other (all the way across the grid, which never wraps), and the
// polar grid's top row lies beyond the latitude limit.
Fixture dateLine() {
  StreetGrid east{6, 6, -16.1, 179.95, 0.01, 21}, west{6, 6, -16.1, -180.0, 0.01, 22},
      polar{5, 5, 85.01, 10.0, 0.011, 23};
  Fixture f{"dateline", {}, {}};
  // Keep the grid's edge columns on the edge.
  auto onEdge = [](StreetGrid g, int column, double lon) {
    std::vector<Line> lines = g.lines();
    for (Line& l : lines) {
      for (geo::LatLon& p : l.points) {
        if (std::abs(p.lon - (g.lon + g.step * column)) < g.step / 2) p.lon = lon;
      }
    }
    return lines;
  };
  for (const Line& l : onEdge(east, 5, 180.0)) f.lines.push_back(l);
  for (const Line& l : onEdge(west, 0, -180.0)) f.lines.push_back(l);
  for (const Line& l : polar.lines()) f.lines.push_back(l);
  const geo::LatLon crossingEast = east.vertex(2, 3), crossingWest = west.vertex(3, 2);
  f.lines.push_back({{crossingEast, crossingWest}});
  auto eastEdge = [&](int i) { return geo::LatLon{east.vertex(i, 5).lat, 180.0}; };
  f.queries = {{east.vertex(0, 0), eastEdge(5)},
               {eastEdge(0), eastEdge(4)},
               {east.vertex(5, 1), west.vertex(1, 4)},
               {geo::LatLon{west.vertex(0, 0).lat, -180.0}, west.vertex(5, 5)},
               {polar.vertex(0, 0), polar.vertex(4, 4)},
               {polar.vertex(4, 0), polar.vertex(3, 4)},
               {eastEdge(2), eastEdge(2)}};
  return f;
}

// [SECTION] Comparison

struct Expected {
  bool found = false;
  double length = 0;
  std::vector<geo::Vtx> path;
  bool unique = false;
};

std::vector<Expected> networkxRoutes(const std::vector<std::string>& layerPaths, bool vehicle,
                                     const std::vector<Query>& queries, const TempDir& dir) {
  nlohmann::json request = {
      {"layers", layerPaths}, {"vehicle", vehicle}, {"queries", nlohmann::json::array()}};
  for (const auto& [a, b] : queries) request["queries"].push_back({{a.lat, a.lon}, {b.lat, b.lon}});
  const std::string requestPath = dir.file("request.json");
  EXPECT_TRUE(writeFile(requestPath, request.dump()));
  CommandResult run = runCommand({"python3", SKELVO_SOURCE_DIR "/tests/geo/networkx_routes.py", requestPath});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  nlohmann::json answers = nlohmann::json::parse(run.output, nullptr, false);
  std::vector<Expected> out;
  if (!answers.is_array()) {
    ADD_FAILURE() << "networkx_routes.py printed: " << run.output;
    return out;
  }
  for (const nlohmann::json& a : answers) {
    Expected e;
    e.found = a.value("found", false);
    if (e.found) {
      e.length = a["length"].get<double>();
      e.unique = a["unique"].get<bool>();
      for (const nlohmann::json& p : a["path"])
        e.path.push_back(geo::makeVtx(p[0].get<uint32_t>(), p[1].get<uint32_t>()));
    }
    out.push_back(e);
  }
  return out;
}

void compare(const route::Layers& layers, const std::vector<std::string>& layerPaths, const Fixture& f,
             bool vehicle, const TempDir& dir) {
  std::vector<Expected> expected = networkxRoutes(layerPaths, vehicle, f.queries, dir);
  ASSERT_EQ(expected.size(), f.queries.size());
  int unique = 0;
  for (size_t q = 0; q < f.queries.size(); q++) {
    SCOPED_TRACE(f.name + (vehicle ? " vehicle" : " free") + " query " + std::to_string(q));
    const auto& [a, b] = f.queries[q];
    route::Result r = route::search(layers, {geo::toVtx(a.lat, a.lon), geo::toVtx(b.lat, b.lon)}, 1, vehicle,
                                    nullptr, route::vertexLimit);
    const Expected& e = expected[q];
    EXPECT_EQ(r.ok, e.found) << r.message;
    if (!e.found) {
      EXPECT_STREQ(r.message, "tidak ada jalur yang menghubungkan kedua titik");
      continue;
    }
    EXPECT_TRUE(r.exact);
    // Edge lengths are single-precision sums of the steps.
    EXPECT_NEAR(r.lengthM, e.length, 1e-5 * e.length + 1e-3);
    if (e.unique) {
      unique++;
      EXPECT_EQ(r.path, e.path);
    }
  }
  EXPECT_GT(unique, 0) << "no query had a single shortest route to compare";
}

class Networkx : public ::testing::TestWithParam<Fixture (*)()> {};

TEST_P(Networkx, SameRoutesAsNetworkx) {
  ASSERT_EQ(runCommand({"python3", "-c", "import networkx"}).exitCode, 0)
      << "python3-networkx is missing; scripts/setup installs it";
  const Fixture f = GetParam()();
  TempDir dir;
  const std::string path = dir.file(f.name + ".geojson");
  ASSERT_TRUE(writeFile(path, featureCollection(f.lines)));
  auto layer = std::make_shared<geo::Layer>();
  ASSERT_TRUE(geo::loadLayer(path, *layer)) << layer->error;
  const route::Layers layers = {layer};
  compare(layers, {path}, f, false, dir);
  compare(layers, {path}, f, true, dir);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Networkx, ::testing::Values(grid, ringRoad, disconnectedParts, dateLine),
                         [](const auto& info) {
                           return std::string(info.index == 0   ? "Grid"
                                              : info.index == 1 ? "RingRoad"
                                              : info.index == 2 ? "DisconnectedParts"
                                                                : "DateLine");
                         });

// The ring road as a Shapefile written by GDAL: the same routes through the
// Shapefile reader, split over two layers.
TEST(NetworkxShapefile, RingRoadFromShapefiles) {
  const Fixture f = ringRoad();
  TempDir dir;
  const std::string ringPath = dir.file("ring.geojson"), shortcutsPath = dir.file("shortcuts.geojson");
  ASSERT_TRUE(writeFile(ringPath, featureCollection({f.lines[0]})));
  ASSERT_TRUE(writeFile(shortcutsPath, featureCollection({f.lines.begin() + 1, f.lines.end()})));
  route::Layers layers;
  for (const std::string& geojson : {ringPath, shortcutsPath}) {
    const std::string shp = geojson.substr(0, geojson.size() - 8) + ".shp";
    std::string output;
    ASSERT_TRUE(ogr2ogr({"-f", "ESRI Shapefile", shp, geojson}, &output)) << output;
    auto layer = std::make_shared<geo::Layer>();
    ASSERT_TRUE(geo::loadLayer(shp, *layer)) << layer->error;
    layers.push_back(layer);
  }
  compare(layers, {ringPath, shortcutsPath}, f, false, dir);
}

}  // namespace
