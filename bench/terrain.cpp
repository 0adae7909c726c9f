// DTED terrain speed: decoding one cell of each level, inflating a ZIP
// archive of cells beside unzip -p on the same archive, a profile of 1000
// samples, the terrain picture of a 1280 x 800 view beside GDAL's tools
// doing the same work, and the CPU time of one frame of the 3D view at its
// full grid. The cells are made by gdal_translate from a generated terrain
// of hills and noise, in a temporary folder removed at the end.
//
//   bench/terrain [rounds, default 5]
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_clock.h"
#include "bench/headless_imgui.h"
#include "common/util.h"
#include "geo/dted.h"
#include "geo/geo.h"
#include "map/terrain_view.h"
#include "map/tiles.h"

namespace {

// Runs a command line of fixed words and temporary paths (no outside text).
bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Hills of a few kilometres with metre-scale noise, like real ground.
int groundAt(int lat, int lon, double fx, double fy, unsigned& noise) {
  noise = noise * 1103515245u + 12345u;
  double x = lon + fx, y = lat + fy;
  double hills = 600 + 400 * std::sin(x * 9.1) * std::cos(y * 7.3) + 150 * std::sin(x * 41 + y * 37);
  return static_cast<int>(hills) + static_cast<int>(noise >> 28);
}

// gdal_translate of an ESRI .bil raster into folder/E<lon>/N<lat>.DT<level>.
bool makeCell(const std::string& folder, int lat, int lon, int level) {
  int points = level == 0 ? 121 : level == 1 ? 1201 : 3601;
  std::string raster;
  unsigned noise = 1;
  for (int row = points - 1; row >= 0; row--) {
    for (int col = 0; col < points; col++) {
      auto value = static_cast<uint16_t>(groundAt(lat, lon, static_cast<double>(col) / (points - 1),
                                                  static_cast<double>(row) / (points - 1), noise));
      raster += static_cast<char>(value & 0xFF);
      raster += static_cast<char>(value >> 8);
    }
  }
  std::string header = format(
      "BYTEORDER I\nLAYOUT BIL\nNROWS %d\nNCOLS %d\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\n"
      "ULXMAP %d\nULYMAP %d\nXDIM %.17g\nYDIM %.17g\n",
      points, points, lon, lat + 1, 1.0 / (points - 1), 1.0 / (points - 1));
  std::string cellFolder = format("%s/E%03d", folder.c_str(), lon);
  makeDirs(cellFolder);
  if (!writeFile(folder + "/src.bil", raster) || !writeFile(folder + "/src.hdr", header)) return false;
  return run(format("gdal_translate -q -of DTED -a_srs EPSG:4326 %s/src.bil %s/N%02d.DT%d", folder.c_str(),
                    cellFolder.c_str(), lat, level));
}

struct Level {
  int level, lat, lon;
};
const Level kLevels[] = {{0, 45, 6}, {1, 45, 7}, {2, 45, 8}};

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  char pattern[] = "/tmp/skelvo-terrain-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string folder = pattern;
  std::string cells = folder + "/cells";
  for (const Level& l : kLevels) {
    if (!makeCell(cells, l.lat, l.lon, l.level)) {
      std::fprintf(stderr, "terrain: gdal_translate failed (gdal-bin installed?)\n");
      return 1;
    }
  }
  std::string archive = folder + "/cells.zip";
  if (!run(format("cd %s && zip -q -r -9 %s E006 E007 E008", cells.c_str(), archive.c_str()))) return 1;

  dted::Source folderSource, zipSource;
  if (!folderSource.open(cells) || !zipSource.open(archive)) return 1;

  std::printf("decoding one cell (read from the folder and decoded), best of %d:\n", rounds);
  for (const Level& l : kLevels) {
    const dted::IndexEntry& entry = folderSource.index.at(dted::cellKey(l.lat, l.lon));
    double best = 1e9;
    dted::Tile tile;
    for (int i = 0; i < rounds; i++) {
      double start = seconds();
      std::string bytes;
      if (!dted::readTileBytes(cells, entry, bytes) || !dted::parseTile(bytes, tile)) return 1;
      best = std::min(best, seconds() - start);
    }
    std::printf("  level %d (%d x %d): %8.3f ms\n", l.level, tile.cols, tile.rows, best * 1000);
  }

  // Inflating every member of the archive against unzip -p of the same
  // archive into /dev/null, counting the inflated bytes.
  double inflated = 0, oursBest = 1e9, unzipBest = 1e9;
  for (int i = 0; i < rounds; i++) {
    inflated = 0;
    double start = seconds();
    for (const auto& [key, entry] : zipSource.index) {
      std::string bytes;
      if (!dted::readTileBytes(archive, entry, bytes)) return 1;
      inflated += static_cast<double>(bytes.size());
    }
    oursBest = std::min(oursBest, seconds() - start);
    start = seconds();
    if (!run("unzip -p " + archive + " >/dev/null")) return 1;
    unzipBest = std::min(unzipBest, seconds() - start);
  }
  std::printf("inflating %.1f MB of cells from a deflated archive, best of %d:\n", inflated / 1e6, rounds);
  std::printf("  readTileBytes: %8.1f MB/s\n", inflated / 1e6 / oursBest);
  std::printf("  unzip -p:      %8.1f MB/s (a process of its own, start-up included)\n",
              inflated / 1e6 / unzipBest);

