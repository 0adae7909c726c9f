/*
 * Implements the square character canvas and its conversion to RGBA. Sprites, shapes and text
 * write ink characters into one row-major string; outline then rings what was painted, and blit
 * turns the inks into colours. The outline has to come after the painting, since it looks only at
 * the cells present when it is called. Sprites check their inks and bounds, while the other
 * painting methods write whatever ink they get and let set clip it at the edges.
 */
#include "art/pixel_art.h"

#include <stdexcept>

#include "art/pixel_fonts.h"

namespace art {

uint32_t paletteColour(char ink) {
  switch (ink) {
    case 'k':
      return 0x151515;
    case 'K':
      return 0x474747;
    case 'S':
      return 0x7a7a7a;
    case 's':
      return 0xb4b4b4;
    case 'w':
      return 0xffffff;
    case 'r':
      return 0xe8282a;
    case 'R':
      return 0xa01418;
    case 'o':
      return 0xff8a1e;
    case 'O':
      return 0xb85a10;
    case 'y':
      return 0xffd82a;
    case 'Y':
      return 0xc8961e;
    case 'g':
      return 0x3cc850;
    case 'G':
      return 0x1e8232;
    case 'b':
      return 0x2e6ae6;
    case 'B':
      return 0x1c3c96;
    case 'c':
      return 0x78d2ff;
    case 'n':
      return 0xa8642c;
    case 'N':
      return 0x66391a;
    case 'p':
      return 0xf4c08c;
    case 'm':
      return 0xa050d8;
    case 't':
      return 0xdcc084;
  }
  throw std::invalid_argument(std::string("no palette colour for '") + ink + "'");
}

// A hole counts as unpainted here, so it neither draws an outline around itself nor reaches the
// image.
static bool isClear(char ink) { return ink == clear || ink == ' ' || ink == hole; }

Grid::Grid(int size) : size_(size), cells_(static_cast<size_t>(size) * size, clear) {}

char Grid::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= size_ || y >= size_) return clear;
  return cells_[static_cast<size_t>(y) * size_ + x];
}

void Grid::set(int x, int y, char ink) {
  if (x < 0 || y < 0 || x >= size_ || y >= size_) return;
  cells_[static_cast<size_t>(y) * size_ + x] = ink;
}

void Grid::sprite(std::string_view rows, int x, int y) {
  // A raw string literal opened on its own line starts with a newline, which would otherwise push
  // the sprite down one row.
  if (!rows.empty() && rows.front() == '\n') rows.remove_prefix(1);
  int row = 0;
  while (!rows.empty()) {
    size_t end = rows.find('\n');
    std::string_view line = rows.substr(0, end);
    for (int col = 0; col < static_cast<int>(line.size()); ++col) {
      char ink = line[col];
      // Skipping before the bounds check lets the clear margin of a sprite hang over the edge;
      // only painted characters must fit.
      if (ink == clear || ink == ' ') continue;
      if (ink != hole) paletteColour(ink);  // throws for a stray character
      // Characters painted before the exception stay in the grid.
      if (x + col < 0 || y + row < 0 || x + col >= size_ || y + row >= size_)
        throw std::invalid_argument("sprite leaves the grid at row " + std::to_string(row));
      set(x + col, y + row, ink);
    }
    ++row;
    // The last row may lack a newline; without this exit, npos + 1 would wrap to 0 and the loop
    // would never advance.
    if (end == std::string_view::npos) break;
    rows.remove_prefix(end + 1);
  }
}

// The test for a pixel runs just before that pixel is painted, so it may read the same grid, as
// the ground of the window icon does.
void Grid::paint(char ink, const std::function<bool(double x, double y)>& inside) {
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x)
      if (inside(x, y)) set(x, y, ink);
}

void Grid::fill(char ink, int x, int y, int w, int h) {
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) set(col, row, ink);
}

void Grid::text(std::string_view text, const Font& font, char ink, int x, int y) {
  for (char c : text) {
    const Glyph& glyph = font.glyph(c);
    for (int row = 0; row < font.height; ++row)
      for (int col = 0; col < glyph.width; ++col)
        if (glyph.rows[row][col] == '#') set(x + col, y + row, ink);
    x += glyph.width + font.spacing;
  }
}

void Grid::centredText(std::string_view text, const Font& font, char ink, int cx, int y) {
  int width = font.width(text);
  // A text 5 wide around column 7 starts at 7 - 2 = 5 and covers 5..9; one 6 wide covers 5..10,
  // with the extra column on the right.
  Grid::text(text, font, ink, cx - (width - 1) / 2, y);
}

void Grid::recolour(char from, char to) {
  for (char& ink : cells_)
    if (ink == from) ink = to;
}

void Grid::outline(char ink) {
  // The tests read this copy; on the live cells each new outline pixel would count as painted and
  // the outline would spread across the grid.
  std::string painted = cells_;
  auto paintedAt = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= size_ || y >= size_) return false;
    return !isClear(painted[static_cast<size_t>(y) * size_ + x]);
  };
  for (int y = 0; y < size_; ++y)
    for (int x = 0; x < size_; ++x)
      if (at(x, y) != hole && !paintedAt(x, y) &&
          (paintedAt(x - 1, y) || paintedAt(x + 1, y) || paintedAt(x, y - 1) || paintedAt(x, y + 1)))
        set(x, y, ink);
}

void Grid::blit(Image& into, int left, int top, int scale) const {
  for (int y = 0; y < size_; ++y) {
    for (int x = 0; x < size_; ++x) {
      char ink = at(x, y);
      if (isClear(ink)) continue;
      // An unknown ink written through set, fill, paint or text is first noticed here, as an
      // exception.
      uint32_t rgb = paletteColour(ink);
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          int px = left + x * scale + dx, py = top + y * scale + dy;
          // Blocks partly outside the image are clipped pixel by pixel.
          if (px < 0 || py < 0 || px >= into.width || py >= into.height) continue;
          uint8_t* p = &into.pixels[(static_cast<size_t>(py) * into.width + px) * 4];
          p[0] = rgb >> 16 & 0xff;
          p[1] = rgb >> 8 & 0xff;
          p[2] = rgb & 0xff;
          p[3] = 0xff;
        }
      }
    }
  }
}

}  // namespace art
