/*
 * Runs the GDAL programs through runCommand and turns what they produce into values a test can
 * compare. ogrinfo's text is parsed line by line into features keyed by FID, and geometry lines go
 * on to a small WKT reader. ogrinfoFeatures does this twice, for the file itself and for a copy in
 * degrees, and merges the two by FID. Rasterizing goes through a raw file that is read back whole.
 * The copies are written next to the input, so its directory has to be writable.
 */
#include "tests/support/ogr_tools.h"

#include <cstdlib>
#include <sstream>

#include "common/util.h"
#include "tests/support/process.h"

namespace {

// The innermost parenthesised coordinate lists of a WKT text.
std::vector<OgrPart> wktParts(const std::string& wkt) {
  std::vector<OgrPart> parts;
  size_t open = std::string::npos;
  for (size_t i = 0; i < wkt.size(); i++) {
    // Each opening parenthesis replaces the one before, so only the innermost survives to its
    // closing one. In "POLYGON ((0 0,1 0,1 1,0 0))" open moves from 8 to 9, and the ring is the
    // text between there and the first ')'. Clearing open then makes the outer ')' add nothing.
    if (wkt[i] == '(') {
      open = i;
    } else if (wkt[i] == ')' && open != std::string::npos) {
      OgrPart part;
      for (const std::string& tuple : split(wkt.substr(open + 1, i - open - 1), ',')) {
        std::istringstream numbers(tuple);
        OgrPoint p;
        // Only the first two numbers count, so a height after them is ignored. A tuple without two
        // numbers adds no point.
        if (numbers >> p.lon >> p.lat) part.push_back(p);
      }
      parts.push_back(part);
      open = std::string::npos;
    }
  }
  return parts;
}

// Text with neither a space nor a parenthesis comes back whole.
std::string firstWord(const std::string& text) { return text.substr(0, text.find_first_of(" (")); }

bool isWktType(const std::string& word) {
  for (const char* type : {"POINT", "MULTIPOINT", "LINESTRING", "MULTILINESTRING", "POLYGON", "MULTIPOLYGON",
                           "GEOMETRYCOLLECTION"}) {
    if (word == type) return true;
  }
  return false;
}

// Features in ogrinfo -al output, keyed by their FID line:
//   OGRFeature(layer):3
//     name (String) = Jalan
//     LINESTRING (106.8 -6.2,106.9 -6.1)
// where a geometry that is a SELECT result reads "  expression = WKT".
std::map<long, OgrFeature> parseOgrinfo(const std::string& output) {
  std::map<long, OgrFeature> features;
  OgrFeature* current = nullptr;
  for (const std::string& line : split(output, '\n')) {
    if (line.rfind("OGRFeature(", 0) == 0 && line.find("):") != std::string::npos) {
      // The last "):" is used, so a layer name that contains the same characters does not cut the
      // FID short.
      long fid = std::stol(line.substr(line.rfind("):") + 2));
      // Pointers to map elements stay valid while more features are inserted, so current can be
      // kept across lines.
      current = &features[fid];
      current->fid = fid;
      continue;
    }
    // Skips what comes before the first feature and lines not indented by two spaces.
    if (!current || line.rfind("  ", 0) != 0) continue;
    const std::string text = line.substr(2);
    const size_t equals = text.find(" = ");
    const std::string head = equals == std::string::npos ? "" : text.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : text.substr(equals + 3);
    // For "name (String) = Jalan" the head is "name (String)", which has the type in parentheses
    // at its end. An expression's head has none, and that is how the two are told apart.
    const bool isField = head.find(" (") != std::string::npos && head.back() == ')';
    // A field whose value merely reads like WKT, such as "note (String) = POINT (1 2)", stays a
    // field because isField is tested first. The mixed branches yield a temporary string, which
    // the reference keeps alive.
    const std::string& wkt = isWktType(firstWord(text))                ? text
                             : !isField && isWktType(firstWord(value)) ? value
                                                                       : "";
    if (!wkt.empty()) {
      current->geometryType = firstWord(wkt);
      current->parts = wktParts(wkt);
    } else if (isField) {
      current->fields[head.substr(0, head.find(" ("))] = value;
    }
  }
  return features;
}

}  // namespace

bool ogr2ogr(const std::vector<std::string>& args, std::string* output) {
  std::vector<std::string> argv = {"ogr2ogr"};
  argv.insert(argv.end(), args.begin(), args.end());
  // A program that cannot be started exits with 127 in runCommand, so a missing ogr2ogr is
  // reported as a failure like others.
  CommandResult result = runCommand(argv);
  if (output) *output = result.output;
  return result.exitCode == 0;
}

std::vector<OgrFeature> ogrinfoFeatures(const std::string& path) {
  std::map<long, OgrFeature> features = parseOgrinfo(runCommand({"ogrinfo", "-q", "-al", path}).output);
  // Geometry in degrees: ogr2ogr transforms a copy, which fails for a file
  // without a coordinate system; its own coordinates then stay.
  const std::string geographic = path + ".wgs84.geojson";
  if (ogr2ogr({"-f", "GeoJSON", "-t_srs", "EPSG:4326", geographic, path})) {
    // Only type and parts are taken from the copy; the fields stay as the original file gave them,
    // since a conversion to GeoJSON may alter them.
    for (auto& [fid, feature] : parseOgrinfo(runCommand({"ogrinfo", "-q", "-al", geographic}).output)) {
      features[fid].geometryType = feature.geometryType;
      features[fid].parts = feature.parts;
    }
  }
  std::vector<OgrFeature> list;
  // The map is ordered by key, so the list comes out by ascending FID, whatever the order in the
  // file.
  for (auto& [fid, feature] : features) list.push_back(feature);
  return list;
}

std::vector<uint8_t> gdalRasterize(const std::string& path, double xmin, double ymin, double xmax,
                                   double ymax, int w, int h) {
  const std::string grid = path + ".burn.bin";  // ENVI: the raw bytes, with a .hdr beside them
  CommandResult result = runCommand({"gdal_rasterize",
                                     "-q",
                                     "-burn",
                                     "255",
                                     "-ot",
                                     "Byte",
                                     "-init",
                                     "0",
                                     "-te",
                                     format("%.6f", xmin),
                                     format("%.6f", ymin),
                                     format("%.6f", xmax),
                                     format("%.6f", ymax),
                                     "-ts",
                                     std::to_string(w),
                                     std::to_string(h),
                                     "-of",
                                     "ENVI",
                                     path,
                                     grid});
  std::string bytes;
  // The size must match exactly, so a caller may index by row * w + column: a 4 x 3 grid has to
  // give 12 bytes. The cast makes the product a size_t before it can overflow an int.
  if (result.exitCode != 0 || !readFile(grid, bytes) || bytes.size() != static_cast<size_t>(w) * h) return {};
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
