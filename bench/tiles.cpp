// Tile benchmark.
//
// 1. Tiles per second from request to decoded, texture-ready pixels through
//    the tile service's two download threads, over the test tile server on
//    127.0.0.1 (tests/support/tile_server.py, one Python thread per
//    connection), then again from the disk cache; beside it the bare fetch
//    rate of 2 and 8 threads without decoding or caching, which tells how
//    much the server itself can give.
// 2. CPU time of one frame's tile drawing (MapView::drawTiles) at 1280 x 800
//    and 3840 x 2160 with every tile at hand, and with every other tile
//    missing so that parents stand in.
#include "map/tiles.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/headless_imgui.h"
#include "common/util.h"
#include "map/http.h"
#include "map/map_view.h"
#include "map/tile_sources.h"

extern char** environ;

namespace {

// The test tile server in a folder of its own; port 0 when it did not start.
struct Server {
  Server() {
    char pattern[] = "/tmp/skelvo-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir = pattern;
    makeDirs(dir + "/control");
    std::string script = std::string(SKELVO_SOURCE_DIR) + "/tests/support/tile_server.py";
    std::vector<std::string> args = {"python3", script, dir + "/port", dir + "/requests.log",
                                     dir + "/control"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return;
    std::string text;
    for (int i = 0; i < 3000 && !readFile(dir + "/port", text); ++i) sleepMs(10);
    port = std::atoi(text.c_str());
  }
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  pid_t pid = -1;
  int port = 0;
  std::string dir;
};

// Tiles per second through the service: batches of 200 distinct tiles (the
// on-screen queue's bound), each waited for until decoded.
double serviceRate(const Server& server, const std::string& cacheDir, bool offline, int total) {
  Tiles tiles;
  tiles.setSource(kCustomSource, server.url("/tiles/{z}/{x}/{y}.png"), offline);
  tiles.start(cacheDir);
  double start = seconds();
  int done = 0, failed = 0;
  for (int batch = 0; batch * 200 < total; ++batch) {
    for (int i = 0; i < 200; ++i) tiles.get(12, 3000 + batch, 1000 + i);
    for (bool batchDone = false; !batchDone; sleepMs(1)) {
      std::lock_guard<std::mutex> lock(tiles.mutex);
      batchDone = tiles.results.size() == 200;
      if (!batchDone) continue;
      for (const auto& r : tiles.results) (r.rgba.empty() ? failed : done)++;
      tiles.results.clear();
    }
  }
  double elapsed = seconds() - start;
  tiles.stop();
  if (failed) std::printf("  (%d tiles failed)\n", failed);
  return done / elapsed;
}

// Bare fetches per second with the given number of threads.
double fetchRate(const Server& server, int threads, int total) {
  std::atomic<int> next{0}, ok{0};
  double start = seconds();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      std::string body;
      for (int i; (i = next++) < total;)
        ok += httpGet(server.url(format("/tiles/12/%d/%d.png", 3000 + i / 200, 1000 + i % 200)), body);
    });
  }
  for (auto& w : workers) w.join();
  return ok / (seconds() - start);
}

// Microseconds of thread CPU time per drawTiles call.
double drawMicroseconds(float width, float height, double zoom, bool halfMissing) {
  Config config;
  config.mapLat = -6.2;
  config.mapLon = 106.8;
  config.mapZoom = zoom;
  MapView map;
  map.beginFrame(config, ImVec2(0, 0), ImVec2(width, height), 1 / 60.0f, 13);
  Tiles tiles;
  tiles.setSource(kCustomSource, "http://127.0.0.1:1/{z}/{x}/{y}.png", false);
  // Every tile of the view and its parents, with made-up handles.
  int tz = static_cast<int>(zoom + 0.5);
  for (int z : {tz - 1, tz}) {
    int n = 1 << z;
    int cx = static_cast<int>(geo::mercX(config.mapLon) * n),
        cy = static_cast<int>(geo::mercY(config.mapLat) * n);
    int reach = static_cast<int>(width / 150) + 2;
    for (int x = cx - reach; x <= cx + reach; ++x) {
      for (int y = cy - reach; y <= cy + reach; ++y) {
        if (halfMissing && z == tz && (x + y) % 2) continue;
        TileEntry entry;
        entry.texture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1 + tiles.cache.size()));
        entry.pending = false;
        tiles.cache[format("%d/%d/%d", z, x, y)] = entry;
      }
    }
  }
  const int frames = 2000;
  double cpu = 0;
  for (int frame = 0; frame < frames; ++frame) {
    ImGui::NewFrame();
    double start = threadCpuSeconds();
    map.drawTiles(ImGui::GetBackgroundDrawList(), config, tiles);
    cpu += threadCpuSeconds() - start;
    ImGui::EndFrame();
    tiles.visibleQueue.clear();  // no download threads here
  }
  return cpu / frames * 1e6;
}

}  // namespace

int main() {
  for (const char* name :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    unsetenv(name);
  Server server;
  if (server.port == 0) {
    std::fprintf(stderr, "the tile server did not start (python3 is in scripts/setup)\n");
    return 1;
  }
  const int total = 1000;
  // The server draws each tile once and then keeps it: it has drawn them all
  // before the service asks.
  fetchRate(server, 8, total);
  std::string cacheDir = server.dir + "/cache";
  std::printf("tile service, 2 threads, %d tiles of 256 x 256 PNG:\n", total);
  std::printf("  downloaded, cached and decoded: %8.0f tiles/s\n",
              serviceRate(server, cacheDir, false, total));
  std::printf("  from the disk cache, decoded:   %8.0f tiles/s\n",
              serviceRate(server, cacheDir, true, total));
  std::printf("bare fetches of the same server, no decoding:\n");
  std::printf("  2 threads:                      %8.0f tiles/s\n", fetchRate(server, 2, total));
  std::printf("  8 threads:                      %8.0f tiles/s\n", fetchRate(server, 8, total));

  createHeadlessImGui(ImVec2(3840, 2160));
  std::printf("tile drawing, CPU time of one frame:\n");
  const ImVec2 canvases[] = {{1280, 800}, {1920, 1080}, {3840, 2160}};
  for (ImVec2 canvas : canvases) {
    for (double zoom : {11.6, 12.4}) {
      std::printf("  %4.0f x %4.0f, zoom %.1f: all tiles %6.1f us, half missing %6.1f us\n", canvas.x,
                  canvas.y, zoom, drawMicroseconds(canvas.x, canvas.y, zoom, false),
                  drawMicroseconds(canvas.x, canvas.y, zoom, true));
    }
  }
  ImGui::DestroyContext();
  return 0;
}
