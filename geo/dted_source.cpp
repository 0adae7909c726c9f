// The DTED source: cell names, folder listings, opening a folder tree or a
// ZIP archive, and the least-recently-used cell cache.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "common/util.h"
#include "geo/dted.h"
#include "geo/dted_archive.h"

namespace dted {

namespace {

bool digits(const char* text, int count, int& value) {
  value = 0;
  for (int i = 0; i < count; i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder's own 4-byte subfolders (E106, W007) and the cell files in them.
constexpr size_t longitudeFolderBytes = 4;

}  // namespace

int cellKey(int lat, int lon) { return (lat + 90) * 361 + (lon + 180); }

bool parseTileName(const std::string& path, int32_t& lat, int32_t& lon) {
  std::string name = toUpper(path);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.size() < 12) return false;
  // E106/S07.DT1: hemisphere, longitude, slash, hemisphere, latitude, ".DT", level.
  const char* s = name.data() + name.size() - 12;
  int longitude = 0, latitude = 0;
  if ((s[0] != 'E' && s[0] != 'W') || !digits(s + 1, 3, longitude) || s[4] != '/') return false;
  if ((s[5] != 'N' && s[5] != 'S') || !digits(s + 6, 2, latitude)) return false;
  if (s[8] != '.' || s[9] != 'D' || s[10] != 'T') return false;
  if (latitude > 90 || longitude > 180) return false;
  lat = s[5] == 'S' ? -latitude : latitude;
  lon = s[0] == 'W' ? -longitude : longitude;
  return true;
}

std::vector<DirEntry> listDir(const std::string& folder) {
  std::vector<DirEntry> entries;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return entries;
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool isDir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) isDir = isDirectory(folder + "/" + name);
    entries.push_back({std::move(name), isDir});
  }
  closedir(dir);
  return entries;
}

void Source::indexFolder(const std::string& folder) {
  for (const DirEntry& sub : listDir(folder)) {
    if (!sub.isDir || sub.name.size() != longitudeFolderBytes) continue;
    std::string subFolder = folder + "/" + sub.name;
    for (const DirEntry& file : listDir(subFolder)) {
      if (file.isDir) continue;
      std::string path = subFolder + "/" + file.name;
      int32_t lat = 0, lon = 0;
      if (parseTileName(path, lat, lon)) index[cellKey(lat, lon)] = IndexEntry{path};
    }
  }
}

bool Source::open(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex);
  openCount++;
  root = path;
  index.clear();
  cache.clear();
  cacheBytes = 0;

  struct stat info {};
  if (stat(root.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    if (FILE* file = openFile(root, "rb")) {
      char magic[2] = {};
      bool zip = fread(magic, 1, 2, file) == 2 && magic[0] == 'P' && magic[1] == 'K';
      bool indexed = zip && indexZipArchive(file, index);
      fclose(file);
      // An archive is never read as a folder, even when it indexes nothing.
      if (zip) return indexed;
    }
  }

  // root/E106/S07.DT1, or one level deeper: root/data/E106/S07.DT1.
  indexFolder(root);
  if (index.empty()) {
    for (const DirEntry& entry : listDir(root)) {
      if (!entry.isDir) continue;
      indexFolder(root + "/" + entry.name);
      if (!index.empty()) break;
    }
  }
  return !index.empty();
}

std::shared_ptr<const Tile> Source::tile(int lat, int lon) {
  if (lat < -90 || lat > 90 || lon < -180 || lon > 180) return nullptr;
  const int key = cellKey(lat, lon);
  bool indexed = false;
  IndexEntry entry;
  std::string from;  // root, as it was
  uint64_t opened = 0;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto hit = cache.find(key);
    if (hit != cache.end()) {
      hit->second.lastUse = ++useCount;
      return hit->second.tile;
    }
    auto found = index.find(key);
    indexed = found != index.end();
    if (indexed) entry = found->second;
    from = root;
    opened = openCount;
  }

  // Read and decoded without the lock, so that other threads' look-ups of
  // cached cells never wait for it.
  std::shared_ptr<Tile> loaded;
  std::string bytes;
  if (indexed && readTileBytes(from, entry, bytes)) {
    loaded = std::make_shared<Tile>();
    if (!parseTile(bytes, *loaded)) loaded.reset();
  }

  std::lock_guard<std::mutex> lock(mutex);
  // Opened again meanwhile: the cell belongs to the old index.
  if (opened != openCount) return loaded;
  // Another thread read the same cell meanwhile: its result stays.
  auto raced = cache.find(key);
  if (raced != cache.end()) {
    raced->second.lastUse = ++useCount;
    return raced->second.tile;
  }
  size_t bytesNeeded = loaded ? loaded->heights.size() * sizeof(int16_t) : 0;
  // Drop the least recently used cells until the new one fits both bounds.
  while (!cache.empty() &&
         (cache.size() >= cacheLimitEntries || cacheBytes + bytesNeeded > cacheLimitBytes)) {
    auto oldest = std::min_element(cache.begin(), cache.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    });
    if (oldest->second.tile) cacheBytes -= oldest->second.tile->heights.size() * sizeof(int16_t);
    cache.erase(oldest);
  }
  cache[key] = Cached{loaded, ++useCount};
  cacheBytes += bytesNeeded;
  return loaded;
}

}  // namespace dted
