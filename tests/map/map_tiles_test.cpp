// The base map's tiles as drawn into a draw list: which tiles, where, with
// which texture and texture coordinates. An ImGui context without a backend;
// the tile service holds made-up texture handles for the tiles it "has".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "map/map_view.h"
#include "map/tile_sources.h"
#include "map/tiles.h"
#include "tests/support/imgui_driver.h"

namespace {

// One textured quad of the draw list.
struct Quad {
  ImTextureID texture;
  ImVec2 min, max, uvMin, uvMax;
  ImU32 color;
};

class TileDrawing : public ::testing::Test {
 protected:
  TileDrawing() {
    ImGui::GetStyle().AntiAliasedLines = false;  // every line one quad
    tiles.setSource(kCustomSource, "http://127.0.0.1:1/{z}/{x}/{y}.png", false);
  }

  // The tile service "has" a tile, with a handle of its own.
  ImTextureID have(int z, int x, int y) {
    auto* texture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(owners.size() + 1));
    owners[texture] = {z, x, y};
    TileEntry entry;
    entry.texture = texture;
    entry.pending = false;
    tiles.cache[std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y)] = entry;
    return texture;
  }

  // Draws the base map over a canvas of the given size at (0, 0) and lists
  // the quads of the draw list.
  std::vector<Quad> draw(double lat, double lon, double zoom, float width, float height) {
    config.mapLat = lat;
    config.mapLon = lon;
    config.mapZoom = zoom;
    map.beginFrame(config, ImVec2(0, 0), ImVec2(width, height), 1 / 60.0f, 13);
    ImGui::NewFrame();
    ImDrawList* drawList = ImGui::GetBackgroundDrawList();
    map.drawTiles(drawList, config, tiles);
    std::vector<Quad> quads;
    for (const ImDrawCmd& command : drawList->CmdBuffer) {
      for (unsigned i = 0; i + 6 <= command.ElemCount; i += 6) {
        Quad quad{command.TextureId, {1e9f, 1e9f}, {-1e9f, -1e9f}, {1e9f, 1e9f}, {-1e9f, -1e9f}, 0};
        for (unsigned k = 0; k < 6; ++k) {
          const ImDrawVert& v = drawList->VtxBuffer[drawList->IdxBuffer[command.IdxOffset + i + k]];
          quad.min = ImVec2(std::min(quad.min.x, v.pos.x), std::min(quad.min.y, v.pos.y));
          quad.max = ImVec2(std::max(quad.max.x, v.pos.x), std::max(quad.max.y, v.pos.y));
          quad.uvMin = ImVec2(std::min(quad.uvMin.x, v.uv.x), std::min(quad.uvMin.y, v.uv.y));
          quad.uvMax = ImVec2(std::max(quad.uvMax.x, v.uv.x), std::max(quad.uvMax.y, v.uv.y));
          quad.color = v.col;
        }
        quads.push_back(quad);
      }
    }
    ImGui::EndFrame();
    return quads;
  }

  static std::vector<Quad> images(const std::vector<Quad>& quads) {
    std::vector<Quad> out;
    for (const auto& q : quads)
      if (q.texture) out.push_back(q);
    return out;
  }

  static int countColor(const std::vector<Quad>& quads, ImU32 color) {
    return static_cast<int>(std::count_if(quads.begin(), quads.end(),
                                          [&](const Quad& q) { return !q.texture && q.color == color; }));
  }

  struct Tile {
    int z, x, y;
  };
  std::map<ImTextureID, Tile> owners;  // which tile each handle stands for
  Config config;
  MapView map;
  Tiles tiles;
  ImGuiDriver ui{ImVec2(4000, 2500)};  // the context, drawn into by the tests' own frames
};

}  // namespace

// Tile sizes: 256 x 2^(zoom - tz), the tile zoom tz the nearest integer
// zoom, at most the source's deepest. Corners are floored, so the tiles of a
// row meet without gaps.
TEST_F(TileDrawing, TileZoomAndSize) {
  struct Case {
    int source;
    double zoom;
    int tileZoom;
    double size;  // 256 x 2^(zoom - tz), worked out by hand
  };
  const Case cases[] = {
      {kCustomSource, 11.5, 12, 181.02},
      {kCustomSource, 11.49, 11, 359.5},
      {4, 19, 17, 1024},  // OpenTopoMap serves no deeper than 17
      {kCustomSource, 12, 12, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    tiles.setSource(c.source, "http://127.0.0.1:1/{z}/{x}/{y}.png", false);
    const int n = 1 << c.tileZoom;
    // Every tile of a 5 x 5 block around the centre tile is there.
    const double lat = -6.2, lon = 106.8;
    const int cx = static_cast<int>((lon + 180) / 360 * n);
    const double radians = lat * M_PI / 180;
    const int cy = static_cast<int>((1 - std::log(std::tan(radians) + 1 / std::cos(radians)) / M_PI) / 2 * n);
    for (int x = cx - 3; x <= cx + 3; ++x)
      for (int y = cy - 3; y <= cy + 3; ++y) have(c.tileZoom, x, y);
    std::vector<Quad> drawn = images(draw(lat, lon, c.zoom, 800, 600));
    ASSERT_FALSE(drawn.empty());
    for (const auto& q : drawn) {
      EXPECT_LE(std::fabs((q.max.x - q.min.x) - c.size), 1.0) << q.max.x - q.min.x;
      EXPECT_LE(std::fabs((q.max.y - q.min.y) - c.size), 1.0);
      EXPECT_EQ(q.uvMin.x, 0);
      EXPECT_EQ(q.uvMax.x, 1);
      EXPECT_EQ(owners.at(q.texture).z, c.tileZoom);
    }
    // The tiles of one row meet exactly, and together cover the canvas.
    std::vector<Quad> row;
    for (const auto& q : drawn)
      if (q.min.y == drawn.front().min.y) row.push_back(q);
    std::sort(row.begin(), row.end(), [](const Quad& a, const Quad& b) { return a.min.x < b.min.x; });
    for (size_t i = 1; i < row.size(); ++i) EXPECT_EQ(row[i].min.x, row[i - 1].max.x);
    EXPECT_LE(row.front().min.x, 0);
    EXPECT_GE(row.back().max.x, 800);
    tiles.cache.clear();
    owners.clear();
  }
}

TEST_F(TileDrawing, WiderThanTheWorldRepeatsAndStopsAtThePoles) {
  // Zoom 2: four 256-pixel columns and rows; a 3840 x 2160 canvas shows the
  // world 15 times across and has room above and below it.
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) have(2, x, y);
  std::vector<Quad> drawn = images(draw(0, 0, 2, 3840, 2160));
  // Columns floor(2 - 7.5) = -6 to floor(2 + 7.5) = 9: 16 columns of 4 rows.
  ASSERT_EQ(drawn.size(), 16u * 4);
  for (const auto& q : drawn) {
    int column = static_cast<int>(std::floor((q.min.x - 1920) / 256)) + 2;
    EXPECT_EQ(owners.at(q.texture).x, ((column % 4) + 4) % 4) << "column " << column;
    EXPECT_GE(q.min.y, 1080 - 512);  // nothing north of row 0
    EXPECT_LE(q.max.y, 1080 + 512);  // nor south of row 3
  }
}

