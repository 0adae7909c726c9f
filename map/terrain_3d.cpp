// The 3D view: the height grid under the map tiles of one zoom, and its
// drawing as depth-sorted quads with the tiles draped on them, the line of
// sight, the point masts, the orbit pivot, a compass and a caption.
//
// [SECTION] Grid
// [SECTION] Drawing
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "common/task.h"
#include "common/translate.h"
#include "common/util.h"
#include "geo/geo.h"
#include "map/terrain_view.h"
#include "map/tile_sources.h"
#include "map/tiles.h"

namespace {

using Vec3 = TerrainView::Vec3;

constexpr double kMaxGridExtent = 0.04;  // world units: about 1600 km
constexpr int kGridCells = 128;          // across the grid, at most
constexpr int kNoTilesZoom = 12;         // the deepest grid zoom without a tile source
// project3d returns false for points nearer than this, and the cell loop tests the same limit
// itself.
constexpr float kNearDepth = 0.015f;
constexpr float kAboveGround = 0.04f;  // scene units the camera keeps over the terrain
// A profile is drawn in this many steps whatever its number of samples.
constexpr int kLosSegments = 200;

// Colours are packed with alpha in the top byte, then blue, green and red: kBlocked has red 0xEB,
// green 0x3C and blue 0x32. The compass and the caption box have an alpha below 0xFF, so the scene
// shows through them.
constexpr ImU32 kBackground = 0xFF301812;
constexpr ImU32 kBlack = 0xFF000000;
constexpr ImU32 kWhite = 0xFFFFFFFF;
constexpr ImU32 kFree = 0xFF5ADC3C;
constexpr ImU32 kBlocked = 0xFF323CEB;
constexpr ImU32 kCursor = 0xFF3CE6FF;
constexpr ImU32 kCompass = 0xE1281010;
constexpr ImU32 kCaptionBox = 0xD7281010;

// Wraps a world x into 0..1 for the longitude of a wrapped tile.
double longitudeOf(double worldX) { return std::remainder(360 * worldX - 180, 360.0); }

// The clamp keeps a channel from spilling into its neighbour: a tint of 250 lit by 1.15 gives
// 287.5 and is stored as 255.
ImU32 opaque(float red, float green, float blue) {
  auto channel = [](float v) { return static_cast<ImU32>(std::clamp(v, 0.0f, 255.0f)); };
  return 0xFF000000 | channel(red) | channel(green) << 8 | channel(blue) << 16;
}

}  // namespace

// [SECTION] Grid

void TerrainView::buildGrid(int highestZoom) {
  // Works out the area wanted now, takes over a finished task's grid if it still fits that area,
  // then starts a task if none runs and the held grid does not fit. It is called on each drawn
  // frame, so it must not wait.
  Grid wanted;
  double cx = viewCentre[0], cy = viewCentre[1], span = viewExtent;
  if (pointCount == 2) {
    double ax = geo::mercX(pointLon[0]), ay = geo::mercY(pointLat[0]);
    double bx = geo::mercX(pointLon[1]), by = geo::mercY(pointLat[1]);
    cx = (ax + bx) / 2;
    cy = (ay + by) / 2;
    // With two points picked, the square is centred between them and 1.35 times their larger
    // separation wide, which leaves a rim around both. Points 0.01 apart in x and 0.004 in y give
    // 0.0135; the lower limit keeps coinciding points from giving a zero width.
    span = std::max(1.35 * std::max(std::abs(ax - bx), std::abs(ay - by)), 0.0001);
  }
  const double extent = std::min(span, kMaxGridExtent);
  // Written as a negation so that NaN is turned away too.
  if (!(extent > 0)) return;
  // The deepest zoom at which the extent spans at most four tiles. An extent of 0.0135 gives
  // log2(296) = 8.2, so zoom 8, where it is about 3.5 tiles wide. The limit of the tile source can
  // only make it coarser.
  const int z = std::min(highestZoom, std::max(0, static_cast<int>(std::floor(std::log2(4 / extent)))));
  wanted.centre[0] = cx;
  wanted.centre[1] = cy;
  wanted.extent = extent;
  wanted.zoom = z;
  // The tile zoom counts too: another tile source with another deepest
  // zoom drapes other tiles over the same area.
  auto covers = [&](const Grid& held) {
    // Exact comparison works because the task carries these fields through unchanged, and the same
    // view or points give the same doubles again.
    return held.extent == extent && held.centre[0] == cx && held.centre[1] == cy && held.zoom == z;
  };

  if (taskFinished(gridJob)) {
    try {
      // get() rethrows what the task threw, which is why it stands inside the try.
      Grid done = gridJob.get();
      // A grid for an area no longer wanted is dropped, and the held one stays on the screen
      // meanwhile.
      if (covers(done)) grid = std::move(done);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "APRS Skelvo: 3D grid failed: %s\n", error.what());
    }
    gridJob = {};
  }
  // One task at a time: one for another area is let finish first.
  if (!source || gridJob.valid() || covers(grid)) return;
  try {
    // The task gets its own copies of the shared pointer and the request, so the source stays
    // alive even if useSource replaces it meanwhile. If no thread starts, gridJob stays empty and
    // the next call tries again.
    gridJob = std::async(std::launch::async, &TerrainView::computeGrid, source, wanted);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "APRS Skelvo: 3D grid not started: %s\n", error.what());
  }
}

