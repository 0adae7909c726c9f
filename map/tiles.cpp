// The tile service: source changes, the per-frame requests and texture
// hand-over on the interface thread, and the download threads.
//
// [SECTION] Start and stop
// [SECTION] Interface thread
// [SECTION] Download threads
#include "map/tiles.h"

#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "common/util.h"
#include "map/http.h"
#include "map/texture.h"
#include "map/tile_sources.h"

namespace {

// "z/x/y" into a buffer of the caller, the key of Tiles::cache.
struct TileKey {
  TileKey(uint32_t z, uint32_t x, uint32_t y) {
    length = std::snprintf(text, sizeof text, "%u/%u/%u", z, x, y);
  }
  std::string_view view() const { return {text, static_cast<size_t>(length)}; }
  char text[40];
  int length;
};

// Decodes a tile image to RGBA after checking its size from the header, so
// that a huge or broken image never costs a large allocation.
bool decodeTile(const std::string& bytes, TileResult& result) {
  result.rgba.clear();
  if (bytes.empty() || bytes.size() > kHttpBodyLimit) return false;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  int size = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, size, &width, &height, &channels)) return false;
  if (width <= 0 || height <= 0 || width > Tiles::maxImageSide || height > Tiles::maxImageSide) return false;
  stbi_uc* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
  if (!pixels) return false;
  result.rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
  result.width = width;
  result.height = height;
  stbi_image_free(pixels);
  return true;
}

// Writes a cache file under a name of this process and thread, then renames
// it into place. Not synced: a tile lost to a power cut is fetched again,
// and a damaged one fails to decode and is fetched again too.
void storeTile(const std::string& path, const std::string& bytes) {
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) makeDirs(path.substr(0, slash));
  static std::atomic<unsigned> counter{0};
  std::string temporary = path + format(".%d.%u.part", static_cast<int>(getpid()), counter++);
  FILE* file = openFile(temporary, "wb");
  if (!file) return;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = std::fclose(file) == 0 && written;
  if (!written || !replaceFile(temporary, path)) unlink(temporary.c_str());
}

}  // namespace

// [SECTION] Start and stop

Tiles::~Tiles() {
  // stop() belongs before the GL context goes; this only keeps a forgotten
  // stop from ending the process with joinable threads.
  if (!threads.empty()) stop();
}

void Tiles::start(const std::string& cacheFolder) {
  cacheDir = cacheFolder;
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = false;
  }
  networkOff = offline;
  for (int i = 0; i < downloadThreads; ++i) threads.emplace_back([this] { work(); });
}

void Tiles::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
    visibleQueue.clear();
    bulkQueue.clear();
    results.clear();
  }
  networkOff = true;
  wake.notify_all();
  for (auto& thread : threads) thread.join();
  threads.clear();
  releaseAll();
}

void Tiles::releaseAll() {
  for (auto& [key, entry] : cache) releaseTexture(entry.texture);
  cache.clear();
}

// [SECTION] Interface thread

void Tiles::setSource(int index, const std::string& customTemplate, bool offlineOnly) {
  const auto& sources = tileSources();
  index = std::clamp(index, 0, static_cast<int>(sources.size()) - 1);
  const TileSource& row = sources[index];
  const std::string& wanted = row.key == "custom" ? customTemplate : row.urlTemplate;
  if (index == source && wanted == urlTemplate && offlineOnly == offline) return;
  if (index != source || wanted != urlTemplate) cancelDownload();
  source = index;
  urlTemplate = wanted;
  cacheFolder = tileCacheFolder(row.key, urlTemplate);
  offline = offlineOnly;
  networkOff = offline;
  ++generation;
  {
    std::lock_guard<std::mutex> lock(mutex);
    visibleQueue.clear();
    results.clear();
    if (stopping) networkOff = true;
  }
  releaseAll();
}

