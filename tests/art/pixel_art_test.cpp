/*
 * Draws small character sprites on a square grid and checks the outline, the rejection of bad
 * sprites and the copy into an image. The fonts are then checked for the characters they must have
 * and for text widths.
 */
#include "art/pixel_art.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "art/pixel_fonts.h"

namespace {

// Turns the grid into text so that a failed comparison shows the picture.
std::string rows(const art::Grid& grid) {
  std::string text;
  for (int y = 0; y < grid.size(); ++y) {
    for (int x = 0; x < grid.size(); ++x) text += grid.at(x, y);
    text += '\n';
  }
  return text;
}

// The outline takes the four neighbours of what is painted and leaves holes
// clear, so that a ring keeps its inside.
TEST(Grid, OutlineAroundPaintAndNotIntoHoles) {
  art::Grid grid(7);
  // The line break that opens the raw string is not a row. An underscore marks a hole, which the
  // outline leaves alone.
  grid.sprite(R"(
.......
..rrr..
..r_r..
..rrr..
.......
...w...
)");
  grid.outline();
  EXPECT_EQ(rows(grid),
            "..kkk..\n"
            ".krrrk.\n"
            ".kr_rk.\n"
            ".krrrk.\n"
            "..kkk..\n"
            "..kwk..\n"
            "...k...\n");
}

TEST(Grid, RejectsStrayInkAndSpritesOffTheGrid) {
  art::Grid grid(4);
  EXPECT_THROW(grid.sprite("..z."), std::invalid_argument);
  EXPECT_THROW(grid.sprite("....r"), std::invalid_argument);
  // Row 4 is already outside a grid of size 4.
  EXPECT_THROW(grid.sprite("r", 0, 4), std::invalid_argument);
  EXPECT_NO_THROW(grid.sprite("...r....", 0, 3));  // clear pixels may overhang
}

TEST(Grid, BlitScalesEveryDesignPixel) {
  art::Grid grid(2);
  grid.sprite("r.\n.w");
  art::Image image(6, 6);
  // With offset 1 and scale 2, the red pixel covers 1 to 2 and the white one 3 to 4 on both axes.
  grid.blit(image, 1, 1, 2);
  auto alpha = [&](int x, int y) { return image.pixels[(y * 6 + x) * 4 + 3]; };
  auto red = [&](int x, int y) { return image.pixels[(y * 6 + x) * 4]; };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(1, 1), 255);
  EXPECT_EQ(alpha(2, 2), 255);
  EXPECT_EQ(red(2, 2), 0xe8);
  EXPECT_EQ(alpha(3, 1), 0);
  EXPECT_EQ(alpha(3, 3), 255);
  EXPECT_EQ(red(4, 4), 0xff);
  EXPECT_EQ(alpha(5, 5), 0);
}

TEST(Fonts, CoverWhatTheSheetsWrite) {
  for (int c = 33; c <= 126; ++c) EXPECT_NO_THROW(art::largeFont().glyph(static_cast<char>(c))) << c;
  for (char c : std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
    EXPECT_NO_THROW(art::boldFont().glyph(c)) << c;
    EXPECT_NO_THROW(art::smallFont().glyph(c)) << c;
  }
  EXPECT_EQ(art::largeFont().width("DX"), 11);
  EXPECT_EQ(art::smallFont().width("BBS"), 11);
  EXPECT_THROW(art::smallFont().glyph('a'), std::invalid_argument);
}

}  // namespace
