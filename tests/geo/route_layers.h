// Line layers given in grid units for the route tests, so that lengths and
// snapped points can be worked out by hand. Near the equator one grid unit
// is geo::metresPerUnit metres.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "geo/layer.h"

namespace route_test {

// The grid point at the equator and the prime meridian, and points around it.
constexpr uint32_t centre = 2147483648u;
inline geo::Vtx at(int64_t dx, int64_t dy) {
  return geo::makeVtx(static_cast<uint32_t>(centre + dx), static_cast<uint32_t>(centre + dy));
}

struct TestLine {
  std::vector<std::vector<geo::Vtx>> parts;
  uint8_t flags = 0;  // geo::onewayForwardFlag, onewayReverseFlag, notRoutableFlag
  geo::FeatureKind kind = geo::FeatureKind::Line;
};

// A layer held the way the GeoJSON reader holds one, feature by feature.
inline std::shared_ptr<geo::Layer> makeLayer(const std::vector<TestLine>& lines) {
  auto layer = std::make_shared<geo::Layer>();
  for (const TestLine& line : lines) {
    geo::Feature f;
    f.offset = layer->partStarts.size();
    f.length = static_cast<uint32_t>(line.parts.size());
    f.record = static_cast<uint32_t>(layer->features.size());
    f.kind = line.kind;
    uint32_t minX = UINT32_MAX, minY = UINT32_MAX, maxX = 0, maxY = 0;
    for (const std::vector<geo::Vtx>& part : line.parts) {
      layer->partStarts.push_back(layer->points.size());
      for (geo::Vtx p : part) {
        layer->points.push_back(p);
        minX = std::min(minX, geo::vtxX(p)), maxX = std::max(maxX, geo::vtxX(p));
        minY = std::min(minY, geo::vtxY(p)), maxY = std::max(maxY, geo::vtxY(p));
      }
    }
    f.min = geo::makeVtx(minX, minY);
    f.max = geo::makeVtx(maxX, maxY);
    layer->features.push_back(f);
    layer->names.push_back("");
    layer->flags.push_back(line.flags);
  }
  return layer;
}

// n east-west and n north-south streets spacing units apart from at(0, 0)
// southwards and eastwards, each one line, sharing their crossings.
inline std::vector<TestLine> squareGrid(int n, int64_t spacing) {
  std::vector<TestLine> lines;
  for (int i = 0; i < n; i++) {
    TestLine row, column;
    row.parts.resize(1);
    column.parts.resize(1);
    for (int j = 0; j < n; j++) {
      row.parts[0].push_back(at(j * spacing, i * spacing));
      column.parts[0].push_back(at(i * spacing, j * spacing));
    }
    lines.push_back(row);
    lines.push_back(column);
  }
  return lines;
}

}  // namespace route_test
