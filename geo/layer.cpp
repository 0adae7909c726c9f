// Loading a layer (choosing the reader, finding a Shapefile's sibling files)
// and the two feature storages: geometry of one feature, GeoJSON features
// added one by one.
#include "geo/layer.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "common/translate.h"
#include "common/util.h"
#include "geo/geojson.h"
#include "geo/shapefile.h"

namespace geo {

namespace {

// A .prj holds one line of WKT, a few hundred bytes: a larger file is not
// read (and counts as missing, like an unreadable one).
constexpr size_t maxPrjBytes = 64 << 10;

// Names of a Shapefile's sibling file with the given lower-case extension
// (".dbf"), in the order they are looked for: in the case of the .shp
// extension letter by letter ("ROADS.Shp" gives "ROADS.Dbf"), then lower,
// then upper case.
std::vector<std::string> siblingNames(const std::string& stem, const std::string& shpExtension,
                                      const std::string& extension) {
  std::string mirrored = extension;
  for (size_t i = 1; i < mirrored.size(); i++) {
    if (std::isupper(static_cast<unsigned char>(shpExtension[i])))
      mirrored[i] = static_cast<char>(mirrored[i] - 32);
  }
  std::vector<std::string> names;
  for (const std::string& ext : {mirrored, extension, toUpper(extension)}) {
    std::string name = stem + ext;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

bool loadShapefile(Layer& layer, const std::atomic<bool>* cancel) {
  const std::string stem = layer.path.substr(0, layer.path.size() - 4);
  const std::string extension = layer.path.substr(layer.path.size() - 4);
  layer.shp = mapFile(layer.path);
  if (!layer.shp.data) {
    layer.error = tr("file tidak bisa dibaca");  // the file cannot be read
    return false;
  }
  for (const std::string& name : siblingNames(stem, extension, ".dbf")) {
    layer.dbf = mapFile(name);
    if (layer.dbf.data) break;
  }
  std::string prj;  // none: geographic coordinates
  for (const std::string& name : siblingNames(stem, extension, ".prj")) {
    if (readFile(name, prj, maxPrjBytes)) break;
  }
  return readShapefile(prj, layer, cancel);
}

// Layer holds nothing but its path, its name and the translated error.
void failed(Layer& layer, const char* error) {
  Layer empty;
  empty.path = std::move(layer.path);
  empty.name = std::move(layer.name);
  layer = std::move(empty);
  layer.error = error;
}

}  // namespace

bool loadLayer(const std::string& path, Layer& layer, const std::atomic<bool>* cancel) {
  layer = Layer();
  layer.path = path;
  size_t slash = path.rfind('/');
  layer.name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string upper = toUpper(layer.name);
  try {
    const bool loaded = upper.size() > 4 && upper.ends_with(".SHP") ? loadShapefile(layer, cancel)
                                                                    : readGeoJsonFile(path, layer, cancel);
    if (cancelled(cancel)) {
      failed(layer, tr("pemuatan dibatalkan"));  // loading cancelled: what was read so far is dropped
      return false;
    }
    return loaded;
  } catch (const std::bad_alloc&) {
    // A file too big for the memory left: an error like any unreadable file.
    failed(layer, tr("file tidak bisa dibaca"));  // the file cannot be read
    return false;
  }
}

void Layer::geometry(uint64_t i, Shape& out) const {
  out.points.clear();
  out.partStarts.clear();
  if (i >= features.size()) return;
  const Feature& f = features[i];
  if (shp.data) {
    shapefileGeometry(*this, f, out);
    return;
  }
  for (uint64_t p = f.offset; p < f.offset + f.length && p < partStarts.size(); p++) {
    const uint64_t begin = partStarts[p];
    const uint64_t end = p + 1 < partStarts.size() ? partStarts[p + 1] : points.size();
    out.partStarts.push_back(static_cast<uint32_t>(out.points.size()));
    out.points.insert(out.points.end(), points.begin() + begin, points.begin() + end);
  }
}

void Layer::addFeature(FeatureKind kind, const std::vector<std::vector<LatLon>>& parts,
                       const std::string& featureName, uint8_t flagBits) {
  Feature f;
  f.offset = partStarts.size();
  uint32_t minX = UINT32_MAX, minY = UINT32_MAX, maxX = 0, maxY = 0;
  for (const std::vector<LatLon>& part : parts) {
    if (part.empty()) continue;
    partStarts.push_back(points.size());
    f.length++;
    for (const LatLon& p : part) {
      Vtx v = toVtx(p.lat, p.lon);
      points.push_back(v);
      minLat = std::min(minLat, p.lat), maxLat = std::max(maxLat, p.lat);
      minLon = std::min(minLon, p.lon), maxLon = std::max(maxLon, p.lon);
      minX = std::min(minX, vtxX(v)), maxX = std::max(maxX, vtxX(v));
      minY = std::min(minY, vtxY(v)), maxY = std::max(maxY, vtxY(v));
    }
  }
  if (f.length == 0) return;
  f.min = makeVtx(minX, minY);
  f.max = makeVtx(maxX, maxY);
  f.record = static_cast<uint32_t>(features.size());
  f.kind = kind;
  features.push_back(f);
  names.push_back(featureName);
  flags.push_back(flagBits);
}

}  // namespace geo
