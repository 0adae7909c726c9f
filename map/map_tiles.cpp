// The base map of one frame: the tiles of the nearest integer zoom that
// cover the canvas, the parent tile's quarter where a tile is still missing,
// a faint outline where neither is there, and a plain grid without a tile
// source.
#include <algorithm>
#include <cmath>

#include "map/map_view.h"
#include "map/tile_sources.h"
#include "map/tiles.h"

namespace {

constexpr ImU32 kHoleColor = 0x14ffffff;  // outline of a tile with nothing to show
constexpr ImU32 kGridColor = 0x12ffffff;
constexpr float kGridStep = 64;
// More columns than any canvas shows at a sane zoom: a stored zoom far
// below the map's range draws nothing rather than freezing the frame.
constexpr double kMaxColumns = 1024;

}  // namespace

void MapView::drawTiles(ImDrawList* drawList, const Config& config, Tiles& tiles) const {
  const ImVec2 c = center();
  float hx = size.x / 2, hy = (0.5f + lookAhead) * size.y;
  if (angle != 0) hx = hy = std::hypot(size.x / 2, hy);  // the turned canvas is covered too

  if (tiles.urlTemplate.empty()) {
    for (float x = c.x - hx; x < c.x + hx; x += kGridStep)
      drawList->AddLine(ImVec2(x, c.y - hy), ImVec2(x, c.y + hy), kGridColor, 1);
    for (float y = c.y - hy; y < c.y + hy; y += kGridStep)
      drawList->AddLine(ImVec2(c.x - hx, y), ImVec2(c.x + hx, y), kGridColor, 1);
    return;
  }

  if (!std::isfinite(config.mapZoom)) return;
  const auto& sources = tileSources();
  int maxZoom = sources[std::clamp(tiles.source, 0, static_cast<int>(sources.size()) - 1)].maxZoom;
  int tz = std::min(std::max(static_cast<int>(std::floor(config.mapZoom + 0.5)), 0), maxZoom);
  const int64_t n = int64_t{1} << tz;
  const double tileSize = 256 * std::exp2(config.mapZoom - tz);
  const double cx = geo::mercX(config.mapLon) * n, cy = geo::mercY(config.mapLat) * n;
  if (!std::isfinite(cx) || 2 * hx / tileSize > kMaxColumns) return;

  const int64_t firstColumn = static_cast<int64_t>(std::floor(cx - hx / tileSize));
  const int64_t lastColumn = static_cast<int64_t>(std::floor(cx + hx / tileSize));
  const int64_t firstRow = std::max<int64_t>(0, static_cast<int64_t>(std::floor(cy - hy / tileSize)));
  const int64_t lastRow = std::min<int64_t>(n - 1, static_cast<int64_t>(std::floor(cy + hy / tileSize)));

  auto corner = [&](int64_t column, int64_t row) {
    return ImVec2(std::floor(static_cast<float>(c.x + (column - cx) * tileSize)),
                  std::floor(static_cast<float>(c.y + (row - cy) * tileSize)));
  };
  for (int64_t column = firstColumn; column <= lastColumn; ++column) {
    // The map repeats east and west of the date line.
    const int wrapped = static_cast<int>((column % n + n) % n);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
      const ImVec2 min = corner(column, row), max = corner(column + 1, row + 1);
      const int y = static_cast<int>(row);
      if (ImTextureID texture = tiles.get(tz, wrapped, y)) {
        drawList->AddImage(texture, min, max);
        continue;
      }
      if (tz >= 1) {
        if (ImTextureID parent = tiles.get(tz - 1, wrapped / 2, y / 2)) {
          ImVec2 uv(0.5f * (wrapped % 2), 0.5f * (y % 2));
          drawList->AddImage(parent, min, max, uv, ImVec2(uv.x + 0.5f, uv.y + 0.5f));
          continue;
        }
      }
      drawList->AddRect(min, max, kHoleColor, 0, 0, 1);
    }
  }
}
