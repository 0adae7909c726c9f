// Decoding one DTED cell: the counts of the user header label, then one
// record per longitude line of big-endian sign-magnitude heights.
#include <cstdint>

#include "geo/dted.h"

namespace dted {

namespace {

// The user header label (80 bytes), data set identification (648) and
// accuracy description (2700) come before the first record.
constexpr size_t headerBytes = 80 + 648 + 2700;
constexpr size_t linesAt = 47;   // four ASCII digits: longitude lines
constexpr size_t pointsAt = 51;  // four ASCII digits: points per line
constexpr int minCount = 2;
constexpr int maxCount = 3601;
// A record: sentinel, block count, longitude and latitude counts (8
// bytes), the heights, a checksum (4 bytes). Neither end is examined.
constexpr size_t recordHeaderBytes = 8;
constexpr size_t recordChecksumBytes = 4;
constexpr unsigned signBit = 0x8000;
constexpr unsigned voidMagnitude = 0x7FFF;

bool readCount(const std::string& bytes, size_t at, int& count) {
  count = 0;
  for (size_t i = at; i < at + 4; i++) {
    if (bytes[i] < '0' || bytes[i] > '9') return false;
    count = count * 10 + (bytes[i] - '0');
  }
  return count >= minCount && count <= maxCount;
}

int16_t decodeHeight(const unsigned char* p) {
  unsigned value = static_cast<unsigned>(p[0]) << 8 | p[1];
  if (!(value & signBit)) return static_cast<int16_t>(value);
  unsigned magnitude = value & ~signBit;
  return magnitude == voidMagnitude ? 0 : static_cast<int16_t>(-static_cast<int>(magnitude));
}

}  // namespace

bool parseTile(const std::string& bytes, Tile& tile) {
  if (bytes.size() < headerBytes || bytes.compare(0, 3, "UHL") != 0) return false;
  int cols = 0, rows = 0;
  if (!readCount(bytes, linesAt, cols) || !readCount(bytes, pointsAt, rows)) return false;
  size_t recordBytes = recordHeaderBytes + 2 * static_cast<size_t>(rows) + recordChecksumBytes;
  if (bytes.size() < headerBytes + static_cast<size_t>(cols) * recordBytes) return false;

  std::vector<int16_t> heights(static_cast<size_t>(cols) * rows);
  const auto* record = reinterpret_cast<const unsigned char*>(bytes.data()) + headerBytes;
  int16_t* out = heights.data();
  for (int c = 0; c < cols; c++, record += recordBytes) {
    const unsigned char* point = record + recordHeaderBytes;
    for (int r = 0; r < rows; r++, point += 2) *out++ = decodeHeight(point);
  }
  tile.cols = cols;
  tile.rows = rows;
  tile.heights = std::move(heights);
  return true;
}

}  // namespace dted
