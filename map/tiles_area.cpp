// The offline area download: the tiles of a box over a zoom range, queued
// behind the on-screen tiles so that the cache holds them before the
// network is gone.
#include <algorithm>
#include <cmath>

#include "common/translate.h"
#include "common/util.h"
#include "geo/geo.h"
#include "map/tile_sources.h"
#include "map/tiles.h"

namespace {

constexpr int kDeepestZoom = 30;

// The tile of zoom z that holds a normalised Web-Mercator coordinate (one
// axis), clamped into 0..2^z - 1.
uint32_t tileIndex(double merc, int z) {
  double n = std::ldexp(1.0, z);
  return static_cast<uint32_t>(std::clamp(std::floor(merc * n), 0.0, n - 1));
}

uint32_t tileColumn(double lon, int z) { return tileIndex(geo::mercX(lon), z); }
uint32_t tileRow(double lat, int z) { return tileIndex(geo::mercY(lat), z); }

}  // namespace

uint64_t Tiles::countTiles(double minLat, double minLon, double maxLat, double maxLon, int zmin, int zmax) {
  uint64_t count = 0;
  for (int z = std::max(zmin, 0); z <= std::min(zmax, kDeepestZoom); ++z) {
    uint32_t west = tileColumn(minLon, z), east = tileColumn(maxLon, z);
    uint32_t north = tileRow(maxLat, z), south = tileRow(minLat, z);
    if (east < west || south < north) continue;  // a box given the wrong way round holds nothing
    count += static_cast<uint64_t>(east - west + 1) * (south - north + 1);
  }
  return count;
}

bool Tiles::downloadArea(double minLat, double minLon, double maxLat, double maxLon, int zmin, int zmax,
                         std::string& error) {
  const TileSource& row = tileSources()[source];
  if (urlTemplate.empty() || !row.bulkAllowed) {
    error = tr("Sumber ini tidak mengizinkan unduh massal");  // "This source does not allow bulk downloads"
    return false;
  }
  if (offline) {
    error = tr("Matikan mode offline dulu");  // "Turn off offline mode first"
    return false;
  }
  int zTop = std::min(zmax, row.maxZoom);
  uint64_t count = countTiles(minLat, minLon, maxLat, maxLon, zmin, zTop);
  if (count == 0 || count > maxAreaTiles) {
    // "%lld tiles, limit %d. Make the area or the zoom smaller."
    error = format(tr("%lld tile, batas %d. Perkecil area atau zoom."), static_cast<long long>(count),
                   static_cast<int>(maxAreaTiles));
    return false;
  }
  cancelDownload();
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (int z = std::max(zmin, 0); z <= zTop; ++z) {
      for (uint32_t x = tileColumn(minLon, z); x <= tileColumn(maxLon, z); ++x) {
        for (uint32_t y = tileRow(maxLat, z); y <= tileRow(minLat, z); ++y)
          bulkQueue.push_back(makeJob(z, x, y, true));
      }
    }
    bulkTotal = static_cast<int32_t>(bulkQueue.size());
  }
  wake.notify_all();
  return true;
}

void Tiles::cancelDownload() {
  std::lock_guard<std::mutex> lock(mutex);
  bulkQueue.clear();
  bulkTotal = 0;
  bulkDone = 0;
  bulkFailed = 0;
}
