// Vector layer loading speed and memory beside GDAL's ogrinfo on the same
// files in the same run: Shapefile indexing and GeoJSON loading of a
// generated road network of at least 200 MB each, written to a temporary
// folder (removed at the end). Every load runs in a process of its own, as
// ogrinfo does, so that both are measured alike: wall time from start to
// exit and the peak resident set (ru_maxrss) per MB of file.
//
//   bench/layers [MB per file, default 240] [rounds, default 3]
//   bench/layers --load <path>   (one load, used by the measurement)
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/process_timing.h"
#include "common/util.h"
#include "geo/layer.h"

namespace {

// [SECTION] Generated files

constexpr int pointsPerRoad = 30;
const char* const roadClasses[] = {"residential", "primary", "footway", "secondary", "path", "tertiary"};

// A road near Jakarta: a wandering line of pointsPerRoad points.
struct Road {
  double x[pointsPerRoad], y[pointsPerRoad];
  double minX, minY, maxX, maxY;
  char name[24];
  const char* roadClass;
  char oneway;
};

// The caller keeps the state in noise, so each road continues the sequence, and a fixed seed gives
// the same roads on every run. The state wraps at 32 bits; dropping its low 8 leaves 24, and
// dividing by 2^24 gives a value from 0 up to but not including 1.
Road makeRoad(long i, unsigned& noise) {
  auto next = [&noise] {
    noise = noise * 1103515245u + 12345u;
    return (noise >> 8) / 16777216.0;
  };
  Road r;
  double x = 106.0 + next() * 1.5, y = -6.8 + next() * 1.2;
  r.minX = r.maxX = x, r.minY = r.maxY = y;
  for (int k = 0; k < pointsPerRoad; k++) {
    x += (next() - 0.5) * 0.002, y += (next() - 0.5) * 0.002;
    r.x[k] = x, r.y[k] = y;
    r.minX = std::min(r.minX, x), r.maxX = std::max(r.maxX, x);
    r.minY = std::min(r.minY, y), r.maxY = std::max(r.maxY, y);
  }
  std::snprintf(r.name, sizeof r.name, "Jalan %ld", i);
  r.roadClass = roadClasses[i % 6];
  // Name, class and direction follow from i alone. Road 7 is "Jalan 7", a "primary" (7 % 6 = 1)
  // with direction 'T' (7 % 4 = 3); a remainder of 0 or 1 leaves the direction blank.
  r.oneway = "  FT"[i % 4];
  return r;
}

// Shapefiles mix byte orders: record numbers, lengths and offsets go through here, shapes and
// coordinates through littleEndian. 9994 is 0x270A and becomes 00 00 27 0A.
void bigEndian32(std::string& out, uint32_t v) {
  for (int i = 3; i >= 0; i--) out += static_cast<char>(v >> (8 * i));
}
template <typename T>
void littleEndian(std::string& out, T v) {
  // The bytes are copied in the machine's own order, so the output is little-endian only on a
  // little-endian host.
  char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  out.append(bytes, sizeof v);
}

// The 100-byte header shared by .shp and .shx: 4 + 20 + 4 + 4 + 4 + 32 + 32. The box is min x, min
// y, max x, max y; the 32 zero bytes are the unused Z and M ranges.
std::string shpHeader(uint64_t fileBytes, double box[4]) {
  std::string h;
  bigEndian32(h, 9994);
  h.append(20, '\0');
  // The format counts lengths in 16-bit words, so the byte count is halved.
  bigEndian32(h, static_cast<uint32_t>(fileBytes / 2));
  littleEndian<int32_t>(h, 1000);
  littleEndian<int32_t>(h, 3);  // PolyLine
  for (int i = 0; i < 4; i++) littleEndian<double>(h, box[i]);
  h.append(32, '\0');
  return h;
}

// roads.shp, .shx and .dbf (NAME, ONEWAY, FCLASS) with at least minBytes in the .shp.
bool writeShapefile(const std::string& stem, uint64_t minBytes, long& roads) {
  // Type, box and the two counts take 44 bytes, the single part index 4 and each point 16: 528 in
  // all, without the 8-byte record header. It must match what the loop below appends, because the
  // file length and the index are computed from it.
  const uint64_t contentBytes = 44 + 4 + 16 * pointsPerRoad;
  // Rounding down and adding one reaches minBytes: 240,000,000 gives 447,761 + 1 roads and a .shp
  // of 240,000,532 bytes. minBytes must be at least 100, or the unsigned subtraction wraps.
  roads = static_cast<long>((minBytes - 100) / (8 + contentBytes) + 1);
  FILE* shp = openFile(stem + ".shp", "wb");
  FILE* shx = openFile(stem + ".shx", "wb");
  FILE* dbf = openFile(stem + ".dbf", "wb");
  if (!shp || !shx || !dbf) return false;
  double box[4] = {106.0, -6.8, 107.5, -5.6};
  const uint64_t shpBytes = 100 + static_cast<uint64_t>(roads) * (8 + contentBytes);
  std::string header = shpHeader(shpBytes, box);
  std::fwrite(header.data(), 1, header.size(), shp);
  // An .shx entry has a fixed 8 bytes per road, whatever the record's length.
  header = shpHeader(100 + static_cast<uint64_t>(roads) * 8, box);
  std::fwrite(header.data(), 1, header.size(), shx);

  struct Field {
    const char* name;
    uint8_t width;
  } fields[] = {{"NAME", 24}, {"ONEWAY", 1}, {"FCLASS", 12}};
  // A row is 38 bytes including the leading deletion flag, and the header is 129: 32, three
  // descriptors of 32 and the terminator. Widths changed in fields must be changed here and in the
  // row's format too.
  const uint16_t recordSize = 1 + 24 + 1 + 12, headerSize = 32 + 3 * 32 + 1;
  std::string d;
  d += '\x03';
  d += "\x7E\x01\x01";
  littleEndian<uint32_t>(d, static_cast<uint32_t>(roads));
  littleEndian<uint16_t>(d, headerSize);
  littleEndian<uint16_t>(d, recordSize);
  d.append(20, '\0');
  for (const Field& f : fields) {
    // The zero fill pads the name; the type goes at byte 11 and the width at byte 16.
    std::string descriptor(32, '\0');
    std::memcpy(&descriptor[0], f.name, std::strlen(f.name));
    descriptor[11] = 'C';
    descriptor[16] = static_cast<char>(f.width);
    d += descriptor;
  }
  d += '\x0D';
  std::fwrite(d.data(), 1, d.size(), dbf);

  unsigned noise = 1;
  // The byte position of the next .shp record, just past the header. The index holds it in words:
  // 50 for the first road, (100 + 536) / 2 = 318 for the second.
  uint64_t offset = 100;
  std::string record, index, row;
  for (long i = 0; i < roads; i++) {
    Road r = makeRoad(i, noise);
    record.clear();
    bigEndian32(record, static_cast<uint32_t>(i + 1));
    bigEndian32(record, static_cast<uint32_t>(contentBytes / 2));
    littleEndian<int32_t>(record, 3);
    for (double v : {r.minX, r.minY, r.maxX, r.maxY}) littleEndian<double>(record, v);
    // One part of pointsPerRoad points, starting at point 0.
    littleEndian<int32_t>(record, 1);
    littleEndian<int32_t>(record, pointsPerRoad);
    littleEndian<int32_t>(record, 0);
    for (int k = 0; k < pointsPerRoad; k++)
      littleEndian<double>(record, r.x[k]), littleEndian<double>(record, r.y[k]);
    std::fwrite(record.data(), 1, record.size(), shp);
    index.clear();
    bigEndian32(index, static_cast<uint32_t>(offset / 2));
    bigEndian32(index, static_cast<uint32_t>(contentBytes / 2));
    std::fwrite(index.data(), 1, index.size(), shx);
    offset += record.size();
    // The space marks a row that is not deleted; padding brings every row to recordSize.
    row = format(" %-24s%c%-12s", r.name, r.oneway, r.roadClass);
    std::fwrite(row.data(), 1, row.size(), dbf);
  }
  std::fputc(0x1A, dbf);
  // The writes above go unchecked because stdio keeps the error flag set. Closing flushes the rest
  // and can fail too, and fclose stands first in each test so that every file is closed even after
  // an error.
  bool ok = !std::ferror(shp) && !std::ferror(shx) && !std::ferror(dbf);
  ok = std::fclose(shp) == 0 && ok;
  ok = std::fclose(shx) == 0 && ok;
  return std::fclose(dbf) == 0 && ok;
}

// The same kind of roads as one GeoJSON FeatureCollection of at least minBytes.
bool writeGeoJson(const std::string& path, uint64_t minBytes, long& roads) {
  FILE* out = openFile(path, "wb");
  if (!out) return false;
  std::fputs("{\"type\":\"FeatureCollection\",\"features\":[\n", out);
  unsigned noise = 2;
  uint64_t written = 0;
  std::string text;
  // Only feature text is counted, so the file ends up slightly above minBytes. roads is both the
  // loop counter and the result.
  for (roads = 0; written < minBytes; roads++) {
    Road r = makeRoad(roads, noise);
    text = format(
        "%s{\"type\":\"Feature\",\"properties\":{\"name\":\"%s\",\"oneway\":\"%s\",\"highway\":\"%s\"},"
        "\"geometry\":{\"type\":\"LineString\",\"coordinates\":[",
        roads ? ",\n" : "", r.name, r.oneway == 'F' ? "yes" : "no", r.roadClass);
    for (int k = 0; k < pointsPerRoad; k++) text += format("%s[%.6f,%.6f]", k ? "," : "", r.x[k], r.y[k]);
    text += "]}}";
    std::fwrite(text.data(), 1, text.size(), out);
    written += text.size();
  }
  std::fputs("\n]}\n", out);
  bool ok = !std::ferror(out);
  return std::fclose(out) == 0 && ok;
}

// [SECTION] Measuring

void report(const char* who, const Run& run, double fileMb) {
  // A failed run may have zero seconds, which must not reach the division below.
  if (!run.ok) {
    std::printf("  %-44s failed\n", who);
    return;
  }
  std::printf("  %-44s %7.3f s %8.1f MB/s   peak RSS %7.1f MB = %.3f MB per MB of file\n", who, run.seconds,
              fileMb / run.seconds, run.peakMb, run.peakMb / fileMb);
}

// Decimal megabytes, the unit of the size argument; 0 if the file cannot be examined.
double fileMb(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) / 1e6 : 0;
}