// Runs on the task's thread and works on its arguments alone, without a view object. The area is
// widened to whole tiles, so the grid usually reaches beyond the extent asked for.
TerrainView::Grid TerrainView::computeGrid(std::shared_ptr<dted::Source> source, Grid wanted) {
  Grid grid = std::move(wanted);
  const double cx = grid.centre[0], cy = grid.centre[1], extent = grid.extent;
  const int n = 1 << grid.zoom;
  // Columns may run below 0 or past n - 1 across the date line; they are wrapped when the
  // longitudes and tiles are looked up. With cx 0.001, extent 0.01 and zoom 8, x0 is floor(-1.02)
  // = -2. Rows are cut at the map's top and bottom instead, since y does not wrap.
  grid.x0 = static_cast<int>(std::floor((cx - extent / 2) * n));
  int x1 = static_cast<int>(std::floor((cx + extent / 2) * n));
  grid.y0 = std::max(0, static_cast<int>(std::floor((cy - extent / 2) * n)));
  int y1 = std::min(n - 1, static_cast<int>(std::floor((cy + extent / 2) * n)));
  grid.cols = x1 - grid.x0 + 1;
  grid.rows = y1 - grid.y0 + 1;
  // Samples along one tile side: a grid of 3 by 4 tiles gets 128 / 4 = 32, a single tile is held
  // to 64.
  const int s = std::clamp(kGridCells / std::max(grid.cols, grid.rows), 8, 64);
  grid.samplesPerTile = s;

  // One sample more than cells, to close the far edge. Neighbouring tiles share the samples on
  // their border, so no gap opens between them. Four tiles of 32 give 129 samples.
  const int across = grid.cols * s + 1, down = grid.rows * s + 1;
  std::vector<double> lats(down), lons(across);
  // The samples are evenly spaced on the Mercator map, not in degrees, so that they fall on fixed
  // places of the tiles draped over them.
  for (int j = 0; j < down; j++) lats[j] = geo::mercLatitude((grid.y0 + static_cast<double>(j) / s) / n);
  for (int k = 0; k < across; k++) lons[k] = longitudeOf((grid.x0 + static_cast<double>(k) / s) / n);
  std::vector<uint8_t> known;
  source->lattice(lats, lons, grid.heights, known);
  const auto [lowest, highest] = std::minmax_element(grid.heights.begin(), grid.heights.end());
  // The lowest height becomes the zero level of sceneZ.
  grid.baseHeight = *lowest;
  // One scale for the whole grid, taken at the latitude of its centre.
  grid.metresPerWorld = geo::equatorMetres / geo::mercatorStretch(cy * geo::gridSize);
  // The relief takes about 14 % of the grid's width.
  grid.exaggeration = static_cast<float>(
      std::clamp(extent * 0.14 * grid.metresPerWorld / std::max<double>(*highest - *lowest, 1), 1.0, 8.0));

  // Light from the north-west, on slopes exaggerated as drawn.
  const double spacing = grid.metresPerWorld / n / s;  // metres between samples
  grid.shade.assign(grid.heights.size(), 1);
  // Indices past the border repeat the border sample, so the loop below needs no special case
  // there.
  auto at = [&](int j, int k) {
    return grid
        .heights[static_cast<size_t>(std::clamp(j, 0, down - 1)) * across + std::clamp(k, 0, across - 1)];
  };
  for (int j = 0; j < down; j++) {
    for (int k = 0; k < across; k++) {
      // South minus north plus east minus west: ground rising to the south-east faces the light
      // and gets brighter. With slopes of 10 m, a spacing of 100 m and an exaggeration of 2, the
      // shade is 1 + 1.2 * 2 * 10 / 200 = 1.12.
      double slopes = (at(j + 1, k) - at(j - 1, k)) + (at(j, k + 1) - at(j, k - 1));
      grid.shade[static_cast<size_t>(j) * across + k] =
          static_cast<float>(std::clamp(1 + 1.2 * grid.exaggeration * slopes / (2 * spacing), 0.45, 1.15));
    }
  }
  // The colours once here, not for every vertex of every frame.
  grid.tint.resize(3 * grid.heights.size());
  // Three floats in a row per sample: red, green, blue.
  for (size_t i = 0; i < grid.heights.size(); i++)
    elevationColor(grid.heights[i], grid.tint[3 * i], grid.tint[3 * i + 1], grid.tint[3 * i + 2]);
  return grid;
}