  // 99.95 km north across the level-2 cell: 1000 samples.
  const double degrees = 99.95 / 111.19492664455873;
  double cold = seconds();
  dted::Profile profile = folderSource.profile(45.05, 8.5, 45.05 + degrees, 8.5, 20, 20, true);
  cold = seconds() - cold;
  double warmBest = 1e9;
  for (int i = 0; i < rounds * 20; i++) {
    double start = seconds();
    profile = folderSource.profile(45.05, 8.5, 45.05 + degrees, 8.5, 20, 20, true);
    warmBest = std::min(warmBest, seconds() - start);
  }
  std::printf(
      "profile of %zu samples over %.1f km: %.3f ms with its level-2 cell cached (%.1f ms the first "
      "time, cell decoding included)\n",
      profile.ground.size(), profile.lengthM / 1000, warmBest * 1000, cold * 1000);

  // The picture of a 1280 x 800 map at zoom 10 over all three cells:
  // 1600 x 1000 pixels (1.25 times the canvas), hillshade and 50 m contours.
  TerrainView::Picture wanted;
  wanted.scale = 256 * 1024;
  wanted.w = 1600;
  wanted.h = 1000;
  wanted.x0 = geo::mercX(7.5) - wanted.w / 2.0 / wanted.scale;
  wanted.y0 = geo::mercY(45.5) - wanted.h / 2.0 / wanted.scale;
  wanted.contour = 50;
  wanted.shade = true;
  auto pictureSource = std::make_shared<dted::Source>();
  if (!pictureSource->open(cells)) return 1;
  cold = seconds();
  TerrainView::renderPicture(pictureSource, wanted);
  cold = seconds() - cold;
  double pictureBest = 1e9;
  for (int i = 0; i < rounds; i++) {
    double start = seconds();
    TerrainView::renderPicture(pictureSource, wanted);
    pictureBest = std::min(pictureBest, seconds() - start);
  }
  // GDAL on the same pixels: the cells warped onto them, shaded and
  // contoured, each a process of its own.
  const double mercator = geo::equatorMetres, pixel = mercator / wanted.scale;
  const double left = (wanted.x0 - 0.5) * mercator, top = (0.5 - wanted.y0) * mercator;
  std::string warp = format(
      "gdalwarp -q -overwrite -t_srs EPSG:3857 -te %.6f %.6f %.6f %.6f -ts %d %d -r bilinear -ot Float32 "
      "%s/E006/N45.DT0 %s/E007/N45.DT1 %s/E008/N45.DT2 %s/view.tif",
      left, top - (wanted.h + 1) * pixel, left + (wanted.w + 1) * pixel, top, wanted.w + 1, wanted.h + 1,
      cells.c_str(), cells.c_str(), cells.c_str(), folder.c_str());
  std::string shade =
      format("gdaldem hillshade -q -s 0.7 %s/view.tif %s/shade.tif", folder.c_str(), folder.c_str());
  std::string contour =
      format("gdal_contour -q -i 50 %s/view.tif %s/contours.shp", folder.c_str(), folder.c_str());
  double gdalBest = 1e9;
  for (int i = 0; i < rounds; i++) {
    for (const char* end : {".shp", ".shx", ".dbf", ".prj"})
      std::remove((folder + "/contours" + end).c_str());
    double start = seconds();
    if (!run(warp) || !run(shade) || !run(contour)) return 1;
    gdalBest = std::min(gdalBest, seconds() - start);
  }
  std::printf(
      "terrain picture of a 1280 x 800 view (%d x %d pixels, hillshade and 50 m contours), best of %d:\n",
      wanted.w, wanted.h, rounds);
  std::printf(
      "  renderPicture:                     %8.1f ms (%.1f ms the first time, cell decoding included)\n",
      pictureBest * 1000, cold * 1000);
  std::printf("  gdalwarp + gdaldem + gdal_contour: %8.1f ms (processes of their own, start-up included)\n",
              gdalBest * 1000);

  // One frame of the 3D view over the level-2 cell, its grid at the full
  // 128 cells across, drawn into an ImGui draw list without tiles.
  createHeadlessImGui(ImVec2(1280, 800));
  {
    Config config;
    config.dtedPath = cells;
    config.dted = true;
    Tiles tiles;
    TerrainView view;
    if (!view.ensureSource(config)) return 1;
    view.begin3d(45.5, 8.5, 0.0025);
    double gridStart = seconds();
    view.buildGrid(19);
    view.gridJob.wait();
    view.buildGrid(19);
    double gridSeconds = seconds() - gridStart;
    const int frames = 100;
    double cpu = 0;
    for (int frame = 0; frame < frames; frame++) {
      ImGui::GetIO().DeltaTime = 1 / 60.0f;
      ImGui::NewFrame();
      double start = threadCpuSeconds();
      view.draw3d(ImGui::GetBackgroundDrawList(), config, tiles, ImVec2(0, 0), ImVec2(1280, 800));
      cpu += threadCpuSeconds() - start;
      ImGui::EndFrame();
      view.yaw += 0.01f;  // a turning view, as while orbiting
    }
    int across = view.grid.cols * view.grid.samplesPerTile;
    std::printf(
        "3D view, %d x %d cells (%d tiles of %d), 1280 x 800, CPU time of one frame: %.2f ms "
        "(the grid built once in %.1f ms)\n",
        across, view.grid.rows * view.grid.samplesPerTile, view.grid.cols * view.grid.rows,
        view.grid.samplesPerTile, cpu / frames * 1000, gridSeconds * 1000);
  }
  ImGui::DestroyContext();

  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
