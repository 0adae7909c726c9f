// Where an APRS symbol is found in the three symbol sheets: which sheet, which
// cell in texture coordinates, and which overlay-character cell goes on top.
// Pure functions, used by the symbol drawing and by the sheet generator.
#pragma once

// The sheets in the order of the map's symbol textures.
enum SymbolSheet : int {
  PrimarySheet = 0,    // table '/'
  AlternateSheet = 1,  // table '\' and every overlaid symbol
  OverlaySheet = 2,    // the overlay characters
};

// Every sheet is a grid of 16 x 6 cells of 64 pixels (1024 x 384 pixels). The
// cells hold the characters 33 ('!') to 126 ('~') row by row.
constexpr int symbolColumns = 16;
constexpr int symbolRows = 6;
constexpr int symbolCellPixels = 64;
constexpr int firstSymbolChar = 33;
constexpr int lastSymbolChar = 126;

// Code of the cell drawn for codes outside 33..126: the primary table's red
// dot, column 14 of row 0.
constexpr char fallbackSymbolCode = '/';

struct SymbolGridCell {
  int column = 0;
  int row = 0;
};

inline bool isSymbolChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= firstSymbolChar && u <= lastSymbolChar;
}

// Cell of a symbol code or overlay character; c must pass isSymbolChar.
constexpr SymbolGridCell symbolGridCell(char c) {
  int i = static_cast<unsigned char>(c) - firstSymbolChar;
  return {i % symbolColumns, i / symbolColumns};
}

// A cell in texture coordinates, 0..1 from the sheet's top-left corner.
struct SymbolUv {
  float u0 = 0, v0 = 0;  // top-left
  float u1 = 0, v1 = 0;  // bottom-right
};

struct SymbolLookup {
  SymbolSheet sheet = PrimarySheet;  // PrimarySheet or AlternateSheet
  SymbolUv cell;
  bool overlay = false;  // draw overlayCell of OverlaySheet over the symbol
  SymbolUv overlayCell;
};

SymbolUv symbolUv(SymbolGridCell cell);

// The symbol of table character and code: table '/' is the primary sheet,
// anything else the alternate one; a table character other than '/' and '\'
// that lies within 33..126 is drawn over it from the overlay sheet. A code
// outside 33..126 gives the primary fallback cell without overlay.
SymbolLookup lookupSymbol(char table, char code);