void Tiles::update() {
  ++frame;
  std::vector<TileResult> taken;
  {
    std::lock_guard<std::mutex> lock(mutex);
    size_t count = std::min(results.size(), static_cast<size_t>(texturesPerFrame));
    taken.assign(std::make_move_iterator(results.begin()), std::make_move_iterator(results.begin() + count));
    results.erase(results.begin(), results.begin() + count);
  }
  for (TileResult& result : taken) {
    if (result.generation != generation) continue;
    TileEntry& entry = cache[result.key];
    entry.pending = false;
    entry.lastUsed = frame;
    if (result.rgba.empty()) {
      entry.retryAt = nowSeconds() + retrySeconds;
      continue;
    }
    releaseTexture(entry.texture);  // a tile fetched twice keeps one texture
    // A texture GL refused leaves the entry without one and not pending:
    // the next get asks for it again.
    entry.texture = createTexture(result.rgba.data(), result.width, result.height);
  }
  // Eviction walks the byte-wise key order; age only decides which may go.
  if (cache.size() <= evictAbove) return;
  for (auto it = cache.begin(); cache.size() > evictTo && it != cache.end();) {
    if (it->second.pending || frame - it->second.lastUsed <= keepFrames) {
      ++it;
      continue;
    }
    releaseTexture(it->second.texture);
    it = cache.erase(it);
  }
}

ImTextureID Tiles::get(int z, int x, int y) {
  if (urlTemplate.empty()) return nullptr;
  if (z < 0 || z > 30 || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z)) return nullptr;
  TileKey key(z, x, y);
  auto it = cache.find(key.view());
  if (it != cache.end()) {
    TileEntry& entry = it->second;
    entry.lastUsed = frame;
    if (entry.texture) return entry.texture;
    if (entry.pending || entry.retryAt > nowSeconds()) return nullptr;
    entry.pending = true;
  } else {
    TileEntry entry;
    entry.lastUsed = frame;
    cache.emplace(std::string(key.view()), entry);
  }
  queueVisible(z, x, y);
  return nullptr;
}

TileJob Tiles::makeJob(uint32_t z, uint32_t x, uint32_t y, bool bulk) const {
  TileJob job;
  job.z = z;
  job.x = x;
  job.y = y;
  job.url = expandTileUrl(urlTemplate, z, x, y);
  job.cachePath = format("%s/%s/%u/%u/%u.tile", cacheDir.c_str(), cacheFolder.c_str(), z, x, y);
  job.bulk = bulk;
  job.offline = offline;
  job.generation = generation;
  return job;
}

void Tiles::queueVisible(uint32_t z, uint32_t x, uint32_t y) {
  TileJob job = makeJob(z, x, y, false);
  {
    std::lock_guard<std::mutex> lock(mutex);
    visibleQueue.push_front(std::move(job));
    while (visibleQueue.size() > maxVisibleJobs) {
      const TileJob& oldest = visibleQueue.back();
      // Forgotten, so that it is queued afresh when it is wanted again.
      auto it = cache.find(TileKey(oldest.z, oldest.x, oldest.y).view());
      if (it != cache.end()) {
        releaseTexture(it->second.texture);
        cache.erase(it);
      }
      visibleQueue.pop_back();
    }
  }
  wake.notify_one();
}

// [SECTION] Download threads

void Tiles::work() {
  while (true) {
    TileJob job;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [this] { return stopping || !visibleQueue.empty() || !bulkQueue.empty(); });
      if (stopping) return;
      std::deque<TileJob>& queue = visibleQueue.empty() ? bulkQueue : visibleQueue;
      job = std::move(queue.front());
      queue.pop_front();
    }
    if (job.bulk)
      fetchBulk(job);
    else
      fetchVisible(job);
  }
}

void Tiles::fetchVisible(const TileJob& job) {
  TileResult result;
  result.key = TileKey(job.z, job.x, job.y).view();
  result.generation = job.generation;
  std::string bytes;
  // A cached file that does not decode is fetched again and replaced.
  if (!(readFile(job.cachePath, bytes) && decodeTile(bytes, result))) {
    bool online = !job.offline && !networkOff;
    if (online && httpGet(job.url, bytes, &networkOff) && decodeTile(bytes, result))
      storeTile(job.cachePath, bytes);
    else
      result.rgba.clear();
  }
  std::lock_guard<std::mutex> lock(mutex);
  results.push_back(std::move(result));
}

void Tiles::fetchBulk(const TileJob& job) {
  std::string bytes;
  int width = 0, height = 0, channels = 0;
  if (readFile(job.cachePath, bytes) && !bytes.empty() && bytes.size() <= kHttpBodyLimit &&
      stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                            &width, &height, &channels)) {
    ++bulkDone;
    return;
  }
  TileResult check;
  bool online = !job.offline && !networkOff;
  if (online && httpGet(job.url, bytes, &networkOff) && decodeTile(bytes, check)) {
    storeTile(job.cachePath, bytes);
    ++bulkDone;
    sleepMs(bulkPauseMs);  // spares the public tile servers
  } else {
    ++bulkFailed;
  }
}
