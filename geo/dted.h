// DTED terrain: the cell source opened on a folder tree or a ZIP archive of
// level 0, 1 and 2 cells (.DT0, .DT1, .DT2), the decoded cells and their
// cache, and the elevation, great-circle points and line-of-sight profiles
// computed on top of them.
//
// Files: dted_source.cpp (names, folders, opening, the cache),
// dted_archive.cpp (ZIP archives and reading one cell's bytes),
// dted_tile.cpp (decoding a cell), dted_profile.cpp (elevation and profiles).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dted {

// The largest cell of any level: 3601 lines of 3601 points after the
// 3428 header bytes, each line with 12 bytes of its own. A plain cell file
// larger than this is refused before it is read.
constexpr size_t maxCellBytes = 3428 + 3601 * (2 * 3601 + 12);
// A ZIP member whose stored or inflated size exceeds this is refused.
constexpr uint32_t maxMemberBytes = 0x4000000;  // 64 MiB

// Where one indexed cell lives. The four numbers are 0 for a plain file.
struct IndexEntry {
  std::string path;                // UTF-8 path of a plain cell file; empty for a ZIP member
  uint32_t localHeaderOffset = 0;  // of the member's local file header in the archive
  uint32_t compressedSize = 0;     // bytes stored in the archive
  uint32_t uncompressedSize = 0;   // bytes after inflating
  uint16_t method = 0;             // ZIP method: 0 stored, 8 deflate; others are refused when read
};

// One entry of a folder listing.
struct DirEntry {
  std::string name;  // UTF-8
  bool isDir = false;
};

// One decoded cell. Immutable once made; shared by the cache and its readers.
struct Tile {
  int32_t cols = 0;  // longitude lines, west to east
  int32_t rows = 0;  // height points on each line, south to north
  // Metres, column by column: line c, point r is element c * rows + r.
  // Void points are 0.
  std::vector<int16_t> heights;

  int16_t height(int col, int row) const { return heights[static_cast<size_t>(col) * rows + row]; }
  // Bilinear height in metres at a point of this cell, whose south-west
  // corner is (floor(lat), floor(lon)); computed in single precision.
  float interpolate(double lat, double lon) const;
};

// One profile between two points; all three series have the sample count n
// and sample i lies at the fraction i / (n - 1) of the way from the first
// point to the second.
struct Profile {
  double lengthM = 0;             // great-circle length in metres
  std::vector<float> ground;      // ground height, metres (0 where no cell exists)
  std::vector<float> sight;       // the straight sight line between the two antenna heights, metres
  std::vector<float> terrain;     // ground plus the earth's bulge (equal to ground without curvature)
  int32_t firstBlocked = -1;      // first inner sample where sight runs below terrain; -1 when none
  int32_t minClearanceIndex = 0;  // inner sample of least sight - terrain; 0 without inner samples
};

// Key of the cell whose south-west corner is (lat, lon) in whole degrees,
// lat -90..90 and lon -180..180: every corner has its own key, E180 and
// W180 one degree further north included. Index and cache share it.
int cellKey(int lat, int lon);

// Recognises a cell file by the last 12 characters of its path, case and
// backslashes aside: E or W, three longitude digits, "/", N or S, two
// latitude digits, ".DT" and one more character. Latitude at most 90,
// longitude at most 180; S and W are negative.
bool parseTileName(const std::string& path, int32_t& lat, int32_t& lon);
// Entries of one folder without "." and ".."; symbolic links count as what
// they point to. Empty when the folder cannot be listed.
std::vector<DirEntry> listDir(const std::string& folder);
// The raw bytes of one indexed cell (a plain file, or a stored or deflated
// member of the archive at root); false when they cannot be had in full.
bool readTileBytes(const std::string& root, const IndexEntry& entry, std::string& out);
// Decodes DTED bytes into tile; false (tile untouched) when malformed.
bool parseTile(const std::string& bytes, Tile& tile);
// The point at fraction f of the great-circle arc from the first point to
// the second, degrees; the longitude comes out in -180..180.
void greatCirclePoint(double lat1, double lon1, double lat2, double lon2, double f, double& lat, double& lon);

// The terrain heights under one root: a folder tree of cell files or a ZIP
// archive of them. Cells are read and decoded on first use and kept in a
// cache bounded by bytes and entries that drops the least recently used
// cell first. `open` holds `mutex` for its whole run; `tile` holds it to
// look a cell up and to store it, but reads and decodes without it, so that
// a thread waiting for a cell never holds up another's cached look-ups
// (when two threads read the same cell at once, the first one stored
// stays). Every member function but `indexFolder` is safe from any thread;
// tiles handed out stay valid while held, after the cache dropped them too.
struct Source {
  // (Re)builds the index on path; true when at least one cell was indexed.
  bool open(const std::string& path);
  // Adds the cells of folder/XXXX/ (XXXX four bytes long) to the index;
  // a later file of the same cell replaces an earlier one. Called by open,
  // with mutex held.
  void indexFolder(const std::string& folder);
  // The decoded cell whose south-west corner is (lat, lon), or null when
  // it is not indexed, unreadable or malformed (remembered, not retried).
  // A cell read while the source is opened again is handed out but not
  // kept.
  std::shared_ptr<const Tile> tile(int lat, int lon);
  // Bilinear ground height in metres; false with 0 where no cell exists.
  bool elevation(double lat, double lon, float& metres);
  // Bilinear heights at every crossing of a row of latitude and a column
  // of longitude (degrees; a row or column that is not a number is left
  // out), row by row: metres holds the height, known is 1 where a cell
  // holds the point (0 and 0 elsewhere). Each run of rows and columns in
  // one cell looks the cell up once, so a lattice in order reads each of
  // its cells once, however few the cache can hold.
  void lattice(const std::vector<double>& lats, const std::vector<double>& lons, std::vector<float>& metres,
               std::vector<uint8_t>& known);
  // Ground, sight line and (with curvature) the earth's bulge for an
  // effective radius of 4/3 the earth's between two places, heights in
  // metres above sea level; one sample per 100 m, 200 to 4000 of them.
  Profile profile(double lat1, double lon1, double lat2, double lon2, double height1, double height2,
                  bool curvature);

  // A cached cell (null: not indexed, unreadable or malformed) and when it
  // was last asked for.
  struct Cached {
    std::shared_ptr<const Tile> tile;
    uint64_t lastUse = 0;
  };

  std::string root;                 // the path the source was opened on (UTF-8)
  std::map<int, IndexEntry> index;  // by cellKey
  std::map<int, Cached> cache;      // by cellKey
  size_t cacheBytes = 0;            // heights held by the cache, bytes
  // Bounds of the cache: ten level-2 cells, or a few hundred smaller ones.
  size_t cacheLimitBytes = size_t{256} << 20;
  size_t cacheLimitEntries = 2000;
  uint64_t useCount = 0;   // clock of Cached::lastUse
  uint64_t openCount = 0;  // calls of open so far
  std::mutex mutex;        // guards every member above
};

}  // namespace dted
