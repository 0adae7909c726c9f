/*
 * Turns a symbol's two characters into a sheet and texture rectangles by grid arithmetic alone,
 * keeping no state.
 */
#include "map/symbol_lookup.h"

SymbolUv symbolUv(SymbolGridCell cell) {
  // The casts avoid integer division: '[' (91) is index 58, column 10 of row 3, so u0 is 0.625 and
  // v0 0.5.
  return {static_cast<float>(cell.column) / symbolColumns, static_cast<float>(cell.row) / symbolRows,
          static_cast<float>(cell.column + 1) / symbolColumns, static_cast<float>(cell.row + 1) / symbolRows};
}

SymbolLookup lookupSymbol(char table, char code) {
  SymbolLookup found;
  if (!isSymbolChar(code)) {
    found.cell = symbolUv(symbolGridCell(fallbackSymbolCode));
    return found;
  }
  found.sheet = table == '/' ? PrimarySheet : AlternateSheet;
  found.cell = symbolUv(symbolGridCell(code));
  if (table != '/' && table != '\\' && isSymbolChar(table)) {
    found.overlay = true;
    found.overlayCell = symbolUv(symbolGridCell(table));
  }
  return found;
}
