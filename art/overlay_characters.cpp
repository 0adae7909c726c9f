// The overlay sheet: each character in white with the dark outline, centred
// in its cell, so that it reads on top of any symbol. The digits and
// capitals, the characters that overlays use, are bold.
#include "art/pixel_fonts.h"
#include "art/symbol_art.h"
#include "art/symbol_sheet.h"
#include "map/symbol_lookup.h"

namespace art {

void paintOverlayCharacters(SheetArt& s) {
  for (int c = firstSymbolChar; c <= lastSymbolChar; ++c) {
    char ch = static_cast<char>(c);
    const Font& font = boldFont().glyphs.count(ch) ? boldFont() : largeFont();
    s[ch].centredText(std::string_view(&ch, 1), font, 'w', symbolDesignCentre,
                      symbolDesignCentre - font.height / 2);
  }
}

}  // namespace art
