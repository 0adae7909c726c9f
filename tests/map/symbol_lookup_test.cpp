/*
 * Checks how a table character and a symbol code become a sheet, a texture rectangle and an
 * optional overlay rectangle, with no window or image needed. One table of cases compares whole
 * lookups against rectangles worked out by hand, and a second checks the column and row of single
 * characters, on which such rectangles rest. The cases are independent of each other, and a failed
 * one does not stop the rest.
 */
#include "map/symbol_lookup.h"

#include <gtest/gtest.h>

namespace {

// Height of one of the six sheet rows in texture coordinates. A column is a sixteenth, which a
// float holds exactly; a sixth is rounded.
constexpr float sixth = 1.0f / 6;

struct Case {
  const char* what;
  char table, code;
  SymbolSheet sheet;
  SymbolUv cell;
  bool overlay;
  // Compared only when overlay is true, so the other cases leave it empty.
  SymbolUv overlayCell;
};

// Compares within a few float steps, because multiples of the rounded sixth need not match bit for
// bit.
void expectUv(const SymbolUv& got, const SymbolUv& want, const char* what) {
  EXPECT_FLOAT_EQ(got.u0, want.u0) << what;
  EXPECT_FLOAT_EQ(got.v0, want.v0) << what;
  EXPECT_FLOAT_EQ(got.u1, want.u1) << what;
  EXPECT_FLOAT_EQ(got.v1, want.v1) << what;
}

// A rectangle follows from the code's distance from '!': '>' is 62 - 33 = 29, so column 13 and row
// 1, and u0 is 13 / 16 = 0.8125. A printable table character other than the two slashes picks the
// alternate sheet and is itself the overlay, placed by the same sum. A code outside '!' to '~'
// gives the primary sheet's fallback without an overlay, whatever the table.
TEST(SymbolLookup, TablesOverlaysAndFallback) {
  const SymbolUv fallback{0.875f, 0, 0.9375f, sixth};  // column 14, row 0
  // clang-format off
  const Case cases[] = {
      {"first cell", '/', '!', PrimarySheet, {0, 0, 0.0625f, sixth}, false, {}},
      {"last cell of row 0", '/', '0', PrimarySheet, {0.9375f, 0, 1, sixth}, false, {}},
      {"first cell of row 1", '/', '1', PrimarySheet, {0, sixth, 0.0625f, 2 * sixth}, false, {}},
      {"car", '/', '>', PrimarySheet, {0.8125f, sixth, 0.875f, 2 * sixth}, false, {}},
      {"last code", '/', '~', PrimarySheet, {0.8125f, 5 * sixth, 0.875f, 1}, false, {}},
      {"red dot", '/', '/', PrimarySheet, fallback, false, {}},
      {"alternate digipeater", '\\', '#', AlternateSheet, {0.125f, 0, 0.1875f, sixth}, false, {}},
      {"alternate backslash", '\\', '\\', AlternateSheet, {0.6875f, 3 * sixth, 0.75f, 4 * sixth}, false, {}},
      {"digipeater with 9", '9', '#', AlternateSheet, {0.125f, 0, 0.1875f, sixth},
       true, {0.5f, sixth, 0.5625f, 2 * sixth}},
      {"iGate with I", 'I', '&', AlternateSheet, {0.3125f, 0, 0.375f, sixth},
       true, {0.5f, 2 * sixth, 0.5625f, 3 * sixth}},
      {"car with D", 'D', '>', AlternateSheet, {0.8125f, sixth, 0.875f, 2 * sixth},
       true, {0.1875f, 2 * sixth, 0.25f, 3 * sixth}},
      {"lower-case overlay", 'a', '>', AlternateSheet, {0.8125f, sixth, 0.875f, 2 * sixth},
       true, {0, 4 * sixth, 0.0625f, 5 * sixth}},
      {"space as table", ' ', '>', AlternateSheet, {0.8125f, sixth, 0.875f, 2 * sixth}, false, {}},
      {"DEL as table", '\x7f', '>', AlternateSheet, {0.8125f, sixth, 0.875f, 2 * sixth}, false, {}},
      {"byte above 127 as table",
       '\xc3',
       '>',
       AlternateSheet,
       {0.8125f, sixth, 0.875f, 2 * sixth},
       false,
       {}},
      {"space as code", '/', ' ', PrimarySheet, fallback, false, {}},
      {"DEL as code", '/', '\x7f', PrimarySheet, fallback, false, {}},
      {"NUL as code", '/', '\0', PrimarySheet, fallback, false, {}},
      {"byte above 127 as code", '/', '\xe9', PrimarySheet, fallback, false, {}},
      {"alternate code out of range", '\\', ' ', PrimarySheet, fallback, false, {}},
      {"overlay dropped with the code", 'D', '\x7f', PrimarySheet, fallback, false, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SymbolLookup got = lookupSymbol(c.table, c.code);
    EXPECT_EQ(got.sheet, c.sheet) << c.what;
    expectUv(got.cell, c.cell, c.what);
    EXPECT_EQ(got.overlay, c.overlay) << c.what;
    if (c.overlay) expectUv(got.overlayCell, c.overlayCell, c.what);
  }
}

// The sheets hold 94 characters row by row: 16 per row, 14 in the last one.
TEST(SymbolLookup, GridOfTheSheets) {
  // Both sides of each row break, and the last character: '~' is 93 = 5 x 16 + 13.
  struct GridCase {
    char c;
    int column, row;
  } cases[] = {{'!', 0, 0}, {'/', 14, 0}, {'0', 15, 0}, {'1', 0, 1},  {'A', 0, 2},
               {'Z', 9, 3}, {'`', 15, 3}, {'a', 0, 4},  {'p', 15, 4}, {'~', 13, 5}};
  for (const GridCase& c : cases) {
    SymbolGridCell cell = symbolGridCell(c.c);
    EXPECT_EQ(cell.column, c.column) << c.c;
    EXPECT_EQ(cell.row, c.row) << c.c;
  }
  // Cells of 64 pixels make a sheet 1024 x 384, so grid and cell size must change together.
  EXPECT_EQ(symbolColumns * symbolCellPixels, 1024);
  EXPECT_EQ(symbolRows * symbolCellPixels, 384);
}

}  // namespace
