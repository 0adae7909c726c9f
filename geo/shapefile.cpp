// The Shapefile reader: the .prj projection, the .dbf column table, the one
// pass over the .shp record headers that builds the feature index, and the
// decoding of one record's geometry.
//
// [SECTION] Byte reads
// [SECTION] Projection
// [SECTION] DBF columns
// [SECTION] Record scan
// [SECTION] Geometry
#include "geo/shapefile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/translate.h"
#include "common/util.h"
#include "geo/map_file.h"

namespace geo {

namespace {

// [SECTION] Byte reads
// Every read is bounds-checked: a value that would lie outside the buffer
// reads as 0.

bool fits(const Buffer& b, uint64_t at, uint64_t bytes) { return at <= b.size && bytes <= b.size - at; }

uint32_t bigEndian32(const Buffer& b, uint64_t at) {
  if (!fits(b, at, 4)) return 0;
  const uint8_t* p = b.data + at;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t littleEndian32(const Buffer& b, uint64_t at) {
  if (!fits(b, at, 4)) return 0;
  const uint8_t* p = b.data + at;
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

uint16_t littleEndian16(const Buffer& b, uint64_t at) {
  if (!fits(b, at, 2)) return 0;
  return static_cast<uint16_t>(b.data[at] | b.data[at + 1] << 8);
}

double littleEndianDouble(const Buffer& b, uint64_t at) {
  if (!fits(b, at, 8)) return 0;
  uint64_t bits = 0;
  for (int i = 7; i >= 0; i--) bits = bits << 8 | b.data[at + i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Shapefile record layout: offsets in a record's content.
constexpr uint64_t shapeTypeAt = 0;
constexpr uint64_t pointXAt = 4, pointYAt = 12;
constexpr uint64_t boxAt = 4;          // xmin, ymin, xmax, ymax
constexpr uint64_t countAt = 36;       // MultiPoint: points; PolyLine, Polygon: parts
constexpr uint64_t pointCountAt = 40;  // PolyLine, Polygon
constexpr uint64_t multiPointsAt = 40;
constexpr uint64_t partTableAt = 44;
constexpr uint64_t headerSize = 100, recordHeaderSize = 8;

enum class RecordType { Point, MultiPoint, Lines, Other };

RecordType recordType(int32_t shapeType) {
  switch (shapeType) {
    case 1:
    case 11:
    case 21:
      return RecordType::Point;
    case 8:
    case 18:
    case 28:
      return RecordType::MultiPoint;
    case 3:
    case 13:
    case 23:
    case 5:
    case 15:
    case 25:
      return RecordType::Lines;
    default:
      return RecordType::Other;
  }
}

bool validLatLon(const LatLon& p) {
  return std::isfinite(p.lat) && std::isfinite(p.lon) && std::fabs(p.lat) <= 90 && std::fabs(p.lon) <= 360;
}

// [SECTION] Projection

// Reads the UTM zone from the first run of digits at or after "UTM". After
// the digits, blanks, "_" and "," are passed over and an "S" means south:
// "Zone_48S", "zone 48 S", "UTM_Zone_48_Southern_Hemisphere" and GDAL's
// "UTM Zone 48, Southern Hemisphere" are all south.
bool readUtmZone(const std::string& prj, Layer& layer) {
  size_t utm = prj.find("UTM");
  if (utm == std::string::npos) return false;
  size_t i = prj.find_first_of("0123456789", utm);
  if (i == std::string::npos) return false;
  int zone = 0;
  for (; i < prj.size() && prj[i] >= '0' && prj[i] <= '9'; i++) {
    if (zone <= 60) zone = zone * 10 + (prj[i] - '0');  // more digits than a zone has: stays above 60
  }
  if (zone < 1 || zone > 60) return false;
  while (i < prj.size() && (prj[i] == '_' || prj[i] == ' ' || prj[i] == ',')) i++;
  layer.projection = Utm;
  layer.zone = zone;
  layer.south = i < prj.size() && prj[i] == 'S';
  return true;
}

bool readProjection(const std::string& prjText, Layer& layer) {
  std::string prj = toUpper(prjText);
  if (prj.find("PROJCS") == std::string::npos && prj.find("PROJCRS") == std::string::npos) return true;
  if (readUtmZone(prj, layer)) return true;
  for (const char* name : {"WEB_MERCATOR", "PSEUDO", "MERCATOR_AUXILIARY"}) {
    if (prj.find(name) != std::string::npos) {
      layer.projection = WebMercator;
      return true;
    }
  }
  return false;
}

// [SECTION] DBF columns

constexpr uint64_t dbfFieldsAt = 32, dbfFieldSize = 32, dbfFieldNameSize = 11, dbfFieldWidthAt = 16;

void readDbfFields(Layer& layer) {
  const Buffer& dbf = layer.dbf;
  if (dbf.size <= dbfFieldsAt) return;
  layer.dbfHeaderSize = littleEndian16(dbf, 8);
  layer.dbfRecordSize = littleEndian16(dbf, 10);
  if (layer.dbfHeaderSize <= dbfFieldsAt || dbf.size < 64) return;
  uint64_t offset = 1;  // after the deletion flag
  for (uint64_t k = dbfFieldsAt;
       k + dbfFieldSize <= dbf.size && k < layer.dbfHeaderSize && dbf.data[k] != 0x0D; k += dbfFieldSize) {
    const char* raw = reinterpret_cast<const char*>(dbf.data + k);
    std::string name = toUpper(std::string(raw, strnlen(raw, dbfFieldNameSize)));
    DbfField field{offset, dbf.data[k + dbfFieldWidthAt]};
    offset += field.width;
    if (name == "NAME" || name == "NAMA" || name == "NAMOBJ") {
      if (layer.nameField.width == 0) layer.nameField = field;
    } else if (name == "ONEWAY") {
      layer.onewayField = field;
    } else if (name == "FCLASS" || name == "HIGHWAY") {
      layer.classField = field;
    }
  }
}

// [SECTION] Record scan

// The latitude and longitude range of a record's box, from its corners.
struct Range {
  double minLat = 90, minLon = 360, maxLat = -90, maxLon = -360;
  void add(const LatLon& p) {
    minLat = std::min(minLat, p.lat), maxLat = std::max(maxLat, p.lat);
    minLon = std::min(minLon, p.lon), maxLon = std::max(maxLon, p.lon);
  }
};

// False when the record's box does not convert to valid degrees.
bool recordRange(const Layer& layer, uint64_t content, RecordType type, Range& range) {
  const Buffer& shp = layer.shp;
  double x0, y0, x1, y1;
  if (type == RecordType::Point) {
    x0 = x1 = littleEndianDouble(shp, content + pointXAt);
    y0 = y1 = littleEndianDouble(shp, content + pointYAt);
  } else {
    x0 = littleEndianDouble(shp, content + boxAt);
    y0 = littleEndianDouble(shp, content + boxAt + 8);
    x1 = littleEndianDouble(shp, content + boxAt + 16);
    y1 = littleEndianDouble(shp, content + boxAt + 24);
  }
  auto corner = [&](double x, double y) {
    return unproject(layer.projection, layer.zone, layer.south, x, y);
  };
  LatLon low = corner(x0, y0), high = corner(x1, y1);
  if (!validLatLon(low) || !validLatLon(high)) return false;
  range.add(low);
  range.add(high);
  if (layer.projection == Utm) {  // a UTM box is not a latitude/longitude box: its other corners count too
    for (LatLon p : {corner(x0, y1), corner(x1, y0)}) {
      if (validLatLon(p)) range.add(p);
    }
  }
  return true;
}

// Indexing touches every page of the file once; pages behind the scan are
// handed back in steps of this size, so that loading a big file does not
// keep it all resident. They stay in the page cache and come back when a
// feature is decoded.
constexpr uint64_t releaseStep = 8 << 20;

// Records scanned between two looks at the cancel flag.
constexpr uint32_t recordsPerCancelTest = 4096;

// False when cancelled.
bool scanRecords(Layer& layer, const std::atomic<bool>* cancel) {
  const Buffer& shp = layer.shp;
  layer.features.reserve(static_cast<size_t>(std::min<uint64_t>(shp.size / 200, 4000000)));
  if (shp.size < headerSize + 12) return true;
  uint32_t record = 0;
  uint64_t released = 0;
  for (uint64_t at = headerSize; shp.size - at >= 12; record++) {
    if (record % recordsPerCancelTest == 0 && cancelled(cancel)) return false;
    // The word count doubled in 64 bits: a 32-bit doubling could wrap round.
    const uint64_t length = uint64_t(bigEndian32(shp, at + 4)) * 2;
    const uint64_t content = at + recordHeaderSize;
    if (length < 4 || !fits(shp, content, length)) break;
    at = content + length;
    if (at - released >= releaseStep) {
      releaseResidentPages(shp, released, content);
      released = content;
    }

    const int32_t shapeType = static_cast<int32_t>(littleEndian32(shp, content + shapeTypeAt));
    const RecordType type = recordType(shapeType);
    FeatureKind kind;
    uint64_t minLength;
    switch (type) {
      case RecordType::Point:
        kind = FeatureKind::Point, minLength = 20;
        break;
      case RecordType::MultiPoint:
        kind = FeatureKind::Point, minLength = 40;
        break;
      case RecordType::Lines:
        kind = shapeType % 10 == 3 ? FeatureKind::Line : FeatureKind::Polygon, minLength = 44;
        break;
      default:
        continue;
    }
    // A content longer than a feature can record lies only in files over 4 GiB; skipped like a damaged
    // record.
    if (length < minLength || length > UINT32_MAX) continue;
    Range range;
    if (!recordRange(layer, content, type, range)) continue;

    Feature f;
    f.min = toVtx(range.maxLat, range.minLon);
    f.max = toVtx(range.minLat, range.maxLon);
    f.offset = content;
    f.length = static_cast<uint32_t>(length);
    f.record = record;
    f.kind = kind;
    layer.features.push_back(f);
    layer.minLat = std::min(layer.minLat, range.minLat), layer.maxLat = std::max(layer.maxLat, range.maxLat);
    layer.minLon = std::min(layer.minLon, range.minLon), layer.maxLon = std::max(layer.maxLon, range.maxLon);
  }
  return true;
}

}  // namespace

bool readShapefile(const std::string& prj, Layer& layer, const std::atomic<bool>* cancel) {
  static const uint8_t fileCode[4] = {0x00, 0x00, 0x27, 0x0A};  // 9994, big-endian
  if (layer.shp.size < headerSize || std::memcmp(layer.shp.data, fileCode, 4) != 0) {
    layer.error = tr("bukan file SHP");  // not an SHP file
    return false;
  }
  if (!readProjection(prj, layer)) {
    layer.error =
        tr("proyeksi tidak didukung (pakai WGS84, UTM, atau Web Mercator)");  // unsupported projection
    return false;
  }
  readDbfFields(layer);
  if (!scanRecords(layer, cancel)) return false;  // loadLayer empties the layer
  if (layer.features.empty()) {
    layer.error = tr("SHP tidak berisi geometri WGS84");  // no WGS84 geometry
    return false;
  }
  return true;
}

// [SECTION] Geometry

void shapefileGeometry(const Layer& layer, const Feature& f, Shape& out) {
  const Buffer& shp = layer.shp;
  const uint64_t content = f.offset, length = f.length;
  auto addPoint = [&](uint64_t at) {
    LatLon p = unproject(layer.projection, layer.zone, layer.south, littleEndianDouble(shp, at),
                         littleEndianDouble(shp, at + 8));
    if (validLatLon(p)) out.points.push_back(toVtx(p.lat, p.lon));
  };
  switch (recordType(static_cast<int32_t>(littleEndian32(shp, content + shapeTypeAt)))) {
    case RecordType::Point:
      out.partStarts.push_back(0);
      addPoint(content + pointXAt);
      return;
    case RecordType::MultiPoint: {
      const uint64_t n = littleEndian32(shp, content + countAt);
      if (n == 0 || length < multiPointsAt || n > (length - multiPointsAt) / 16) return;
      for (uint64_t i = 0; i < n; i++) {
        out.partStarts.push_back(static_cast<uint32_t>(out.points.size()));
        addPoint(content + multiPointsAt + 16 * i);
      }
      return;
    }
    case RecordType::Lines: {
      const uint64_t parts = littleEndian32(shp, content + countAt);
      const uint64_t n = littleEndian32(shp, content + pointCountAt);
      if (parts == 0 || length < partTableAt || parts > (length - partTableAt) / 4 ||
          n > (length - partTableAt - 4 * parts) / 16)
        return;
      const uint64_t pointsAt = content + partTableAt + 4 * parts;
      out.points.reserve(n);
      for (uint64_t j = 0; j < parts; j++) {
        const uint64_t start = littleEndian32(shp, content + partTableAt + 4 * j);
        const uint64_t end = j + 1 < parts ? littleEndian32(shp, content + partTableAt + 4 * (j + 1)) : n;
        if (end < start || end > n) return;
        out.partStarts.push_back(static_cast<uint32_t>(out.points.size()));
        for (uint64_t k = start; k < end; k++) addPoint(pointsAt + 16 * k);
      }
      return;
    }
    case RecordType::Other:
      return;
  }
}

}  // namespace geo
