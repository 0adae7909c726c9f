// A symbol sheet in the making: one design grid per cell, painted by the
// table files, then outlined and rendered into the 16 x 6 sheet of 64-pixel
// cells that the symbol lookup reads. Also the badges that mark the symbols
// drawn as letters rather than as pictures.
#pragma once

#include <string_view>
#include <vector>

#include "art/pixel_art.h"

namespace art {

// Design pixels per side of a symbol. Each is drawn 4 x 4 texels, so the
// picture covers 60 of the cell's 64 pixels, centred: design pixel (7, 7) is
// the middle of the cell. Pictures keep to columns and rows 1..13 so that
// their outline fits.
constexpr int symbolDesignSize = 15;
constexpr int symbolDesignCentre = 7;
constexpr int symbolDesignScale = 4;

class SheetArt {
 public:
  SheetArt();
  // The grid of a symbol code or overlay character, 33..126.
  Grid& operator[](char code);
  // Outlines every cell and draws it into a transparent 1024 x 384 image.
  Image render() const;

 private:
  std::vector<Grid> cells_;
};

// Shapes centred on the design centre, filling the cell inside its outline.
enum class Badge { Box, Disc, Diamond, Triangle, Shield };

// A shape in one colour with a label of one to three characters: one or two
// in the large font, three in the small one.
void badge(Grid& grid, Badge shape, char fill, std::string_view label, char ink = 'w');
void badgeShape(Grid& grid, Badge shape, char fill);
// A code without a standard picture: a grey box with the code itself.
void plainCode(Grid& grid, char code);

}  // namespace art
