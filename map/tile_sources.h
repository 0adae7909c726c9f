// The fixed table of base-map tile sources, the expansion of a source's URL
// template for one tile, and the name of a source's folder in the tile
// cache. Safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One row of the table; Config::mapSource is an index into it.
struct TileSource {
  std::string name;          // display name, shown through tr()
  std::string key;           // short identifier and cache folder name
  std::string urlTemplate;   // "{z}", "{x}", "{y}", "{s}", "{r}"; empty for "custom" and "none"
  int maxZoom = 0;           // the deepest zoom the source serves
  bool bulkAllowed = false;  // the offline area download may use it
  std::string attribution;   // credit line, empty for none
};

// Indexes of the rows that the code names.
inline constexpr int kCustomSource = 5;
inline constexpr int kNoTilesSource = 6;

// The seven rows, built once on first use.
const std::vector<TileSource>& tileSources();

// The template with {z}, {x} and {y} in decimal, {s} the letter
// "abc"[(x + y) mod 3] and {r} removed; other braces stay.
std::string expandTileUrl(const std::string& urlTemplate, uint32_t z, uint32_t x, uint32_t y);

// MurmurHash64A (the 64-bit MurmurHash2), bytes read little-endian.
uint64_t murmurHash64A(const void* data, size_t length, uint64_t seed);

// The cache folder of a source: its key, or for "custom" the key, "_" and
// the decimal MurmurHash64A of the template with seed 0xc70f6907, so that
// every custom template has a folder of its own, the same on every run.
std::string tileCacheFolder(const std::string& key, const std::string& urlTemplate);