// Interpolates between the four samples around a world point. Without a grid it returns false and
// leaves metres as it was, so callers that ignore the result set it first.
bool TerrainView::gridHeight(double worldX, double worldY, float& metres) const {
  if (grid.extent <= 0 || grid.samplesPerTile <= 0 || grid.heights.empty()) return false;
  const int s = grid.samplesPerTile, n = 1 << grid.zoom;
  const int across = grid.cols * s + 1, down = grid.rows * s + 1;
  // Beyond the grid's edge, the height at the nearest edge.
  double fk = std::clamp((worldX * n - grid.x0) * s, 0.0, across - 1.0);
  double fj = std::clamp((worldY * n - grid.y0) * s, 0.0, down - 1.0);
  // Stopping one short of the last sample keeps k + 1 and j + 1 in range. On the far edge of 129
  // samples, fk is 128, so k is 127 and tk is 1, which yields the last sample itself.
  int k = std::min(static_cast<int>(fk), across - 2), j = std::min(static_cast<int>(fj), down - 2);
  float tk = static_cast<float>(fk - k), tj = static_cast<float>(fj - j);
  auto h = [&](int row, int col) { return grid.heights[static_cast<size_t>(row) * across + col]; };
  metres = (h(j, k) * (1 - tk) + h(j, k + 1) * tk) * (1 - tj) +
           (h(j + 1, k) * (1 - tk) + h(j + 1, k + 1) * tk) * tj;
  return true;
}

// [SECTION] Drawing