// The child's side: one load, a line about it on standard error.
int loadOnce(const std::string& path) {
  geo::Layer layer;
  double start = seconds();
  bool ok = geo::loadLayer(path, layer);
  std::fprintf(stderr, "%zu features in %.3f s%s%s\n", layer.features.size(), seconds() - start,
               ok ? "" : ": ", layer.error.c_str());
  // The exit code is what tells the measuring parent that the load succeeded; measure sends the
  // line above to /dev/null, so it shows only when run by hand.
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Checked first: the program starts itself in this mode for each timed load, and such a child
  // must not generate files.
  if (argc == 3 && std::strcmp(argv[1], "--load") == 0) return loadOnce(argv[2]);
  const double targetMb = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 240;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  // A full path lets execvp start this same binary whatever the current folder or PATH.
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/skelvo-layers-XXXXXX";
  // mkdtemp replaces the X's in place, so folder is copied from pattern only afterwards.
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;
  const std::string shp = folder + "/roads.shp", geojson = folder + "/roads.geojson";
  long shpRoads = 0, jsonRoads = 0;
  const uint64_t minBytes = static_cast<uint64_t>(targetMb * 1e6);
  if (!writeShapefile(folder + "/roads", minBytes, shpRoads) || !writeGeoJson(geojson, minBytes, jsonRoads)) {
    std::fprintf(stderr, "layers: cannot write the files in %s\n", folder.c_str());
    return 1;
  }
  // Without ogrinfo the exec fails, the child exits with 127 and ok stays false.
  const bool haveGdal = measure({"ogrinfo", "--version"}).ok;

  std::printf("Shapefile indexing: %.1f MB .shp (%ld roads of %d points, geographic), best of %d\n",
              fileMb(shp), shpRoads, pointsPerRoad, rounds);
  // best starts a new process each round and pairs the shortest time with the highest peak, which
  // may come from different rounds.
  report("geo::loadLayer", best({self, "--load", shp}, rounds), fileMb(shp));
  if (haveGdal) {
    report("ogrinfo -ro -al -so (header and .shx only)", best({"ogrinfo", "-ro", "-al", "-so", shp}, rounds),
           fileMb(shp));
    report("ogrinfo -ro -al -q -geom=NO (every record)",
           best({"ogrinfo", "-ro", "-al", "-q", "-geom=NO", "-fields=NO", shp}, rounds), fileMb(shp));
  }

  std::printf("GeoJSON loading: %.1f MB (%ld roads of %d points), best of %d\n", fileMb(geojson), jsonRoads,
              pointsPerRoad, rounds);
  report("geo::loadLayer", best({self, "--load", geojson}, rounds), fileMb(geojson));
  if (haveGdal) {
    report("ogrinfo -ro -al -so", best({"ogrinfo", "-ro", "-al", "-so", geojson}, rounds), fileMb(geojson));
  } else {
    std::printf("  (ogrinfo not found: install gdal-bin for GDAL's figures)\n");
  }

  // With an error code remove_all reports failure instead of throwing, so a failed cleanup does
  // not spoil a finished run.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
