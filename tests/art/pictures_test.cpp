// The committed pictures under resources/ against the generator, and what the
// map needs of the symbol sheets: every cell painted, inside its cell, with an
// outline for light tiles and bright colours for dark ones, and the fallback
// cell a red dot.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <string>

#include "art/symbol_art.h"
#include "map/symbol_lookup.h"

namespace {

struct Rgba {
  int r, g, b, a;
};

Rgba pixel(const art::Image& image, int x, int y) {
  const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

int luma(const Rgba& p) { return (p.r * 299 + p.g * 587 + p.b * 114) / 1000; }
// Stands out from a dark background: one channel well lit.
bool vivid(const Rgba& p) { return std::max({p.r, p.g, p.b}) >= 160; }

const art::Picture& picture(const std::vector<art::Picture>& pictures, const std::string& file) {
  for (const art::Picture& p : pictures)
    if (p.file == file) return p;
  throw std::runtime_error("no picture " + file);
}

TEST(Pictures, CommittedFilesAreTheGeneratorsOutput) {
  for (const art::Picture& p : art::projectPictures()) {
    std::string path = std::string(SKELVO_SOURCE_DIR) + "/resources/" + p.file;
    int w = 0, h = 0, channels = 0;
    stbi_uc* decoded = stbi_load(path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(decoded, nullptr) << path;
    std::vector<uint8_t> pixels(decoded, decoded + static_cast<size_t>(w) * h * 4);
    stbi_image_free(decoded);
    EXPECT_EQ(w, p.image.width) << p.file;
    EXPECT_EQ(h, p.image.height) << p.file;
    EXPECT_TRUE(pixels == p.image.pixels)
        << p.file << " differs from the generator: cmake --build build/test --target update_pictures";
  }
}

// Over each sheet, cell by cell: painted only inside the 60 x 60 middle (the
// margin keeps neighbouring cells out of a filtered lookup), dark outline
// pixels and bright ones in every cell.
TEST(Pictures, EveryCellIsPaintedInsideItsCell) {
  const auto pictures = art::projectPictures();
  for (const char* file : {"symbols_primary.png", "symbols_alternate.png", "symbols_overlay.png"}) {
    const art::Image& sheet = picture(pictures, file).image;
    ASSERT_EQ(sheet.width, 1024);
    ASSERT_EQ(sheet.height, 384);
    for (int c = firstSymbolChar; c <= lastSymbolChar; ++c) {
      SymbolGridCell cell = symbolGridCell(static_cast<char>(c));
      int dark = 0, bright = 0, outside = 0;
      for (int y = 0; y < symbolCellPixels; ++y) {
        for (int x = 0; x < symbolCellPixels; ++x) {
          Rgba p = pixel(sheet, cell.column * symbolCellPixels + x, cell.row * symbolCellPixels + y);
          if (p.a == 0) continue;
          if (x < 2 || y < 2 || x >= 62 || y >= 62) ++outside;
          if (luma(p) < 40) ++dark;
          if (vivid(p)) ++bright;
        }
      }
      EXPECT_EQ(outside, 0) << file << " '" << static_cast<char>(c) << "'";
      EXPECT_GT(dark, 0) << file << " '" << static_cast<char>(c) << "' has no outline";
      EXPECT_GT(bright, 0) << file << " '" << static_cast<char>(c) << "' has nothing bright";
    }
    // No cells after the last code.
    for (int y = 5 * symbolCellPixels; y < 384; ++y)
      for (int x = 14 * symbolCellPixels; x < 1024; ++x) ASSERT_EQ(pixel(sheet, x, y).a, 0) << file;
  }
}

TEST(Pictures, FallbackCellIsTheRedDot) {
  const auto pictures = art::projectPictures();
  const art::Image& primary = picture(pictures, "symbols_primary.png").image;
  const int left = 14 * 64, top = 0;  // column 14 of row 0, where the lookup sends codes out of range
  Rgba middle = pixel(primary, left + 32, top + 34);
  EXPECT_EQ(middle.a, 255);
  EXPECT_GT(middle.r, 200);
  EXPECT_LT(middle.g, 80);
  EXPECT_LT(middle.b, 80);
  EXPECT_EQ(pixel(primary, left + 6, top + 6).a, 0);  // a dot, not a box
}

TEST(Pictures, IconAtTwoSizes) {
  const auto pictures = art::projectPictures();
  const art::Image& large = picture(pictures, "icon_64.png").image;
  const art::Image& small = picture(pictures, "icon_32.png").image;
  ASSERT_EQ(large.width, 64);
  ASSERT_EQ(small.width, 32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      Rgba a = pixel(large, x, y), b = pixel(small, x / 2, y / 2);
      ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
    }
  EXPECT_EQ(pixel(small, 0, 0).a, 0);      // rounded corner
  EXPECT_EQ(pixel(small, 16, 16).a, 255);  // the tile
}

}  // namespace
