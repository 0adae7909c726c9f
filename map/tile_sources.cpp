/*
 * Supplies what the tile service needs to name a tile: the source table, the URL to fetch it from
 * and the cache folder to keep it in. A row's template, or the user's own for the custom row, goes
 * through expandTileUrl once per tile and through tileCacheFolder once per source change. Apart
 * from the table, which is constant once built, nothing is shared between calls.
 */
#include "map/tile_sources.h"

namespace {

// Replaces every occurrence of placeholder, scanning on after the text put
// in its place.
void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
  // An empty value resumes at the same position, and the loop still ends because each pass
  // shortens the text.
  for (size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

const std::vector<TileSource>& tileSources() {
  // Row order is part of the interface: kCustomSource (5) and kNoTilesSource (6) are positions
  // here, so a row inserted before them shifts both.
  static const std::vector<TileSource> sources = {
      {"OpenStreetMap", "osm", "https://tile.openstreetmap.org/{z}/{x}/{y}.png", 19, false,
       "(c) OpenStreetMap contributors"},
      {"Esri World Street", "esri_street",
       "https://server.arcgisonline.com/ArcGIS/rest/services/World_Street_Map/MapServer/tile/{z}/{y}/{x}", 19,
       true, "Tiles (c) Esri"},
      {"Esri World Imagery", "esri_imagery",
       "https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}", 19,
       true, "Tiles (c) Esri, Maxar, Earthstar Geographics"},
      {"Esri World Topo", "esri_topo",
       "https://server.arcgisonline.com/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/{z}/{y}/{x}", 19,
       true, "Tiles (c) Esri"},
      {"OpenTopoMap", "opentopo", "https://{s}.tile.opentopomap.org/{z}/{x}/{y}.png", 17, false,
       "(c) OpenStreetMap contributors, SRTM, OpenTopoMap (CC-BY-SA)"},
      {"Custom (URL Leaflet)", "custom", "", 20, true, ""},
      {"Tanpa tile (GeoJSON/SHP)", "none", "", 20, false, ""},
  };
  return sources;
}

std::string expandTileUrl(const std::string& urlTemplate, uint32_t z, uint32_t x, uint32_t y) {
  std::string url = urlTemplate;
  replaceAll(url, "{z}", std::to_string(z));
  replaceAll(url, "{x}", std::to_string(x));
  replaceAll(url, "{y}", std::to_string(y));
  // Summed in 64 bits because a 32-bit wrap would change the remainder. x = 5, y = 3 gives 8 % 3 =
  // 2, so "c".
  replaceAll(url, "{s}", std::string(1, "abc"[(static_cast<uint64_t>(x) + y) % 3]));
  replaceAll(url, "{r}", "");
  return url;
}

uint64_t murmurHash64A(const void* data, size_t length, uint64_t seed) {
  const uint64_t m = 0xc6a4a7935bd1e995ULL;
  const int r = 47;
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint64_t h = seed ^ (length * m);
  size_t blocks = length / 8;
  for (size_t i = 0; i < blocks; ++i) {
    uint64_t k = 0;
    // Built from the highest byte down, so the hash, and the folder named after it, does not
    // depend on the machine's byte order or on alignment.
    for (int b = 7; b >= 0; --b) k = (k << 8) | bytes[8 * i + b];
    k *= m;
    k ^= k >> r;
    k *= m;
    h ^= k;
    h *= m;
  }
  const unsigned char* tail = bytes + 8 * blocks;
  size_t rest = length & 7;
  if (rest) {
    // For length 11, one block is done and rest is 3: tail bytes 2, 1 and 0 are shifted by 16, 8
    // and 0 bits.
    for (size_t b = rest; b-- > 0;) h ^= static_cast<uint64_t>(tail[b]) << (8 * b);
    h *= m;
  }
  h ^= h >> r;
  h *= m;
  h ^= h >> r;
  return h;
}

std::string tileCacheFolder(const std::string& key, const std::string& urlTemplate) {
  // Changing the hash or seed below would leave tiles already cached for custom templates in
  // folders no longer looked up.
  if (key != "custom") return key;
  return key + "_" + std::to_string(murmurHash64A(urlTemplate.data(), urlTemplate.size(), 0xc70f6907ULL));
}
