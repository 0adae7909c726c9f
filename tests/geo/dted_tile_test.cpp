// Decoding DTED cells: hand-made bytes for the header rules and the height
// encoding, and cells made by GDAL at every level and in every quarter of
// the globe, read back through a folder source and compared with GDAL's
// own reading of the same files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geo/dted.h"
#include "tests/support/dted_cells.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// A cell of cols lines of rows points whose heights are the raw 16-bit
// words given (column by column), the rest 0; the counts are written as
// given so that broken ones can be made.
std::string cellBytes(const std::string& lines, const std::string& points, int cols, int rows,
                      const std::vector<uint16_t>& words = {}) {
  std::string bytes = "UHL1" + std::string(43, ' ') + lines + points;
  bytes.resize(3428, ' ');
  for (int c = 0; c < cols; c++) {
    std::string record(8, '\0');
    for (int r = 0; r < rows; r++) {
      size_t i = static_cast<size_t>(c) * rows + r;
      uint16_t word = i < words.size() ? words[i] : 0;
      record += static_cast<char>(word >> 8);
      record += static_cast<char>(word & 0xFF);
    }
    bytes += record + std::string(4, '\0');
  }
  return bytes;
}

TEST(DtedTile, RejectsMalformedHeaders) {
  std::string good = cellBytes("0002", "0003", 2, 3);
  std::string notUhl = good;
  notUhl[0] = 'X';
  std::string letter = good;
  letter[49] = 'A';
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"3427 bytes", std::string(good).substr(0, 3427)},
      {"no UHL", notUhl},
      {"lines 0001", cellBytes("0001", "0003", 1, 3)},
      {"points 3602", cellBytes("0002", "3602", 0, 0)},
      {"a letter in the count", letter},
      {"records cut short", good.substr(0, good.size() - 1)},
  };
  dted::Tile untouched;
  untouched.cols = 7;
  for (const Case& c : cases) {
    EXPECT_FALSE(dted::parseTile(c.bytes, untouched)) << c.what;
    EXPECT_EQ(untouched.cols, 7) << c.what;
  }
  dted::Tile tile;
  ASSERT_TRUE(dted::parseTile(good, tile));
  EXPECT_EQ(tile.cols, 2);
  EXPECT_EQ(tile.rows, 3);
  EXPECT_EQ(tile.heights.size(), 6u);
}

TEST(DtedTile, SignMagnitudeHeightsColumnByColumn) {
  // Column 0 bottom to top, then column 1.
  std::vector<uint16_t> words = {0x0000, 0x8001, 0xFFFF, 0x7FFF, 0x8000, 0x0123};
  dted::Tile tile;
  ASSERT_TRUE(dted::parseTile(cellBytes("0002", "0003", 2, 3, words), tile));
  std::vector<int16_t> expected = {0, -1, 0 /* void */, 32767, 0, 291};
  EXPECT_EQ(tile.heights, expected);
  EXPECT_EQ(tile.height(1, 2), 291);
  EXPECT_EQ(tile.height(0, 1), -1);
}

// Cells in every quarter of the globe, at the date line and in a zone of
// halved longitude spacing, at all three levels.
TEST(DtedTile, GdalCellsReadAsGdalReadsThem) {
  struct Case {
    int lat, lon, level;
    const char* file;
  } cases[] = {
      {-7, 106, 0, "E106/S07.DT0"}, {51, -2, 0, "W002/N51.DT0"},  {0, -180, 0, "W180/N00.DT0"},
      {-34, 18, 1, "E018/S34.DT1"}, {60, 179, 1, "E179/N60.DT1"}, {45, 7, 2, "E007/N45.DT2"},
  };
  TempDir dir;
  auto heights = [](int col, int row) { return (col * 37 + row * 11) % 3000 - 400; };
  for (const Case& c : cases) {
    ASSERT_EQ(makeDtedCell(dir.file(c.file), c.lat, c.lon, c.level, heights), "") << c.file;
  }
  dted::Source source;
  ASSERT_TRUE(source.open(dir.path));
  EXPECT_EQ(source.index.size(), std::size(cases));

  for (const Case& c : cases) {
    auto tile = source.tile(c.lat, c.lon);
    ASSERT_TRUE(tile) << c.file;
    EXPECT_EQ(tile->rows, dtedRows(c.level)) << c.file;
    EXPECT_EQ(tile->cols, dtedCols(c.level, c.lat)) << c.file;
    // Grid points away from the cell's edges, read by GDAL and by the source.
    for (auto [col, row] :
         {std::pair{1, 2}, {tile->cols / 2, tile->rows / 3}, {tile->cols - 2, tile->rows - 3}}) {
      double lat = c.lat + static_cast<double>(row) / (tile->rows - 1);
      double lon = c.lon + static_cast<double>(col) / (tile->cols - 1);
      double gdal = 0;
      ASSERT_TRUE(gdalValueAt(dir.file(c.file), lat, lon, gdal)) << c.file;
      float ours = 0;
      ASSERT_TRUE(source.elevation(lat, lon, ours)) << c.file;
      EXPECT_NEAR(ours, gdal, 1e-3) << c.file << " at " << col << "," << row;
      EXPECT_EQ(tile->height(col, row), gdal) << c.file;
    }
  }
}

TEST(DtedTile, VoidPointsDecodeAsZero) {
  TempDir dir;
  std::string file = dir.file("E106/S07.DT0");
  ASSERT_EQ(makeDtedCell(file, -7, 106, 0, [](int col, int) { return col < 60 ? -32767 : 250; }), "");
  double gdal = 0;
  ASSERT_TRUE(gdalValueAt(file, -6.5, 106.25, gdal));
  EXPECT_EQ(gdal, -32767);  // GDAL's no-data value
  dted::Source source;
  ASSERT_TRUE(source.open(dir.path));
  auto tile = source.tile(-7, 106);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->height(30, 60), 0);
  EXPECT_EQ(tile->height(90, 60), 250);
}

}  // namespace
