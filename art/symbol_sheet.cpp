/*
 * Keeps one small grid per symbol character and assembles them into a sheet. Painters reach a grid
 * through the index operator, directly or with the badge helpers, and render outlines and places
 * the cells at the end. Cell order in the vector follows the character codes, while the position
 * in the image comes from symbolGridCell.
 */
#include "art/symbol_sheet.h"

#include <cmath>
#include <stdexcept>

#include "art/pixel_fonts.h"
#include "map/symbol_lookup.h"

namespace art {

SheetArt::SheetArt() : cells_(lastSymbolChar - firstSymbolChar + 1, Grid(symbolDesignSize)) {}

Grid& SheetArt::operator[](char code) {
  if (!isSymbolChar(code)) throw std::invalid_argument("no sheet cell for this code");
  return cells_[static_cast<unsigned char>(code) - firstSymbolChar];
}

Image SheetArt::render() const {
  Image sheet(symbolColumns * symbolCellPixels, symbolRows * symbolCellPixels);
  // (64 - 15 * 4) / 2 = 2 clear pixels on each side of a symbol.
  const int margin = (symbolCellPixels - symbolDesignSize * symbolDesignScale) / 2;
  for (int c = firstSymbolChar; c <= lastSymbolChar; ++c) {
    // Outlining a copy leaves the painted grids as they were, so render can be const and be
    // repeated after more painting.
    Grid cell = cells_[c - firstSymbolChar];
    cell.outline();
    SymbolGridCell at = symbolGridCell(static_cast<char>(c));
    cell.blit(sheet, at.column * symbolCellPixels + margin, at.row * symbolCellPixels + margin,
              symbolDesignScale);
  }
  return sheet;
}

void badgeShape(Grid& grid, Badge shape, char fill) {
  const double c = symbolDesignCentre;
  switch (shape) {
    case Badge::Box:  // rounded square, columns and rows 1..13
      grid.paint(fill, [&](double x, double y) {
        // The sum limit cuts only the four corner pixels, where 6 + 6 = 12.
        double dx = std::abs(x - c), dy = std::abs(y - c);
        return dx <= 6 && dy <= 6 && dx + dy <= 11;
      });
      break;
    case Badge::Disc:
      grid.paint(fill, [&](double x, double y) { return std::hypot(x - c, y - c) <= 6.4; });
      break;
    case Badge::Diamond:
      grid.paint(fill, [&](double x, double y) { return std::abs(x - c) + std::abs(y - c) <= 6; });
      break;
    case Badge::Triangle:  // apex on row 1, base on row 13
      grid.paint(fill, [&](double x, double y) {
        // Half the width grows by one column every two rows: 1 pixel on row 1, 13 on row 13.
        return y >= 1 && y <= 13 && std::abs(x - c) <= (y - 1) / 2 + 0.5;
      });
      break;
    case Badge::Shield:  // square top, pointed bottom
      grid.paint(fill, [&](double x, double y) {
        double dx = std::abs(x - c);
        // Below row 8 the sides close in by 1.2 per row, down to a single pixel on row 13.
        return y >= 1 && dx <= 6 && (y <= 8 || dx <= 6 - (y - 8) * 1.2);
      });
      break;
  }
}

void badge(Grid& grid, Badge shape, char fill, std::string_view label, char ink) {
  badgeShape(grid, shape, fill);
  const Font& font = label.size() <= 2 ? largeFont() : smallFont();
  // The limit is 12 columns; the shape is already painted when this throws.
  if (font.width(label) > symbolDesignSize - 3)
    throw std::invalid_argument("label " + std::string(label) + " is too wide for a badge");
  grid.centredText(label, font, ink, symbolDesignCentre, symbolDesignCentre - font.height / 2);
}

void plainCode(Grid& grid, char code) { badge(grid, Badge::Box, 's', std::string_view(&code, 1), 'K'); }

}  // namespace art
