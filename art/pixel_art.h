// Pixel-art painting for the project's own pictures: a square design grid of
// palette characters that sprites, texts and shapes paint into, a dark
// outline around everything painted, and an integer upscale into RGBA.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace art {

// RGBA pixels, red in the lowest byte, rows tightly packed.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
};

// The palette: one character per colour. '.' and ' ' are clear, '_' a hole.
//   k black (the outline)  K charcoal  S grey  s silver  w white
//   r red  R dark red  o orange  O dark orange  y yellow  Y gold  g green  G dark green
//   b blue  B navy  c light blue  n brown  N dark brown  p skin  m purple  t tan
constexpr char clear = '.';
// A hole: clear, and kept clear by the outline (the inside of a wheel).
constexpr char hole = '_';
constexpr char outlineInk = 'k';
// Throws std::invalid_argument for a character outside the palette.
uint32_t paletteColour(char ink);

struct Font;

class Grid {
 public:
  explicit Grid(int size);

  int size() const { return size_; }
  char at(int x, int y) const;
  void set(int x, int y, char ink);  // outside the grid: ignored

  // Paints the rows of a sprite, one line per row (a leading newline is
  // skipped), with its top-left at (x, y); clear characters leave the grid
  // as it is. Throws std::invalid_argument for a character outside the
  // palette or a sprite that leaves the grid.
  void sprite(std::string_view rows, int x = 0, int y = 0);
  // Every design pixel whose centre passes the test.
  void paint(char ink, const std::function<bool(double x, double y)>& inside);
  void fill(char ink, int x, int y, int w, int h);
  void text(std::string_view text, const Font& font, char ink, int x, int y);
  // Text centred on the column cx, its top at row y.
  void centredText(std::string_view text, const Font& font, char ink, int cx, int y);
  // Repaints every pixel of one ink with another.
  void recolour(char from, char to);

  // Draws the outline: every clear pixel (not a hole) with a painted pixel
  // above, below, left or right of it takes the ink.
  void outline(char ink = outlineInk);
  // Each design pixel as a scale x scale block with its top-left at
  // (left + x * scale, top + y * scale); clear pixels stay transparent.
  void blit(Image& into, int left, int top, int scale) const;

 private:
  int size_;
  std::string cells_;
};

}  // namespace art
