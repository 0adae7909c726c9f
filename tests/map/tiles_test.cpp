// The tile service over a real HTTP server on 127.0.0.1, with real GL
// textures under Xvfb: the disk cache, retries, queue bounds, eviction,
// source changes and the offline area download.
#include "map/tiles.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "common/util.h"
#include "map/http.h"
#include "map/texture.h"
#include "map/tile_sources.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graphics_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tile_server.h"

namespace fs = std::filesystem;

namespace {

// The centre pixel of a texture, read back from GL (away from the label).
TileServer::Rgb texturePixel(ImTextureID texture) {
  std::vector<uint8_t> pixels(256 * 256 * 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(texture)));
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  const uint8_t* p = &pixels[4 * (200 * 256 + 200)];
  return {p[0], p[1], p[2]};
}

bool sameColour(TileServer::Rgb a, TileServer::Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Web-Mercator tile row of a latitude, and the latitude of a row's middle,
// the usual slippy-map formulas.
double rowMiddleLatitude(int row, int z) {
  return std::atan(std::sinh(M_PI * (1 - 2 * (row + 0.5) / std::ldexp(1.0, z)))) * 180 / M_PI;
}
double columnMiddleLongitude(int column, int z) { return (column + 0.5) / std::ldexp(1.0, z) * 360 - 180; }

class TileService : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(graphics.open(64, 64, error, false)) << error;
    initAdjustShader();
    ASSERT_NE(server.port, 0) << "the tile server did not start";
  }
  void TearDown() override {
    tiles.stop();
    releaseAdjustShader();
  }

  // Starts the service on the loopback server's tiles.
  void startCustom(const std::string& urlTemplate, bool offline = false) {
    tiles.setSource(kCustomSource, urlTemplate, offline);
    tiles.start(cache.path);
  }

  // Asks for a tile frame after frame until it has a texture (or not, in
  // 20 s of real time).
  ImTextureID waitTile(int z, int x, int y) {
    ImTextureID texture = nullptr;
    waitReal(
        [&] {
          tiles.update();
          texture = tiles.get(z, x, y);
          return texture != nullptr;
        },
        20);
    return texture;
  }

  // Frames until the tile has failed (no texture, not pending).
  bool waitFailed(const std::string& key) {
    return waitReal(
        [&] {
          tiles.update();
          auto it = tiles.cache.find(key);
          return it != tiles.cache.end() && !it->second.pending && !it->second.texture;
        },
        20);
  }

  std::string cacheFile(int z, int x, int y) const {
    return cache.path + "/" + tiles.cacheFolder + format("/%d/%d/%d.tile", z, x, y);
  }

  GraphicsFixture graphics;
  TileServer server;
  TempDir cache;
  Tiles tiles;
};

}  // namespace

TEST_F(TileService, DownloadsCachesAndShowsATile) {
  startCustom(server.tileTemplate());
  EXPECT_EQ(tiles.cacheFolder, tileCacheFolder("custom", server.tileTemplate()));
  ImTextureID texture = waitTile(3, 4, 2);
  ASSERT_NE(texture, nullptr);
  EXPECT_TRUE(sameColour(texturePixel(texture), TileServer::tileColour(3, 4, 2)));
  EXPECT_EQ(server.count("/tiles/3/4/2.png"), 1);
  // The file holds the bytes as the server sent them.
  std::string cached, served;
  ASSERT_TRUE(readFile(cacheFile(3, 4, 2), cached));
  ASSERT_TRUE(httpGet(server.url("/tiles/3/4/2.png"), served));
  EXPECT_EQ(cached, served);
  // No temporary file is left beside it.
  for (const auto& entry : fs::recursive_directory_iterator(cache.path)) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(entry.path().extension(), ".tile") << entry.path();
    }
  }

  // A fresh service in offline mode shows it from the cache alone.
  tiles.stop();
  Tiles later;
  later.setSource(kCustomSource, server.tileTemplate(), true);
  later.start(cache.path);
  ImTextureID again = nullptr;
  waitReal([&] {
    later.update();
    return (again = later.get(3, 4, 2)) != nullptr;
  });
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(sameColour(texturePixel(again), TileServer::tileColour(3, 4, 2)));
  later.stop();
  EXPECT_EQ(server.count("/tiles/3/4/2.png"), 2);  // the one above and the test's own fetch
}

