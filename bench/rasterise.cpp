// Layer rasteriser speed beside gdal_rasterize on the same data and size in
// the same run: milliseconds per full view at 1280 x 800 and 3840 x 2160 of
// a generated city of more than 1,000,000 vertices (wandering roads, blocks
// with courtyards, parks with ponds, named places) whose whole extent is in
// view, with the picture's 300 labels.
//
// Ours: one layer in memory (the GeoJSON file loaded once), then the same
// features as three Shapefiles decoded from their mappings on every view;
// each view goes through raster::Renderer from submit until the finished
// picture is taken. GDAL: gdal_rasterize as a process of its own on a
// FlatGeobuf copy (its quickest reader) and on the Shapefiles, burning into
// one byte per pixel; beside it the same command at 1 x 1 pixel, which is
// what reading the file and starting up cost it.
//
//   bench/rasterise [rounds, default 3]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_timing.h"
#include "common/util.h"
#include "geo/raster.h"

namespace {

// [SECTION] Generated city

// The extent, degrees: a quarter degree square south of Jakarta.
constexpr double west = 106.70, east = 106.95, north = -6.10, south = -6.35;
constexpr int roads = 22000, roadPoints = 40;
constexpr int blocks = 15000, parks = 200, parkPoints = 200, places = 2000;

struct Noise {
  unsigned state = 1;
  double next() {  // 0..1
    state = state * 1103515245u + 12345u;
    return (state >> 8) / 16777216.0;
  }
};

std::string position(double lon, double lat) { return format("[%.6f,%.6f]", lon, lat); }

// A ring of n points around (lon, lat), radius r degrees, a little ragged,
// closed by repeating its first point.
std::string ring(double lon, double lat, double r, int n, Noise& noise, bool clockwise) {
  std::string text = "[";
  for (int k = 0; k <= n; k++) {
    const int i = k % n;
    const double a = (clockwise ? -1 : 1) * 2 * M_PI * i / n;
    const double radius = r * (0.8 + 0.4 * noise.next());
    text += (k ? "," : "") + position(lon + radius * std::cos(a), lat + radius * std::sin(a));
  }
  return text + "]";
}

std::string feature(const std::string& name, const std::string& type, const std::string& coordinates) {
  return R"({"type":"Feature","properties":{"name":")" + name + R"("},"geometry":{"type":")" + type +
         R"(","coordinates":)" + coordinates + "}}";
}

// The city as one GeoJSON FeatureCollection; counts its vertices.
bool writeCity(const std::string& path, long& vertices) {
  FILE* out = openFile(path, "wb");
  if (!out) return false;
  std::fputs(R"({"type":"FeatureCollection","features":[)", out);
  Noise noise;
  vertices = 0;
  bool first = true;
  auto put = [&](const std::string& text) {
    if (!first) std::fputc(',', out);
    std::fputs(text.c_str(), out);
    std::fputc('\n', out);
    first = false;
  };
  for (int i = 0; i < roads; i++) {
    double lon = west + noise.next() * (east - west), lat = south + noise.next() * (north - south);
    const double heading = noise.next() * 2 * M_PI;
    std::string line = "[";
    for (int k = 0; k < roadPoints; k++) {
      const double a = heading + (noise.next() - 0.5);
      lon += 0.0012 * std::cos(a), lat += 0.0012 * std::sin(a);
      line += (k ? "," : "") + position(lon, lat);
    }
    put(feature("", "LineString", line + "]"));
    vertices += roadPoints;
  }
  for (int i = 0; i < blocks; i++) {
    const double lon = west + noise.next() * (east - west), lat = south + noise.next() * (north - south);
    std::string rings = "[" + ring(lon, lat, 0.0015, 8, noise, true);
    vertices += 9;
    if (i % 5 == 0) {
      rings += "," + ring(lon, lat, 0.0005, 5, noise, false);
      vertices += 6;
    }
    put(feature("", "Polygon", rings + "]"));
  }
  for (int i = 0; i < parks; i++) {
    const double lon = west + noise.next() * (east - west), lat = south + noise.next() * (north - south);
    std::string rings = "[" + ring(lon, lat, 0.01, parkPoints, noise, true);
    rings += "," + ring(lon, lat, 0.003, parkPoints / 4, noise, false) + "]";
    put(feature("", "Polygon", rings));
    vertices += parkPoints + 1 + parkPoints / 4 + 1;
  }
  for (int i = 0; i < places; i++) {
    const double lon = west + noise.next() * (east - west), lat = south + noise.next() * (north - south);
    put(feature(format("Kampung %d", i), "Point", position(lon, lat)));
    vertices++;
  }
  std::fputs("]}\n", out);
  bool ok = !std::ferror(out);
  return std::fclose(out) == 0 && ok;
}

// [SECTION] Views

// The whole city in a w x h picture, centred, at the scale that fits it.
raster::View fullView(int w, int h) {
  const geo::Vtx nw = geo::toVtx(north, west), se = geo::toVtx(south, east);
  const double left = geo::vtxX(nw), top = geo::vtxY(nw), right = geo::vtxX(se), bottom = geo::vtxY(se);
  const double scale = std::min(w / (right - left), h / (bottom - top));
  return raster::View{(left + right - w / scale) / 2, (top + bottom - h / scale) / 2, scale, w, h};
}

// The view's box in Web-Mercator metres: xmin, ymin, xmax, ymax.
std::vector<std::string> metresBox(const raster::View& v) {
  auto x = [](double grid) { return format("%.3f", (grid / geo::gridSize - 0.5) * geo::equatorMetres); };
  auto y = [](double grid) { return format("%.3f", (0.5 - grid / geo::gridSize) * geo::equatorMetres); };
  return {x(v.x0), y(v.y0 + v.h / v.scale), x(v.x0 + v.w / v.scale), y(v.y0)};
}

