// The three attributes that matter to the map and the route search: a
// feature's name, its one-way direction and whether vehicles may use it.
// Shapefile layers read them from fixed .dbf columns, GeoJSON layers from
// what the reader worked out at load time.
#include <cstring>

#include "common/util.h"
#include "geo/layer.h"

namespace geo {

namespace {

// The text of one .dbf cell: up to its width or first NUL, trimmed; "" when
// the column is absent or the cell does not lie wholly inside the file. The
// file's bytes are kept as they are (no code-page conversion).
std::string dbfCell(const Layer& layer, const DbfField& field, uint64_t i) {
  if (field.width == 0 || i >= layer.features.size()) return "";
  const uint64_t at = layer.dbfHeaderSize + field.offset + layer.features[i].record * layer.dbfRecordSize;
  if (!layer.dbf.data || at > layer.dbf.size || field.width > layer.dbf.size - at) return "";
  const char* cell = reinterpret_cast<const char*>(layer.dbf.data + at);
  return trim(std::string(cell, strnlen(cell, field.width)));
}

uint8_t geoJsonFlags(const Layer& layer, uint64_t i) { return i < layer.flags.size() ? layer.flags[i] : 0; }

}  // namespace

std::string Layer::featureName(uint64_t i) const {
  if (shp.data) return dbfCell(*this, nameField, i);
  return i < names.size() ? names[i] : "";
}

int Layer::oneway(uint64_t i) const {
  if (shp.data) return parseOneway(dbfCell(*this, onewayField, i));
  uint8_t bits = geoJsonFlags(*this, i);
  return bits & onewayForwardFlag ? 1 : bits & onewayReverseFlag ? -1 : 0;
}

bool Layer::routable(uint64_t i) const {
  if (shp.data) return isRoutableClass(dbfCell(*this, classField, i));
  return !(geoJsonFlags(*this, i) & notRoutableFlag);
}

int parseOneway(const std::string& text) {
  std::string value = toUpper(trim(text));
  if (value == "1" || value == "F" || value == "YES" || value == "TRUE") return 1;
  if (value == "T" || value == "-1" || value == "REVERSE") return -1;
  return 0;
}

bool isRoutableClass(const std::string& roadClass) {
  std::string value = toUpper(trim(roadClass));
  for (const char* footway : {"FOOTWAY", "PATH", "STEPS", "PEDESTRIAN", "CYCLEWAY", "BRIDLEWAY"}) {
    if (value == footway) return false;
  }
  return true;
}

}  // namespace geo