TEST_F(TileService, NoTilesSourceAsksForNothing) {
  tiles.setSource(kNoTilesSource, "", false);
  tiles.start(cache.path);
  EXPECT_EQ(tiles.get(3, 4, 2), nullptr);
  EXPECT_TRUE(tiles.cache.empty());
  EXPECT_TRUE(tiles.visibleQueue.empty());
  // Coordinates outside the tile grid are never asked for either.
  tiles.setSource(kCustomSource, server.tileTemplate(), false);
  for (auto [z, x, y] : std::initializer_list<std::tuple<int, int, int>>{
           {-1, 0, 0}, {3, 8, 0}, {3, 0, 8}, {3, -1, 0}, {31, 0, 0}})
    EXPECT_EQ(tiles.get(z, x, y), nullptr);
  EXPECT_TRUE(tiles.cache.empty());
}

TEST_F(TileService, OnScreenQueueKeepsTheNewest200) {
  tiles.setSource(kCustomSource, server.tileTemplate(), false);  // not started: the jobs stay queued
  tiles.cacheDir = cache.path;
  for (int i = 0; i < 201; ++i) tiles.get(10, i, 0);
  ASSERT_EQ(tiles.visibleQueue.size(), 200u);
  EXPECT_EQ(tiles.visibleQueue.front().x, 200u);  // newest first
  EXPECT_EQ(tiles.visibleQueue.back().x, 1u);
  EXPECT_FALSE(tiles.cache.count("10/0/0"));  // the first one asked for is forgotten
  tiles.get(10, 0, 0);
  EXPECT_EQ(tiles.visibleQueue.front().x, 0u);  // and queued again when asked for
  EXPECT_TRUE(tiles.cache.count("10/0/0"));
  const TileJob& job = tiles.visibleQueue.front();
  EXPECT_EQ(job.url, server.url("/tiles/10/0/0.png"));
  EXPECT_EQ(job.cachePath, cacheFile(10, 0, 0));
  EXPECT_FALSE(job.bulk);
  EXPECT_EQ(job.generation, tiles.generation);
}

TEST_F(TileService, FailedTileIsRetriedAfter30Seconds) {
  FakeClock clock;
  server.setFailing(true);
  startCustom(server.tileTemplate());
  tiles.get(5, 1, 1);
  ASSERT_TRUE(waitFailed("5/1/1"));
  EXPECT_EQ(server.count("/tiles/5/1/1.png"), 1);
  server.setFailing(false);
  clock.advance(29.9);
  for (int frame = 0; frame < 5; ++frame) {
    EXPECT_EQ(tiles.get(5, 1, 1), nullptr);
    tiles.update();
  }
  EXPECT_TRUE(tiles.visibleQueue.empty());
  EXPECT_FALSE(tiles.cache["5/1/1"].pending);
  clock.advance(0.2);
  ImTextureID texture = waitTile(5, 1, 1);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(server.count("/tiles/5/1/1.png"), 2);
}

TEST_F(TileService, BrokenCacheFileIsFetchedAgain) {
  startCustom(server.tileTemplate());
  // A torn file from an earlier crash.
  std::string path = cacheFile(4, 3, 5);
  makeDirs(path.substr(0, path.rfind('/')));
  ASSERT_TRUE(writeFile(path, "\x89PNG\r\n\x1a\ntorn"));
  ImTextureID texture = waitTile(4, 3, 5);
  ASSERT_NE(texture, nullptr);
  EXPECT_TRUE(sameColour(texturePixel(texture), TileServer::tileColour(4, 3, 5)));
  std::string repaired;
  ASSERT_TRUE(readFile(path, repaired));
  EXPECT_GT(repaired.size(), 100u);
}

TEST_F(TileService, OversizedOrBrokenImagesFail) {
  // The templates ignore z, x and y past the first tile: every tile is the
  // same answer.
  for (const char* path : {"/huge?{z}{x}{y}", "/garbage?{z}{x}{y}", "/cut/tiles/1/0/0.png?{z}{x}{y}"}) {
    SCOPED_TRACE(path);
    Tiles service;
    service.setSource(kCustomSource, server.url(path), false);
    service.start(cache.path);
    service.get(2, 1, 1);
    bool failed = waitReal([&] {
      service.update();
      auto it = service.cache.find("2/1/1");
      return it != service.cache.end() && !it->second.pending;
    });
    EXPECT_TRUE(failed);
    EXPECT_EQ(service.cache["2/1/1"].texture, nullptr);
    EXPECT_FALSE(fs::exists(cache.path + "/" + service.cacheFolder + "/2/1/1.tile"));  // nothing cached
    service.stop();
  }
}

