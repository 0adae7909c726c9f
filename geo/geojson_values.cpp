// GeoJSON values to features: Feature objects, geometries, positions and the
// two properties the system uses. Every member access checks the value's
// kind first, so no input makes the JSON library throw.
#include <cmath>

#include "common/util.h"
#include "geo/geojson.h"

namespace geo {

using Json = nlohmann::json;

namespace {

// Innermost GeometryCollection depth still read: eight enclosing ones.
constexpr int maxCollectionDepth = 8;

// The result points into object, so it holds only while object lives and stays unmodified.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A property value as text: strings as they are, booleans "yes"/"no",
// integers in decimal, anything else "".
std::string propertyText(const Json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>();
  if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
  // Tested before the signed case because is_number_integer is also true for unsigned values; one
  // above INT64_MAX would otherwise come out negative.
  if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  return "";
}

}  // namespace

void readFeature(Layer& layer, const Json& feature) {
  const Json* geometry = member(feature, "geometry");
  if (!geometry) return;
  // A null value standing in for absent properties: it yields an empty name and no flags, so the
  // geometry is still added.
  static const Json none;
  const Json* properties = member(feature, "properties");
  if (!properties) properties = &none;
  readGeometry(*geometry, propertiesName(*properties), propertiesFlags(*properties), layer, 0);
}

// Recurses through collections, handing the same name and flags to each geometry inside. A
// geometry of unknown type or wrong shape adds nothing, and its siblings are still read.
void readGeometry(const Json& geometry, const std::string& name, uint8_t flagBits, Layer& layer, int depth) {
  // Bounds the recursion, and so the stack, on nested input: readFeature starts at 0, depth 8 is
  // still read and depth 9 is dropped.
  if (depth > maxCollectionDepth) return;
  const Json* typeValue = member(geometry, "type");
  if (!typeValue || !typeValue->is_string()) return;
  const std::string& type = typeValue->get_ref<const std::string&>();
  if (type == "GeometryCollection") {
    const Json* members = member(geometry, "geometries");
    if (!members || !members->is_array()) return;
    for (const Json& each : *members) readGeometry(each, name, flagBits, layer, depth + 1);
    return;
  }
  const Json* coordinates = member(geometry, "coordinates");
  if (!coordinates || !coordinates->is_array()) return;
  if (type == "Point" || type == "MultiPoint") {
    // One part of one point, reused for each position; a rejected position leaves the old value in
    // it, so addFeature runs only after a successful read.
    std::vector<std::vector<LatLon>> one(1, std::vector<LatLon>(1));
    if (type == "Point") {
      if (readPosition(*coordinates, one[0][0])) layer.addFeature(FeatureKind::Point, one, name, flagBits);
      return;
    }
    for (const Json& position : *coordinates) {
      if (readPosition(position, one[0][0])) layer.addFeature(FeatureKind::Point, one, name, flagBits);
    }
  } else if (type == "LineString") {
    std::vector<std::vector<LatLon>> parts(1);
    parts[0] = readPositions(*coordinates);
    layer.addFeature(FeatureKind::Line, parts, name, flagBits);
  } else if (type == "MultiLineString") {
    // All the lines become parts of a single feature.
    layer.addFeature(FeatureKind::Line, readPositionLists(*coordinates), name, flagBits);
  } else if (type == "Polygon") {
    layer.addFeature(FeatureKind::Polygon, readPositionLists(*coordinates), name, flagBits);
  } else if (type == "MultiPolygon") {
    // One feature per polygon, since the even-odd fill works on a whole feature: overlapping
    // polygons in a single one would cancel out where they overlap.
    for (const Json& polygon : *coordinates) {
      layer.addFeature(FeatureKind::Polygon, readPositionLists(polygon), name, flagBits);
    }
  }
}

// Keys come in the sorted order of the JSON object, not file order, and the first match wins: with
// "TITLE" and "name" both present, "TITLE" is used, as capitals sort first. A matching key whose
// value is not a string is passed over.
std::string propertiesName(const Json& properties) {
  if (!properties.is_object()) return "";
  for (const auto& [key, value] : properties.items()) {
    if (!value.is_string()) continue;
    std::string upper = toUpper(key);
    if (upper == "NAME" || upper == "NAMA" || upper == "NAMOBJ" || upper == "TITLE") {
      return value.get_ref<const std::string&>();
    }
  }
  return "";
}

// Bits accumulate over all matching keys, so one unroutable class among FCLASS and HIGHWAY is
// enough to set notRoutableFlag.
uint8_t propertiesFlags(const Json& properties) {
  if (!properties.is_object()) return 0;
  uint8_t bits = 0;
  for (const auto& [key, value] : properties.items()) {
    std::string upper = toUpper(key);
    if (upper == "ONEWAY") {
      // Goes through text so that a JSON true or -1 reaches the parser as "yes" or "-1", under the
      // same rules as Shapefile attributes.
      int direction = parseOneway(propertyText(value));
      if (direction == 1) bits |= onewayForwardFlag;
      if (direction == -1) bits |= onewayReverseFlag;
    } else if (upper == "FCLASS" || upper == "HIGHWAY") {
      if (!isRoutableClass(propertyText(value))) bits |= notRoutableFlag;
    }
  }
  return bits;
}

bool readPosition(const Json& value, LatLon& out) {
  // The size test must precede the indexing, which is undefined past the end of a const array.
  if (!value.is_array() || value.size() < 2 || !value[0].is_number() || !value[1].is_number()) return false;
  // GeoJSON puts longitude first: [106.8, -6.2] becomes lat -6.2, lon 106.8. Further elements,
  // such as a height, are ignored.
  LatLon p{value[1].get<double>(), value[0].get<double>()};
  // NaN would pass both range comparisons, hence the finite tests. Longitudes up to 360 either way
  // are accepted, so 190 passes.
  if (!std::isfinite(p.lat) || !std::isfinite(p.lon) || std::fabs(p.lat) > 90 || std::fabs(p.lon) > 360)
    return false;
  out = p;
  return true;
}

std::vector<LatLon> readPositions(const Json& value) {
  std::vector<LatLon> positions;
  if (!value.is_array()) return positions;
  positions.reserve(value.size());
  LatLon p;
  for (const Json& each : value) {
    // A bad position is left out and its neighbours become adjacent, so a line runs straight
    // across the gap.
    if (readPosition(each, p)) positions.push_back(p);
  }
  return positions;
}

std::vector<std::vector<LatLon>> readPositionLists(const Json& value) {
  std::vector<std::vector<LatLon>> lists;
  if (!value.is_array()) return lists;
  lists.reserve(value.size());
  // An unreadable entry becomes an empty list, which addFeature drops.
  for (const Json& each : value) lists.push_back(readPositions(each));
  return lists;
}

}  // namespace geo