TEST_F(TileDrawing, ParentQuarterStandsInForAMissingTile) {
  // Zoom 3 at the date line: columns 7 (west of it, drawn as column -1) and
  // 0 (east of it), only the zoom-2 parents are there.
  ImTextureID west = have(2, 3, 1);  // parent of column 7, row 3
  ImTextureID east = have(2, 0, 1);  // parent of column 0, row 3
  const double lat = 20;             // row 3 of zoom 3 runs from the equator to 40.98 degrees north
  std::vector<Quad> drawn = images(draw(lat, -179.99, 3, 200, 100));
  ASSERT_FALSE(drawn.empty());
  int seen = 0;
  for (const auto& q : drawn) {
    if (q.max.x <= 100) {  // west of the date line
      EXPECT_EQ(q.texture, west);
      EXPECT_EQ(q.uvMin.x, 0.5f);  // column 7 is the right half of its parent
    } else {
      EXPECT_EQ(q.texture, east);
      EXPECT_EQ(q.uvMin.x, 0.0f);
    }
    EXPECT_EQ(q.uvMin.y, 0.5f);  // row 3 is the lower half of parent row 1
    EXPECT_EQ(q.uvMax.x - q.uvMin.x, 0.5f);
    ++seen;
  }
  EXPECT_EQ(seen, 2);
  // Both the missing tiles and their parents were asked for.
  for (const char* key : {"3/7/3", "3/0/3", "2/3/1", "2/0/1"}) EXPECT_TRUE(tiles.cache.count(key)) << key;
}

TEST_F(TileDrawing, HolesAreOutlined) {
  std::vector<Quad> quads = draw(0, 0, 3, 512, 512);  // 2 x 2 tiles of 256 pixels, none there
  EXPECT_TRUE(images(quads).empty());
  EXPECT_EQ(countColor(quads, 0x14ffffff), 3 * 3 * 4);  // 3 x 3 tiles partly visible, 4 sides each
  // Every visible tile and its parent is now queued.
  EXPECT_EQ(tiles.visibleQueue.size(), 9u + 4u);
}

TEST_F(TileDrawing, WorldTileAtZoomZero) {
  have(0, 0, 0);
  std::vector<Quad> drawn = images(draw(0, 0, 0.4, 800, 300));
  // tz 0, 256 x 2^0.4 = 337.8 pixels: columns floor(0.5 - 400 / 337.8) = -1
  // to floor(0.5 + 400 / 337.8) = 1.
  EXPECT_EQ(drawn.size(), 3u);
  for (const auto& q : drawn) EXPECT_EQ(q.uvMax.x - q.uvMin.x, 1.0f);
  for (const auto& [key, entry] : tiles.cache) EXPECT_EQ(key, "0/0/0");  // no parent asked for
}

TEST_F(TileDrawing, GridWithoutATileSource) {
  tiles.setSource(kNoTilesSource, "", false);
  std::vector<Quad> quads = draw(-6.2, 106.8, 11, 800, 600);
  // Lines at 0, 64, ..., 768 across and 0, ..., 576 down.
  EXPECT_EQ(countColor(quads, 0x12ffffff), 13 + 10);
  EXPECT_TRUE(images(quads).empty());
  EXPECT_TRUE(tiles.cache.empty());
  EXPECT_TRUE(tiles.visibleQueue.empty());
  // Panning does not move the grid.
  std::vector<Quad> panned = draw(-6.3, 106.9, 11, 800, 600);
  ASSERT_EQ(panned.size(), quads.size());
  for (size_t i = 0; i < quads.size(); ++i) EXPECT_EQ(panned[i].min.x, quads[i].min.x);
}

TEST_F(TileDrawing, ZoomFarOutsideItsRangeDrawsNothing) {
  EXPECT_TRUE(draw(0, 0, -40, 800, 600).empty());
  EXPECT_TRUE(draw(0, 0, NAN, 800, 600).empty());
}