// [SECTION] Measuring

struct Drawn {
  double ms = 0;
  size_t labels = 0, pixels = 0;
};

// Best of rounds: one full view of the job through the renderer, from
// submit until the finished picture is taken.
Drawn drawOurs(const std::vector<raster::LayerJob>& job, const raster::View& view, int rounds) {
  raster::Renderer renderer;
  Drawn best;
  best.ms = 1e30;
  for (int r = 0; r < rounds; r++) {
    const double start = seconds();
    renderer.submit(job, view, false);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(renderer.mutex);
        if (!renderer.pending && !renderer.busy) break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    raster::Image image;
    renderer.take(image);
    const double ms = (seconds() - start) * 1000;
    if (ms < best.ms) {
      best.ms = ms;
      best.labels = image.labels.size();
      best.pixels = 0;
      for (uint32_t p : image.pixels) best.pixels += p != 0;
    }
  }
  return best;
}

// layers empty: the source's one layer.
std::vector<std::string> gdalRasterize(const std::string& source, const std::vector<std::string>& layers,
                                       const raster::View& view, int w, int h, const std::string& grid) {
  std::vector<std::string> argv = {"gdal_rasterize", "-q", "-burn", "255", "-ot", "Byte", "-init", "0"};
  for (const std::string& l : layers) argv.insert(argv.end(), {"-l", l});
  argv.push_back("-te");
  for (const std::string& v : metresBox(view)) argv.push_back(v);
  argv.insert(argv.end(), {"-ts", std::to_string(w), std::to_string(h), "-of", "ENVI", source, grid});
  return argv;
}

void printGdal(const char* who, const Run& full, const Run& tiny) {
  if (!full.ok || !tiny.ok) {
    std::printf("    %-40s failed\n", who);
    return;
  }
  std::printf("    %-40s %9.1f ms   (at 1 x 1: %.1f ms; difference %.1f ms)\n", who, full.seconds * 1000,
              tiny.seconds * 1000, (full.seconds - tiny.seconds) * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/skelvo-rasterise-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern, city = folder + "/city.geojson";
  long vertices = 0;
  if (!writeCity(city, vertices)) {
    std::fprintf(stderr, "rasterise: cannot write %s\n", city.c_str());
    return 1;
  }

  auto layer = std::make_shared<geo::Layer>();
  double start = seconds();
  if (!geo::loadLayer(city, *layer)) {
    std::fprintf(stderr, "rasterise: %s\n", layer->error.c_str());
    return 1;
  }
  const double loadSeconds = seconds() - start;

  // The same features for GDAL, and as Shapefiles of one kind each.
  const bool haveGdal = measure({"gdal_rasterize", "--version"}).ok;
  const std::string fgb = folder + "/city.fgb", shapes = folder + "/shapes";
  const std::vector<std::string> kinds = {"LINESTRING", "POLYGON", "POINT"};  // a Shapefile each
  std::vector<raster::LayerJob> shapefileJob;
  if (haveGdal) {
    measure({"ogr2ogr", "-f", "FlatGeobuf", "-t_srs", "EPSG:3857", fgb, city});
    std::filesystem::create_directory(shapes);
    for (const std::string& kind : kinds) {
      const std::string shp = shapes + "/" + kind + ".shp";
      measure({"ogr2ogr", "-f", "ESRI Shapefile", "-t_srs", "EPSG:3857", "-where",
               "OGR_GEOMETRY='" + kind + "'", shp, city});
      auto part = std::make_shared<geo::Layer>();
      if (geo::loadLayer(shp, *part)) shapefileJob.push_back({part, 0xFF3C8CE6});
    }
  }

  std::printf("City of %zu features, %ld vertices, %d named places; GeoJSON loaded in %.0f ms; best of %d\n",
              layer->features.size(), vertices, places, loadSeconds * 1000, rounds);
  const std::vector<raster::LayerJob> memoryJob = {{layer, 0xFF3C8CE6}};
  for (auto [w, h] : {std::pair{1280, 800}, std::pair{3840, 2160}}) {
    const raster::View view = fullView(w, h);
    std::printf("  %d x %d (zoom %.1f)\n", w, h, std::log2(view.scale * geo::gridSize / 256));
    Drawn ours = drawOurs(memoryJob, view, rounds);
    std::printf("    %-40s %9.1f ms   (%zu labels, %.0f%% of the pixels drawn)\n",
                "raster::Renderer, GeoJSON layer", ours.ms, ours.labels,
                100.0 * ours.pixels / (static_cast<double>(w) * h));
    if (shapefileJob.size() == 3) {
      ours = drawOurs(shapefileJob, view, rounds);
      std::printf("    %-40s %9.1f ms   (%zu labels)\n", "raster::Renderer, three Shapefiles", ours.ms,
                  ours.labels);
    }
    if (!haveGdal) continue;
    const std::string grid = folder + "/burn.bin";
    printGdal("gdal_rasterize, FlatGeobuf", best(gdalRasterize(fgb, {}, view, w, h, grid), rounds),
              best(gdalRasterize(fgb, {}, view, 1, 1, grid), rounds));
    printGdal("gdal_rasterize, three Shapefiles",
              best(gdalRasterize(shapes, kinds, view, w, h, grid), rounds),
              best(gdalRasterize(shapes, kinds, view, 1, 1, grid), rounds));
  }
  if (!haveGdal) std::printf("  (gdal_rasterize not found: install gdal-bin for GDAL's figures)\n");

  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
