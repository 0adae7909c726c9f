// Shared checks of the layer tests: a layer's decoded geometry against what
// ogrinfo reports for the same file, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/util.h"
#include "geo/layer.h"
#include "tests/support/ogr_tools.h"

// Every part of every feature, in feature order, decoded through
// Layer::geometry as degrees.
inline std::vector<OgrPart> layerParts(const geo::Layer& layer) {
  std::vector<OgrPart> parts;
  geo::Shape shape;
  for (size_t i = 0; i < layer.features.size(); i++) {
    layer.geometry(i, shape);
    for (size_t p = 0; p < shape.partStarts.size(); p++) {
      const size_t end = shape.partEnd(p);
      OgrPart part;
      for (size_t k = shape.partStarts[p]; k < end; k++) {
        geo::LatLon ll = geo::toLatLon(shape.points[k]);
        part.push_back({ll.lon, ll.lat});
      }
      parts.push_back(part);
    }
  }
  return parts;
}

// The parts of ogrinfo's features, in order, as one list.
inline std::vector<OgrPart> ogrParts(const std::vector<OgrFeature>& features) {
  std::vector<OgrPart> parts;
  for (const OgrFeature& f : features) parts.insert(parts.end(), f.parts.begin(), f.parts.end());
  return parts;
}

// Same parts with the same number of points, each within tolerance degrees.
inline void expectSameParts(const std::vector<OgrPart>& actual, const std::vector<OgrPart>& expected,
                            double tolerance, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t p = 0; p < actual.size(); p++) {
    ASSERT_EQ(actual[p].size(), expected[p].size()) << what << " part " << p;
    for (size_t k = 0; k < actual[p].size(); k++) {
      EXPECT_NEAR(actual[p][k].lon, expected[p][k].lon, tolerance) << what << " part " << p << " point " << k;
      EXPECT_NEAR(actual[p][k].lat, expected[p][k].lat, tolerance) << what << " part " << p << " point " << k;
    }
  }
}

inline void writeText(const std::string& path, const std::string& text) {
  ASSERT_TRUE(writeFile(path, text));
}