void TerrainView::draw3d(ImDrawList* drawList, const Config& config, Tiles& tiles, ImVec2 canvasMin,
                         ImVec2 canvasMax) {
  if (!view3d) return;
  // Without a readable source the view switches itself off.
  if (!ensureSource(config)) {
    view3d = false;
    return;
  }
  const bool tileSource = !tiles.urlTemplate.empty();
  const TileSource* tileInfo =
      tileSource ? &tileSources()[std::clamp<size_t>(tiles.source, 0, tileSources().size() - 1)] : nullptr;
  // Also collects a finished grid, so it has to come before anything here that reads the grid.
  buildGrid(tileInfo ? tileInfo->maxZoom : kNoTilesZoom);
  // Each way out from here on has to pop this clip rectangle again.
  drawList->PushClipRect(canvasMin, canvasMax, true);
  drawList->AddRectFilled(canvasMin, canvasMax, kBackground);
  if (grid.extent <= 0) {
    drawList->PopClipRect();  // the first grid is on its way
    return;
  }
  // The centre and focal length are kept as members because project3d needs them below and
  // picking, orbit, zoom and pan use them between frames. A focal length of 1.6 times the shorter
  // side gives about 35 degrees of view across that side.
  screenCentre = ImVec2((canvasMin.x + canvasMax.x) / 2, (canvasMin.y + canvasMax.y) / 2);
  focal = 1.6f * std::min(canvasMax.x - canvasMin.x, canvasMax.y - canvasMin.y);

  // Scene point of a world point at a height.
  auto scenePoint = [&](double worldX, double worldY, float metres) {
    // The scene's origin is the grid centre and the wanted extent is one unit wide, so a point
    // half an extent to the east has x = 0.5. World y grows southward and scene y northward, hence
    // the swapped subtraction.
    return Vec3{static_cast<float>((worldX - grid.centre[0]) / grid.extent),
                static_cast<float>((grid.centre[1] - worldY) / grid.extent), sceneZ(metres)};
  };
  auto latLonPoint = [&](double lat, double lon, float metres) {
    return scenePoint(geo::mercX(lon), geo::mercY(lat), metres);
  };

  // The camera stays above the ground under it.
  {
    // The inverse of scenePoint for x and y.
    double worldX = grid.centre[0] + camera.x * grid.extent, worldY = grid.centre[1] - camera.y * grid.extent;
    float metres = 0;
    gridHeight(worldX, worldY, metres);
    // Orbit, zoom and pan do not look at the ground, so the camera is lifted here, before anything
    // is projected with it.
    camera.z = std::max(camera.z, sceneZ(metres) + kAboveGround);
  }

  const int s = grid.samplesPerTile, n = 1 << grid.zoom;
  const int across = grid.cols * s + 1, down = grid.rows * s + 1;
  projected.resize(grid.heights.size());
  for (int j = 0; j < down; j++) {
    for (int k = 0; k < across; k++) {
      // Each sample is projected once and then shared by the cells that meet at it.
      size_t i = static_cast<size_t>(j) * across + k;
      Vec3 p = scenePoint((grid.x0 + static_cast<double>(k) / s) / n,
                          (grid.y0 + static_cast<double>(j) / s) / n, grid.heights[i]);
      project3d(p, projected[i].screen, projected[i].depth);
    }
  }

  // Far cells first.
  const int cellsAcross = across - 1, cellsDown = down - 1;
  cellOrder.resize(static_cast<size_t>(cellsAcross) * cellsDown);
  cellDepth.resize(cellOrder.size());
  for (int j = 0; j < cellsDown; j++) {
    for (int k = 0; k < cellsAcross; k++) {
      // Cells and samples are numbered differently, as a row holds one sample more than it has
      // cells.
      size_t cell = static_cast<size_t>(j) * cellsAcross + k, corner = static_cast<size_t>(j) * across + k;
      cellOrder[cell] = static_cast<int32_t>(cell);
      // The sum of the corner depths sorts just as their mean would, so the division is spared.
      cellDepth[cell] = projected[corner].depth + projected[corner + 1].depth +
                        projected[corner + across].depth + projected[corner + across + 1].depth;
    }
  }
  // There is no depth buffer: nearer cells hide farther ones by being drawn later.
  std::sort(cellOrder.begin(), cellOrder.end(),
            [&](int32_t a, int32_t b) { return cellDepth[a] > cellDepth[b]; });

  // The tile textures, one look-up per tile and frame.
  std::vector<ImTextureID> tileTextures(static_cast<size_t>(grid.cols) * grid.rows, nullptr);
  if (tileSource) {
    for (int row = 0; row < grid.rows; row++) {
      for (int col = 0; col < grid.cols; col++) {
        // The remainder of a negative number is negative in C++, hence the second step: column -2
        // of 256 becomes 254.
        int x = ((grid.x0 + col) % n + n) % n;
        tileTextures[static_cast<size_t>(row) * grid.cols + col] = tiles.get(grid.zoom, x, grid.y0 + row);
      }
    }
  }

  // Cells without a tile are drawn with the font atlas's white pixel.
  const ImTextureID untextured = ImGui::GetIO().Fonts->TexID;
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  ImTextureID current = untextured;
  drawList->PushTextureID(current);
  for (int32_t cell : cellOrder) {
    int j = cell / cellsAcross, k = cell % cellsAcross;
    // Clockwise from the north-west corner; uv below follows the same order.
    size_t corners[4] = {static_cast<size_t>(j) * across + k, static_cast<size_t>(j) * across + k + 1,
                         static_cast<size_t>(j + 1) * across + k + 1,
                         static_cast<size_t>(j + 1) * across + k};
    bool visible = true;
    // A cell with any corner too near is left out whole, because project3d limits the depth it
    // divides by and that corner's screen position would be wrong.
    for (size_t c : corners) visible = visible && projected[c].depth >= kNearDepth;
    if (!visible) continue;

    ImTextureID texture = tileTextures[static_cast<size_t>(j / s) * grid.cols + k / s];
    ImTextureID wanted = texture ? texture : untextured;
    // A texture change starts a new draw command, so it is made just where two successive cells
    // differ.
    if (wanted != current) {
      drawList->PopTextureID();
      drawList->PushTextureID(wanted);
      current = wanted;
    }
    // The cell's part of its tile. With 32 samples per tile, k = 70 lies in tile column 2 and
    // spans 6/32 to 7/32. Adding 1 after the remainder lets the tile's last cell end at 1 instead
    // of 0.
    float u0 = static_cast<float>(k % s) / s, v0 = static_cast<float>(j % s) / s;
    float u1 = static_cast<float>(k % s + 1) / s, v1 = static_cast<float>(j % s + 1) / s;
    const ImVec2 uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};

    // The reserve must match what is written: two triangles with six indices on four vertices.
    drawList->PrimReserve(6, 4);
    // Read after PrimReserve, which may start a new vertex range and reset this counter.
    ImDrawIdx first = static_cast<ImDrawIdx>(drawList->_VtxCurrentIdx);
    for (ImDrawIdx i : {0, 1, 2, 0, 2, 3}) drawList->PrimWriteIdx(first + i);
    for (int c = 0; c < 4; c++) {
      const float* tint = &grid.tint[3 * corners[c]];
      float red = tint[0], green = tint[1], blue = tint[2], shade = grid.shade[corners[c]];
      if (texture) {
        // The tile lit by the shade, tinted half-way to the elevation
        // colour when the hillshade is on.
        red = config.dted ? (255 + red) / 2 : 255;
        green = config.dted ? (255 + green) / 2 : 255;
        blue = config.dted ? (255 + blue) / 2 : 255;
      }
      // The vertex colour multiplies the texture. With the hillshade off the base is 255, so a
      // shade above 1 saturates and the tile is just darkened.
      drawList->PrimWriteVtx(projected[corners[c]].screen, texture ? uv[c] : white,
                             opaque(red * shade, green * shade, blue * shade));
    }
  }
  drawList->PopTextureID();

  // The line of sight, less the earth's bulge since the grid is flat.
  const int samples = static_cast<int>(profile.ground.size());
  if (pointCount == 2 && profileShown && samples > 1) {
    const int last = samples - 1;
    auto losPoint = [&](int index, float metres) {
      // The samples are taken as evenly spaced along the great circle; the check for more than one
      // sample keeps last from being zero.
      double lat = 0, lon = 0;
      dted::greatCirclePoint(pointLat[0], pointLon[0], pointLat[1], pointLon[1],
                             static_cast<double>(index) / last, lat, lon);
      return latLonPoint(lat, lon, metres);
    };
    auto sightAt = [&](int index) {
      // Terrain minus ground is the bulge. With terrain 130, ground 118 and sight 150 the line is
      // drawn at 138, so its gap of 20 m over the ground stays the same.
      return profile.sight[index] - (profile.terrain[index] - profile.ground[index]);
    };
    ImVec2 from;
    float depth = 0;
    bool fromVisible = project3d(losPoint(0, sightAt(0)), from, depth);
    for (int step = 1; step <= kLosSegments; step++) {
      // The product is taken in 64 bits, and the last step lands exactly on the last sample. A
      // profile shorter than the steps repeats indices, which gives segments of no length.
      int index = static_cast<int>(static_cast<int64_t>(step) * last / kLosSegments);
      ImVec2 to;
      bool toVisible = project3d(losPoint(index, sightAt(index)), to, depth);
      // A segment needs both ends in front of the camera. It is drawn after the terrain, so hills
      // do not hide it.
      if (fromVisible && toVisible) {
        bool blocked = profile.firstBlocked >= 0 && index >= profile.firstBlocked;
        drawList->AddLine(from, to, kBlack, 5);
        drawList->AddLine(from, to, blocked ? kBlocked : kFree, 2.5f);
      }
      from = to;
      fromVisible = toVisible;
    }
    const int sample = cursorSample();
    ImVec2 ground, sight;
    if (project3d(losPoint(sample, profile.ground[sample]), ground, depth) &&
        project3d(losPoint(sample, sightAt(sample)), sight, depth)) {
      drawList->AddLine(ground, sight, kCursor, 2);
      drawList->AddCircleFilled(ground, 5, kCursor);
      drawList->AddCircle(sight, 7, kCursor, 0, 2.5f);
    }
  }

  // Masts of the picked points, from the ground to the antenna.
  for (int i = 0; i < pointCount; i++) {
    float groundMetres = terrainHeight[i];
    // Until a profile is shown the antenna height is not settled, and the mast has no length.
    float topMetres = profileShown ? usedHeight[i] : groundMetres;
    ImVec2 foot, top;
    float depth = 0;
    if (!project3d(latLonPoint(pointLat[i], pointLon[i], groundMetres), foot, depth) ||
        !project3d(latLonPoint(pointLat[i], pointLon[i], topMetres), top, depth)) {
      continue;
    }
    drawList->AddLine(foot, top, kWhite, 2);
    // Raised by 12 pixels so that the marker of radius 10 sits on the mast's tip.
    drawPointMarker(drawList, ImVec2(top.x, top.y - 12), 10, i);
  }

  // The point the orbit turns about.
  ImVec2 pivotScreen;
  float pivotDepth = 0;
  // orbit sets the pivot on its first move, so a drag that has only panned shows no marker.
  if (dragging && pivotValid && project3d(pivot, pivotScreen, pivotDepth)) {
    drawList->AddCircle(pivotScreen, 12, kBlack, 0, 4);
    drawList->AddCircle(pivotScreen, 12, kWhite, 0, 2);
    drawList->AddCircleFilled(pivotScreen, 3, kWhite);
  }
  // A drag ends here, when neither button is held any more, rather than on a release event.
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left) && !ImGui::IsMouseDown(ImGuiMouseButton_Middle))
    dragging = false;

  // Compass: the needle points north on the screen.
  const float font = ImGui::GetFontSize();
  ImVec2 centre(canvasMax.x - 2.5f * font, canvasMin.y + 2.5f * font);
  // Screen y grows downward: at yaw 0 the needle points up, and looking east it points left.
  ImVec2 needle(-font * std::sin(yaw), -font * std::cos(yaw));
  drawList->AddCircleFilled(centre, 1.7f * font, kCompass);
  drawList->AddLine(centre, ImVec2(centre.x + needle.x, centre.y + needle.y), kBlocked, 3);
  drawList->AddText(ImVec2(centre.x + 1.25f * needle.x - 3, centre.y + 1.25f * needle.y - font / 2), kWhite,
                    "N");

  // Caption: the height exaggeration and the tiles' credit.
  std::string caption = format(tr("3D - tinggi x%.1f"), grid.exaggeration);
  if (tileInfo && !tileInfo->attribution.empty()) caption += "  " + tileInfo->attribution;
  float wrap = std::max(canvasMax.x - canvasMin.x - 8, 60.0f);
  // Measured with the same wrap width as the text is drawn with, so that the box fits it.
  ImVec2 size = ImGui::CalcTextSize(caption.c_str(), nullptr, false, wrap);
  ImVec2 corner(canvasMin.x + 4, canvasMax.y - 4 - size.y);
  drawList->AddRectFilled(corner, ImVec2(corner.x + size.x, corner.y + size.y), kCaptionBox);
  drawList->AddText(nullptr, 0, corner, kWhite, caption.c_str(), nullptr, wrap);
  drawList->PopClipRect();
}
