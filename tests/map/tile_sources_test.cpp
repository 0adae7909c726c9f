// The tile source table, URL templates and the custom cache folder's hash.
#include "map/tile_sources.h"

#include <gtest/gtest.h>

#include <string>

TEST(TileSources, TableRows) {
  struct Row {
    const char* key;
    int maxZoom;
    bool bulk;
    bool hasTemplate;
  };
  const Row rows[] = {{"osm", 19, false, true},         {"esri_street", 19, true, true},
                      {"esri_imagery", 19, true, true}, {"esri_topo", 19, true, true},
                      {"opentopo", 17, false, true},    {"custom", 20, true, false},
                      {"none", 20, false, false}};
  const auto& sources = tileSources();
  ASSERT_EQ(sources.size(), std::size(rows));
  for (size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(rows[i].key);
    EXPECT_EQ(sources[i].key, rows[i].key);
    EXPECT_EQ(sources[i].maxZoom, rows[i].maxZoom);
    EXPECT_EQ(sources[i].bulkAllowed, rows[i].bulk);
    EXPECT_EQ(!sources[i].urlTemplate.empty(), rows[i].hasTemplate);
    if (rows[i].hasTemplate) {
      EXPECT_EQ(sources[i].urlTemplate.rfind("https://", 0), 0u);
    }
  }
  EXPECT_EQ(sources[kCustomSource].key, "custom");
  EXPECT_EQ(sources[kNoTilesSource].key, "none");
  // The Esri services put the row before the column.
  EXPECT_NE(sources[1].urlTemplate.find("/tile/{z}/{y}/{x}"), std::string::npos);
  EXPECT_NE(sources[0].urlTemplate.find("/{z}/{x}/{y}.png"), std::string::npos);
}

TEST(TileSources, ExpandTemplate) {
  struct Case {
    const char* urlTemplate;
    uint32_t z, x, y;
    const char* url;
  };
  const Case cases[] = {
      {"https://{s}.example/{z}/{x}/{y}.png", 3, 4, 2, "https://a.example/3/4/2.png"},  // (4 + 2) mod 3 = 0
      {"https://{s}.example/{z}/{x}/{y}.png", 3, 4, 3, "https://b.example/3/4/3.png"},
      {"https://{s}.example/{z}/{x}/{y}.png", 3, 4, 4, "https://c.example/3/4/4.png"},
      {"/{z}/{y}/{x}", 12, 3300, 2100, "/12/2100/3300"},
      {"/{z}/{z}/{x}", 5, 1, 2, "/5/5/1"},
      {"https://fixed.example/tile.png", 1, 1, 1, "https://fixed.example/tile.png"},
      {"/{z}/{x}/{y}{r}.png?{other}", 0, 0, 0, "/0/0/0.png?{other}"},
      // An inserted text is never scanned again, whatever it holds.
      {"{x}{y}", 7, 4294967295u, 10, "429496729510"},
      {"{", 1, 2, 3, "{"},
  };
  for (const auto& c : cases) EXPECT_EQ(expandTileUrl(c.urlTemplate, c.z, c.x, c.y), c.url) << c.urlTemplate;
  // The OpenTopoMap row shards by (x + y) mod 3.
  std::string topo = expandTileUrl(tileSources()[4].urlTemplate, 3, 4, 2);
  EXPECT_EQ(topo.rfind("https://a.", 0), 0u) << topo;
  EXPECT_EQ(topo.substr(topo.size() - 10), "/3/4/2.png");
}

// Expected values from a separate Python implementation of the published
// MurmurHash64A C code.
TEST(TileSources, MurmurHash64AVectors) {
  struct Case {
    const char* text;
    uint64_t hash;
  };
  const Case cases[] = {
      {"", 6142509188972423790ULL},
      {"a", 4993892634952068459ULL},
      {"abcdefgh", 8664279048047335611ULL},    // one whole block
      {"abcdefghi", 13036955925923793583ULL},  // a block and a tail byte
      {"http://127.0.0.1:8080/{z}/{x}/{y}.png", 9955781319205577833ULL},
  };
  for (const auto& c : cases)
    EXPECT_EQ(murmurHash64A(c.text, std::string(c.text).size(), 0xc70f6907ULL), c.hash)
        << '"' << c.text << '"';
}

TEST(TileSources, CacheFolders) {
  EXPECT_EQ(tileCacheFolder("osm", tileSources()[0].urlTemplate), "osm");
  EXPECT_EQ(tileCacheFolder("none", ""), "none");
  EXPECT_EQ(tileCacheFolder("custom", "https://tiles.example/{z}/{x}/{y}.png"),
            "custom_10325166673561458585");
  // One character apart: a folder of its own.
  EXPECT_EQ(tileCacheFolder("custom", "https://tiles.example/{z}/{x}/{y}.pnG"),
            "custom_10571728610551634279");
}
