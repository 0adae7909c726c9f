// Bitmap fonts for labels and overlay characters: a 5 x 7 font of every
// printable ASCII character, a bold one of digits and capitals for the
// overlays, and a 3 x 5 one of digits and capitals for labels of three
// letters. Glyph widths vary.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace art {

struct Glyph {
  int width = 0;
  std::vector<std::string> rows;  // '#' painted, '.' clear
};

struct Font {
  int height = 0;
  int spacing = 1;  // clear columns between glyphs
  std::map<char, Glyph> glyphs;

  // Throws std::invalid_argument for a character the font lacks.
  const Glyph& glyph(char c) const;
  int width(std::string_view text) const;
};

const Font& largeFont();  // 5 x 7, ASCII 33..126
const Font& boldFont();   // 6 x 7 with strokes 2 wide, 0-9 and A-Z
const Font& smallFont();  // 3 x 5, 0-9 and A-Z

}  // namespace art
