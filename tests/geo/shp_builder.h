// Hand-made .shp bytes for the damaged and unusual files that no tool
// writes: records are given as their content, the builder adds the headers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct ShpBuilder {
  std::string bytes;

  ShpBuilder() {
    bytes.assign(100, '\0');
    bytes[2] = 0x27, bytes[3] = 0x0A;          // file code 9994
    bytes[28] = char(0xE8), bytes[29] = 0x03;  // version 1000
  }

  static void littleEndian32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out += char(v >> (8 * i));
  }
  static void bigEndian32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; i--) out += char(v >> (8 * i));
  }
  static void littleEndianDouble(std::string& out, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; i++) out += char(bits >> (8 * i));
  }

  // A record whose header announces words 16-bit words of content.
  ShpBuilder& record(const std::string& content, uint32_t words) {
    bigEndian32(bytes, recordNumber++);
    bigEndian32(bytes, words);
    bytes += content;
    return *this;
  }
  ShpBuilder& record(const std::string& content) {
    return record(content, static_cast<uint32_t>(content.size() / 2));
  }

  static std::string point(double x, double y, int type = 1) {
    std::string c;
    littleEndian32(c, type);
    littleEndianDouble(c, x);
    littleEndianDouble(c, y);
    return c;
  }
  static std::string nullShape() {
    std::string c;
    littleEndian32(c, 0);
    return c;
  }
  // A PolyLine (3) or Polygon (5) with the given part table and points
  // (x, y); the box is computed from the points unless one is given.
  static std::string lines(int type, const std::vector<uint32_t>& partTable,
                           const std::vector<std::pair<double, double>>& points,
                           const std::vector<double>& box = {}) {
    std::string c;
    littleEndian32(c, type);
    std::vector<double> b = box;
    if (b.empty()) {
      b = {1e300, 1e300, -1e300, -1e300};
      for (auto [x, y] : points) {
        b[0] = std::min(b[0], x), b[1] = std::min(b[1], y);
        b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
      }
    }
    for (double v : b) littleEndianDouble(c, v);
    littleEndian32(c, static_cast<uint32_t>(partTable.size()));
    littleEndian32(c, static_cast<uint32_t>(points.size()));
    for (uint32_t start : partTable) littleEndian32(c, start);
    for (auto [x, y] : points) {
      littleEndianDouble(c, x);
      littleEndianDouble(c, y);
    }
    return c;
  }

  uint32_t recordNumber = 1;
};
