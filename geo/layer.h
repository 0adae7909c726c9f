// Vector layers: one loaded Shapefile or GeoJSON file as a compact index of
// its features. A Shapefile layer keeps its .shp and .dbf mapped and decodes
// a feature's geometry and attributes from the mapping whenever asked; a
// GeoJSON layer converts its points once into arrays of its own.
//
// A layer is filled once by loadLayer on a worker thread and is read-only
// afterwards, except `visible` and `color`, which only the interface thread
// writes. Everything else may be read from any thread without locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geo/geo.h"

namespace geo {

// A read-only byte range. Copies share the bytes; the last copy to go
// releases them (for a mapped file, unmaps it).
struct Buffer {
  const uint8_t* data = nullptr;  // null when empty
  uint64_t size = 0;              // bytes
  std::shared_ptr<const void> owner;
};

enum class FeatureKind : uint8_t { Point = 0, Line = 1, Polygon = 2 };

// One feature, in file order.
struct Feature {
  Vtx min = 0;  // north-west corner of the bounding box (smallest x and y)
  Vtx max = 0;  // south-east corner (largest x and y)
  // Shapefile: byte offset in the .shp of the record's content (after its
  // 8-byte header). GeoJSON: index in Layer::partStarts of the first part.
  uint64_t offset = 0;
  // Shapefile: content length in bytes. GeoJSON: number of parts.
  uint32_t length = 0;
  // Shapefile: 0-based record number in the .shp, skipped records counted:
  // the feature's row in the .dbf. GeoJSON: position in Layer::features.
  uint32_t record = 0;
  FeatureKind kind = FeatureKind::Point;
};

// The geometry of one feature, decoded when asked for. Callers keep one and
// reuse its vectors from feature to feature.
struct Shape {
  std::vector<Vtx> points;
  // Index into points of each part (a polygon ring, a piece of a line, a
  // single point); a part runs to the next part's start or to the end.
  std::vector<uint32_t> partStarts;

  // One past the last point of part.
  size_t partEnd(size_t part) const {
    return part + 1 < partStarts.size() ? partStarts[part + 1] : points.size();
  }
};

// One DBF column: offset from the start of a record (the deletion flag is
// byte 0) and width in bytes; width 0 means the column is absent.
struct DbfField {
  uint64_t offset = 0;
  uint64_t width = 0;
};

// Bits of Layer::flags (GeoJSON layers).
constexpr uint8_t onewayForwardFlag = 1;
constexpr uint8_t onewayReverseFlag = 2;
constexpr uint8_t notRoutableFlag = 4;

// One loaded vector layer, always held by std::shared_ptr.
struct Layer {
  std::string path;   // UTF-8, as loaded
  std::string name;   // display name: path after its last "/"
  std::string error;  // translated error of a failed load; empty when loaded
  bool visible = true;
  uint32_t color = 0xFFC85AFF;  // 0xAABBGGRR

  // Bounds in degrees; the defaults are an empty box.
  double minLat = 90, minLon = 180, maxLat = -90, maxLon = -180;

  std::vector<Feature> features;

  // Shapefile storage. shp.data set means a Shapefile layer.
  Buffer shp, dbf;  // dbf empty when there is no readable .dbf
  Projection projection = Geographic;
  int32_t zone = 0;    // UTM zone
  bool south = false;  // UTM southern hemisphere
  uint64_t dbfHeaderSize = 0, dbfRecordSize = 0;
  DbfField nameField, onewayField, classField;

  // GeoJSON storage (empty for Shapefiles).
  std::vector<Vtx> points;           // every point of every feature
  std::vector<uint64_t> partStarts;  // index into points of each part, in order
  std::vector<std::string> names;    // one per feature
  std::vector<uint8_t> flags;        // one per feature, the *Flag bits above

  // Clears out and fills it with feature i's geometry; an index beyond the
  // features leaves it empty.
  void geometry(uint64_t i, Shape& out) const;
  // Appends one GeoJSON feature: empty parts are dropped, and a feature
  // without points is not added at all.
  void addFeature(FeatureKind kind, const std::vector<std::vector<LatLon>>& parts, const std::string& name,
                  uint8_t flagBits);

  // Attributes of feature i (any thread).
  std::string featureName(uint64_t i) const;  // label text, "" when none
  int oneway(uint64_t i) const;               // +1 along the points, -1 against them, 0 both ways
  bool routable(uint64_t i) const;            // whether a vehicle route may use it
};

// Whether a long piece of work was asked to stop; a null flag never is.
inline bool cancelled(const std::atomic<bool>* cancel) {
  return cancel && cancel->load(std::memory_order_relaxed);
}

// Resets layer and loads path into it: a name ending in ".shp" (any case)
// as a Shapefile with its .dbf and .prj, anything else as GeoJSON. False
// leaves the translated error in layer.error. The readers test cancel (which
// may be null) every few thousand records or every piece of text read, and
// a set flag ends the load early with no features.
bool loadLayer(const std::string& path, Layer& layer, const std::atomic<bool>* cancel = nullptr);

// Maps a whole regular, non-empty file read-only; an empty buffer on any
// failure. If the file shrinks while mapped, the bytes it lost read as 0
// instead of killing the process.
Buffer mapFile(const std::string& path);

// Reads the Shapefile whose .shp (and .dbf, possibly empty) are already in
// layer.shp and layer.dbf; prj is the .prj text (empty when there is none).
bool readShapefile(const std::string& prj, Layer& layer, const std::atomic<bool>* cancel = nullptr);

// Attribute text rules shared by both kinds of layer.
int parseOneway(const std::string& text);            // +1, -1 or 0
bool isRoutableClass(const std::string& roadClass);  // false for footways and the like

}  // namespace geo
