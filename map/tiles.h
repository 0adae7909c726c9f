// The base-map tile service. The map asks it every frame for the textures of
// the tiles it draws (get); what it lacks is read from the disk cache or
// downloaded by two background threads, decoded there, and turned into
// textures on the interface thread, at most 8 per frame (update). It keeps
// the textures of recently used tiles, retries failed tiles after 30 s,
// works from the cache alone in offline mode, and runs the offline area
// download.
//
// Cache on disk: cacheDir/<folder>/<z>/<x>/<y>.tile holds the image bytes as
// the server sent them; <folder> is tileCacheFolder of the source. Files are
// written under a temporary name and renamed into place, so a crash or two
// writers never leave a torn tile.
//
// Threads: the interface thread calls every member function; the download
// threads touch only the members under `mutex` and the atomics.
#pragma once

#include <imgui.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One tile the map has asked for (value of Tiles::cache).
struct TileEntry {
  ImTextureID texture = nullptr;  // null until the tile arrived
  uint64_t lastUsed = 0;          // Tiles::frame of the last frame that asked for it or received it
  double retryAt = 0;             // nowSeconds() before which a failed tile is not asked for again
  bool pending = true;            // a download is queued or running
};

// What a download thread is given.
struct TileJob {
  uint32_t z = 0, x = 0, y = 0;
  std::string url;        // expandTileUrl of the template
  std::string cachePath;  // the tile's file in the disk cache
  bool bulk = false;      // belongs to the area download
  bool offline = false;   // Tiles::offline when queued
  int generation = 0;     // Tiles::generation when queued
};

// What a download thread hands back.
struct TileResult {
  std::string key;  // "z/x/y", as in Tiles::cache
  int generation = 0;
  std::vector<uint8_t> rgba;  // width x height RGBA pixels; empty when the tile failed
  int width = 0, height = 0;
};

struct Tiles {
  // Bounds.
  static constexpr size_t maxVisibleJobs = 200;  // on-screen queue; the oldest job goes
  static constexpr int texturesPerFrame = 8;
  static constexpr size_t evictAbove = 400;  // cache entries before eviction starts
  static constexpr size_t evictTo = 300;
  static constexpr uint64_t keepFrames = 120;  // an entry used this recently stays
  static constexpr double retrySeconds = 30;
  static constexpr int bulkPauseMs = 150;  // after each tile the area download really fetched
  static constexpr uint64_t maxAreaTiles = 5000;
  static constexpr int maxImageSide = 1024;  // a larger tile image is a failed tile
  static constexpr int downloadThreads = 2;

  Tiles() = default;
  ~Tiles();  // stop() should have run; joins the threads if it did not
  Tiles(const Tiles&) = delete;
  Tiles& operator=(const Tiles&) = delete;

  // Starts the two download threads with the cache's root folder.
  void start(const std::string& cacheFolder);
  // Ends the downloads (a running fetch is abandoned), joins the threads and
  // releases every texture. Called at shutdown while GL still exists.
  void stop();
  // Every frame, with Config mapSource (clamped into 0..6), customUrl and
  // offlineOnly. A change drops every texture and on-screen job; a change of
  // source or template also cancels the area download, while turning
  // offline mode on makes its remaining tiles fail from then on without
  // touching the network.
  void setSource(int index, const std::string& customTemplate, bool offlineOnly);
  // Every frame after setSource, before the map is drawn: turns finished
  // tiles into textures and evicts entries not used for a while.
  void update();
  // The texture of a tile, or null while it is missing (it is then queued,
  // unless it failed less than 30 s ago or there is no tile source).
  ImTextureID get(int z, int x, int y);

  // Area download: the tiles of a box over a zoom range.
  // Tiles of the box summed over zmin..zmax (0 when zmax < zmin); zooms
  // outside 0..30 are left out.
  static uint64_t countTiles(double minLat, double minLon, double maxLat, double maxLon, int zmin, int zmax);
  // Queues the download behind the on-screen tiles, replacing a running
  // one; false with a translated reason when the source forbids it, offline
  // mode is on, or the box holds no tile or more than 5000.
  bool downloadArea(double minLat, double minLon, double maxLat, double maxLon, int zmin, int zmax,
                    std::string& error);
  // Empties the area queue and sets the three counters to 0.
  void cancelDownload();

  // Interface thread only.
  std::string cacheDir;     // root of the disk cache
  int source = 0;           // index into tileSources()
  int generation = 0;       // incremented at every source change; older results are dropped
  std::string urlTemplate;  // empty: no tiles at all
  std::string cacheFolder;  // tileCacheFolder of the source
  bool offline = false;     // cache only
  std::map<std::string, TileEntry, std::less<>> cache;  // by "z/x/y", byte-wise order
  uint64_t frame = 0;                                   // incremented by each update

  // Shared with the download threads, under mutex.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<TileJob> visibleQueue;  // newest at the front
  std::deque<TileJob> bulkQueue;     // area download, in order
  std::vector<TileResult> results;   // oldest first
  std::vector<std::thread> threads;
  bool stopping = false;

  // Read by the download threads without the lock.
  std::atomic<bool> networkOff{false};  // offline or stopping: no fetch starts, a running one ends
  std::atomic<int32_t> bulkTotal{0};    // tiles queued by the last area download
  std::atomic<int32_t> bulkDone{0};     // already cached, or downloaded and cached
  std::atomic<int32_t> bulkFailed{0};

 private:
  void work();
  void fetchVisible(const TileJob& job);
  void fetchBulk(const TileJob& job);
  TileJob makeJob(uint32_t z, uint32_t x, uint32_t y, bool bulk) const;
  void queueVisible(uint32_t z, uint32_t x, uint32_t y);
  void releaseAll();
};