TEST_F(TileService, OfflineModeNeverTouchesTheNetwork) {
  startCustom(server.tileTemplate(), true);
  tiles.get(6, 10, 10);
  ASSERT_TRUE(waitFailed("6/10/10"));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(TileService, SourceChanges) {
  tiles.setSource(kCustomSource, server.tileTemplate(), false);  // not started
  std::string error;
  ASSERT_TRUE(tiles.downloadArea(-1, -1, 1, 1, 3, 3, error)) << error;
  const int total = tiles.bulkTotal;
  ASSERT_GT(total, 0);
  tiles.get(3, 1, 1);
  tiles.cache["3/2/2"].texture = createTexture(std::vector<uint8_t>(4, 255).data(), 1, 1);
  tiles.cache["3/2/2"].pending = false;
  const int generation = tiles.generation;

  // The same values: nothing happens.
  tiles.setSource(kCustomSource, server.tileTemplate(), false);
  EXPECT_EQ(tiles.generation, generation);
  EXPECT_EQ(tiles.visibleQueue.size(), 1u);

  // The offline flag alone: textures and on-screen jobs go, the area stays.
  tiles.setSource(kCustomSource, server.tileTemplate(), true);
  EXPECT_EQ(tiles.generation, generation + 1);
  EXPECT_TRUE(tiles.cache.empty());
  EXPECT_TRUE(tiles.visibleQueue.empty());
  EXPECT_EQ(static_cast<int>(tiles.bulkQueue.size()), total);
  EXPECT_EQ(tiles.bulkTotal, total);

  // Another template: the area download is cancelled too.
  tiles.setSource(kCustomSource, server.url("/other/{z}/{x}/{y}.png"), true);
  EXPECT_TRUE(tiles.bulkQueue.empty());
  EXPECT_EQ(tiles.bulkTotal, 0);

  // A result of an older generation makes no texture.
  TileResult stale;
  stale.key = "3/1/1";
  stale.generation = generation;
  stale.rgba.assign(4, 255);
  stale.width = stale.height = 1;
  tiles.results.push_back(stale);
  tiles.update();
  EXPECT_TRUE(tiles.cache.empty());
  EXPECT_TRUE(tiles.results.empty());

  // An index outside the table is clamped.
  tiles.setSource(99, "", false);
  EXPECT_EQ(tiles.source, kNoTilesSource);
  tiles.setSource(-5, "", false);
  EXPECT_EQ(tiles.source, 0);
  EXPECT_EQ(tiles.urlTemplate, tileSources()[0].urlTemplate);
}

TEST_F(TileService, AtMostEightTexturesPerFrame) {
  tiles.setSource(kCustomSource, server.tileTemplate(), false);
  for (int i = 0; i < 20; ++i) {
    TileResult result;
    result.key = format("4/%d/0", i);
    result.generation = tiles.generation;
    result.rgba.assign(4, 200);
    result.width = result.height = 1;
    tiles.results.push_back(result);
  }
  tiles.update();
  EXPECT_EQ(tiles.cache.size(), 8u);
  EXPECT_TRUE(tiles.cache.count("4/0/0"));  // the oldest first
  EXPECT_EQ(tiles.results.size(), 12u);
  tiles.update();
  tiles.update();
  EXPECT_EQ(tiles.cache.size(), 20u);
  for (const auto& [key, entry] : tiles.cache) EXPECT_NE(entry.texture, nullptr) << key;
}

TEST_F(TileService, EvictionByKeyOrderOfUnusedEntries) {
  tiles.setSource(kCustomSource, server.tileTemplate(), false);
  auto fill = [&](int count, uint64_t lastUsed) {
    tiles.cache.clear();
    for (int i = 0; i < count; ++i) {
      TileEntry entry;
      entry.pending = false;
      entry.lastUsed = lastUsed;
      tiles.cache[format("9/%03d/0", i)] = entry;
    }
  };
  tiles.frame = 1000;
  fill(401, 1000 - 120 + 1);  // all used within the last 120 frames (after this update's increment)
  tiles.update();
  EXPECT_EQ(tiles.cache.size(), 401u);

  fill(500, 10);
  tiles.update();
  ASSERT_EQ(tiles.cache.size(), 300u);
  EXPECT_EQ(tiles.cache.begin()->first, "9/200/0");  // the first 200 in key order went

  // Pending entries stay whatever their age.
  fill(410, 10);
  for (auto& [key, entry] : tiles.cache) entry.pending = true;
  tiles.update();
  EXPECT_EQ(tiles.cache.size(), 410u);
}

TEST_F(TileService, AreaDownloadFillsTheCacheAndShowsItOffline) {
  startCustom(server.tileTemplate());
  // Zooms 2 to 4 of a box between the middles of zoom-4 tiles 8/7 and 9/8,
  // counted by hand: zoom 2 column 2, rows 1..2 (2 tiles); zoom 3 column 4,
  // rows 3..4 (2); zoom 4 columns 8..9, rows 7..8 (4).
  const double west = columnMiddleLongitude(8, 4), east = columnMiddleLongitude(9, 4);
  const double north = rowMiddleLatitude(7, 4), south = rowMiddleLatitude(8, 4);
  EXPECT_EQ(Tiles::countTiles(south, west, north, east, 2, 4), 8u);
  std::string error;
  ASSERT_TRUE(tiles.downloadArea(south, west, north, east, 2, 4, error)) << error;
  EXPECT_EQ(tiles.bulkTotal, 8);
  ASSERT_TRUE(waitReal([&] { return tiles.bulkDone + tiles.bulkFailed == 8; }, 30));
  EXPECT_EQ(tiles.bulkDone, 8);
  EXPECT_EQ(tiles.bulkFailed, 0);
  EXPECT_TRUE(tiles.results.empty());  // area tiles make no textures
  EXPECT_TRUE(tiles.cache.empty());
  for (auto [z, x, y] : std::initializer_list<std::tuple<int, int, int>>{
           {2, 2, 1}, {2, 2, 2}, {3, 4, 3}, {3, 4, 4}, {4, 8, 7}, {4, 9, 8}})
    EXPECT_TRUE(fs::exists(cacheFile(z, x, y))) << z << "/" << x << "/" << y;

  // Again: every tile is already there and counted without a request.
  size_t requests = server.requests().size();
  ASSERT_TRUE(tiles.downloadArea(south, west, north, east, 2, 4, error)) << error;
  ASSERT_TRUE(waitReal([&] { return tiles.bulkDone == 8; }, 30));
  EXPECT_EQ(server.requests().size(), requests);

  // With the network gone, offline mode shows the area from the cache.
  tiles.stop();
  server.process.stop();
  Tiles offline;
  offline.setSource(kCustomSource, server.tileTemplate(), true);
  offline.start(cache.path);
  ImTextureID texture = nullptr;
  waitReal([&] {
    offline.update();
    return (texture = offline.get(4, 9, 7)) != nullptr;
  });
  ASSERT_NE(texture, nullptr);
  EXPECT_TRUE(sameColour(texturePixel(texture), TileServer::tileColour(4, 9, 7)));
  offline.stop();
}

TEST_F(TileService, OfflineModeStopsARunningAreaDownloadAtOnce) {
  startCustom(server.url("/slow/tiles/{z}/{x}/{y}.png"));  // about a second per tile
  // Zoom 6, a block of 4 x 5 tiles.
  std::string error;
  ASSERT_TRUE(tiles.downloadArea(rowMiddleLatitude(24, 6), columnMiddleLongitude(10, 6),
                                 rowMiddleLatitude(20, 6), columnMiddleLongitude(13, 6), 6, 6, error))
      << error;
  ASSERT_EQ(tiles.bulkTotal, 20);
  ASSERT_TRUE(waitReal([&] { return !server.requests().empty(); }));
  tiles.setSource(kCustomSource, server.url("/slow/tiles/{z}/{x}/{y}.png"), true);
  size_t asked = server.requests().size();
  // The rest fail at once, the two fetches under way included.
  ASSERT_TRUE(waitReal([&] { return tiles.bulkDone + tiles.bulkFailed == 20; }, 10));
  EXPECT_GE(tiles.bulkFailed, 18);
  EXPECT_LE(server.requests().size(), asked + 2);  // fetches just starting may still reach the server
}

TEST_F(TileService, AreaDownloadRefusals) {
  struct Case {
    int source;
    bool allowed;
  };
  const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {5, true}, {6, false}};
  for (const auto& c : cases) {
    Tiles service;
    service.setSource(c.source, server.tileTemplate(), false);
    std::string error;
    EXPECT_EQ(service.downloadArea(-1, -1, 1, 1, 3, 3, error), c.allowed) << c.source;
    if (!c.allowed) {
      EXPECT_EQ(error, "This source does not allow bulk downloads");
      EXPECT_TRUE(service.bulkQueue.empty());
    }
  }

  tiles.setSource(kCustomSource, server.tileTemplate(), true);
  std::string error;
  EXPECT_FALSE(tiles.downloadArea(-1, -1, 1, 1, 3, 3, error));
  EXPECT_EQ(error, "Turn off offline mode first");

  tiles.setSource(kCustomSource, server.tileTemplate(), false);
  EXPECT_EQ(Tiles::countTiles(-1, -1, 1, 1, 5, 4), 0u);
  EXPECT_FALSE(tiles.downloadArea(-1, -1, 1, 1, 5, 4, error));
  EXPECT_EQ(error, "0 tiles, limit 5000. Make the area or zoom smaller.");

  // Column 0 of zoom 13, rows 1000 to 5999 and to 6000.
  const double lon = columnMiddleLongitude(0, 13);
  EXPECT_EQ(Tiles::countTiles(rowMiddleLatitude(5999, 13), lon, rowMiddleLatitude(1000, 13), lon, 13, 13),
            5000u);
  EXPECT_TRUE(
      tiles.downloadArea(rowMiddleLatitude(5999, 13), lon, rowMiddleLatitude(1000, 13), lon, 13, 13, error));
  EXPECT_EQ(tiles.bulkTotal, 5000);
  EXPECT_FALSE(
      tiles.downloadArea(rowMiddleLatitude(6000, 13), lon, rowMiddleLatitude(1000, 13), lon, 13, 13, error));
  EXPECT_EQ(error, "5001 tiles, limit 5000. Make the area or zoom smaller.");
  EXPECT_EQ(tiles.bulkTotal, 5000);  // a refusal leaves the running download alone

  // Cancelling sets every counter to 0 at once.
  tiles.bulkDone = 3;
  tiles.bulkFailed = 2;
  tiles.cancelDownload();
  EXPECT_TRUE(tiles.bulkQueue.empty());
  EXPECT_EQ(tiles.bulkTotal + tiles.bulkDone + tiles.bulkFailed, 0);

  // A zoom range beyond the source's deepest is cut there (custom: 20).
  EXPECT_TRUE(tiles.downloadArea(10, 10, 10, 10, 20, 25, error));
  EXPECT_EQ(tiles.bulkTotal, 1);
  // The world to its edges: every index clamped, each edge tile once.
  EXPECT_EQ(Tiles::countTiles(-90, -180, 90, 180, 0, 2), 1u + 4u + 16u);
}

TEST_F(TileService, StopAbandonsAStalledFetch) {
  startCustom(server.url("/stall?{z}{x}{y}"));
  tiles.get(1, 0, 0);
  tiles.get(1, 1, 0);
  ASSERT_TRUE(waitReal([&] { return server.requests().size() == 2; }));
  auto start = std::chrono::steady_clock::now();
  tiles.stop();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 3);
  EXPECT_TRUE(tiles.threads.empty());
  EXPECT_TRUE(tiles.cache.empty());
}

TEST_F(TileService, DestroyedWithoutStopJoinsItsThreads) {
  {
    Tiles forgotten;
    forgotten.setSource(kCustomSource, server.url("/stall?{z}{x}{y}"), false);
    forgotten.start(cache.path);
    forgotten.get(1, 0, 0);
    ASSERT_TRUE(waitReal([&] { return server.requests().size() == 1; }));
  }  // would end the process with joinable threads
  SUCCEED();
}
