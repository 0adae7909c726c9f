// DTED terrain speed: decoding one cell of each level, inflating a ZIP
// archive of cells beside unzip -p on the same archive, and a profile of
// 1000 samples. The cells are made by gdal_translate from a generated
// terrain of hills and noise, in a temporary folder removed at the end.
//
//   bench/terrain [rounds, default 5]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/util.h"
#include "geo/dted.h"

namespace {

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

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

  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
