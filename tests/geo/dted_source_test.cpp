// The DTED source over folders and ZIP archives: cell names, the folder
// layouts that are found, archives made by zip and 7z (stored, deflated,
// Deflate64, bzip2), archives damaged on purpose, archives past 2 GiB, cell
// keys at the date line, and the least-recently-used cache.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <thread>

#include "common/util.h"
#include "geo/dted.h"
#include "tests/support/dted_cells.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// Level-0 cells with a height pattern of their own per corner.
int heightAt(int lat, int lon, int col, int row) { return (lat * 7 + lon * 3 + col * 2 + row) % 2000; }

void makeCell(const std::string& path, int lat, int lon, int level = 0) {
  ASSERT_EQ(
      makeDtedCell(path, lat, lon, level, [=](int col, int row) { return heightAt(lat, lon, col, row); }), "")
      << path;
}

// Runs a program inside a folder, so that archive member names are relative.
CommandResult runIn(const std::string& folder, std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", folder});
  return runCommand(argv);
}

uint32_t le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
void put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<char>(v >> (8 * i));
}
void put16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}

// Positions of the parts of an archive (ZIP's own layout: the end record,
// the central directory and its records).
struct ZipLayout {
  size_t end = 0;        // end-of-central-directory record
  size_t directory = 0;  // first central-directory record
  std::vector<size_t> records;
};
ZipLayout layout(const std::string& zip) {
  ZipLayout l;
  l.end = zip.rfind(std::string("PK\x05\x06", 4));
  l.directory = le32(zip, l.end + 16);
  for (size_t at = l.directory; at < l.end && le32(zip, at) == 0x02014B50;) {
    l.records.push_back(at);
    at += 46 + (static_cast<uint8_t>(zip[at + 28]) | static_cast<uint8_t>(zip[at + 29]) << 8) +
          (static_cast<uint8_t>(zip[at + 30]) | static_cast<uint8_t>(zip[at + 31]) << 8) +
          (static_cast<uint8_t>(zip[at + 32]) | static_cast<uint8_t>(zip[at + 33]) << 8);
  }
  return l;
}

// Two level-0 cells in a folder, and the heights each must show.
struct TwoCells : ::testing::Test {
  void SetUp() override {
    makeCell(dir.file("cells/E106/S07.DT0"), -7, 106);
    makeCell(dir.file("cells/W001/N51.DT0"), 51, -1);
  }
  void expectCells(dted::Source& source) {
    for (auto [lat, lon] : {std::pair{-7, 106}, {51, -1}}) {
      auto tile = source.tile(lat, lon);
      ASSERT_TRUE(tile) << lat << "," << lon;
      ASSERT_EQ(tile->rows, 121);
      for (auto [col, row] : {std::pair{0, 0}, {5, 100}, {tile->cols - 1, 120}}) {
        EXPECT_EQ(tile->height(col, row), heightAt(lat, lon, col, row)) << lat << "," << lon;
      }
    }
  }
  std::string zip(const std::vector<std::string>& options) {
    std::string archive = dir.file("cells.zip");
    std::remove(archive.c_str());
    std::vector<std::string> argv = {"zip", "-q", "-r"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {archive, "E106", "W001"});
    EXPECT_EQ(runIn(dir.file("cells"), argv).exitCode, 0);
    return archive;
  }
  TempDir dir;
};

TEST(DtedNames, CellNamesFromTheLastTwelveCharacters) {
  struct Case {
    const char* path;
    bool ok;
    int lat, lon;
  } cases[] = {
      {"root/e106\\s07.dt1", true, -7, 106}, {"/x/W180/N90.DT2", true, 90, -180},
      {"AE106/S07.DT0", true, -7, 106},      {"E000/N00.DTx", true, 0, 0},
      {"E181/N10.DT1", false, 0, 0},         {"E010/N91.DT1", false, 0, 0},
      {"E106/S7.DT1", false, 0, 0},          {"E106/S07.DEM", false, 0, 0},
      {"X106/S07.DT1", false, 0, 0},         {"E1O6/S07.DT1", false, 0, 0},
      {"E106S07.DT1", false, 0, 0},          {"E106/Q07.DT1", false, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t lat = 0, lon = 0;
    EXPECT_EQ(dted::parseTileName(c.path, lat, lon), c.ok) << c.path;
    if (c.ok) {
      EXPECT_EQ(std::pair(lat, lon), std::pair(c.lat, c.lon)) << c.path;
    }
  }
}

TEST(DtedNames, KeysAreDistinctAcrossTheDateLine) {
  // E180 of one row and W180 of the next row north are different cells.
  EXPECT_NE(dted::cellKey(10, 180), dted::cellKey(11, -180));
  EXPECT_EQ(dted::cellKey(-90, -180), 0);
  TempDir dir;
  ASSERT_EQ(makeDtedCell(dir.file("E180/N10.DT0"), 10, 180, 0, [](int, int) { return 100; }), "");
  ASSERT_EQ(makeDtedCell(dir.file("W180/N11.DT0"), 11, -180, 0, [](int, int) { return 200; }), "");
  dted::Source source;
  ASSERT_TRUE(source.open(dir.path));
  EXPECT_EQ(source.index.size(), 2u);
  ASSERT_TRUE(source.tile(10, 180));
  ASSERT_TRUE(source.tile(11, -180));
  EXPECT_EQ(source.tile(10, 180)->height(3, 3), 100);
  EXPECT_EQ(source.tile(11, -180)->height(3, 3), 200);
}

TEST_F(TwoCells, FolderTreesOneOrTwoLevelsDown) {
  dted::Source source;
  ASSERT_TRUE(source.open(dir.file("cells")));
  EXPECT_EQ(source.index.size(), 2u);
  expectCells(source);
  EXPECT_EQ(source.index.begin()->second.path.rfind(dir.file("cells/"), 0), 0u);

  // root/data/E106/S07.DT0 is found from root.
  ASSERT_EQ(rename(dir.file("cells").c_str(), dir.file("data").c_str()), 0);
  makeDirs(dir.file("cells"));
  ASSERT_EQ(rename(dir.file("data").c_str(), dir.file("cells/data").c_str()), 0);
  ASSERT_TRUE(source.open(dir.file("cells")));
  expectCells(source);

  // A root whose own four-letter folders hold a cell never looks deeper.
  makeCell(dir.file("cells/E010/N00.DT0"), 0, 10);
  ASSERT_TRUE(source.open(dir.file("cells")));
  EXPECT_EQ(source.index.size(), 1u);

  // Folders whose names are not four bytes long are not cell folders.
  TempDir other;
  makeCell(other.file("E0106/S07.DT0"), -7, 106);
  EXPECT_FALSE(source.open(other.path));
  EXPECT_FALSE(source.open(other.file("missing")));
  EXPECT_TRUE(source.index.empty());
}

TEST_F(TwoCells, ZipArchivesStoredDeflatedAndWithAComment) {
  for (auto options : {std::vector<std::string>{"-0"}, {"-9"}}) {
    std::string archive = zip(options);
    dted::Source source;
    ASSERT_TRUE(source.open(archive)) << options[0];
    EXPECT_EQ(source.index.size(), 2u);
    for (const auto& [key, entry] : source.index) {
      EXPECT_TRUE(entry.path.empty());
      EXPECT_EQ(entry.method, options[0] == "-0" ? 0 : 8);
    }
    // 3428 header bytes and one record of 2 * 121 + 12 bytes per line: 121
    // lines in the south, 61 north of 50 degrees.
    EXPECT_EQ(source.index.at(dted::cellKey(-7, 106)).uncompressedSize, 34162u);
    EXPECT_EQ(source.index.at(dted::cellKey(51, -1)).uncompressedSize, 18922u);
    expectCells(source);
  }

  // A comment after the end record, as long as it may be.
  std::string archive = zip({"-9"});
  CommandResult commented =
      runCommand({"sh", "-c", "zip -q -z \"$1\"", "sh", archive}, std::string(65535, 'c'));
  ASSERT_EQ(commented.exitCode, 0) << commented.output;
  dted::Source source;
  ASSERT_TRUE(source.open(archive));
  expectCells(source);
}

TEST_F(TwoCells, UnsupportedMethodsGiveNullCells) {
  std::string bzip2 = zip({"-Z", "bzip2"});
  dted::Source source;
  ASSERT_TRUE(source.open(bzip2));
  EXPECT_EQ(source.index.begin()->second.method, 12);
  EXPECT_FALSE(source.tile(-7, 106));
  EXPECT_FALSE(source.tile(51, -1));

  std::string deflate64 = dir.file("deflate64.zip");
  CommandResult packed =
      runIn(dir.file("cells"), {"7z", "a", "-bd", "-tzip", "-mm=Deflate64", deflate64, "E106"});
  ASSERT_EQ(packed.exitCode, 0) << packed.output;
  ASSERT_TRUE(source.open(deflate64));
  EXPECT_EQ(source.index.begin()->second.method, 9);
  EXPECT_FALSE(source.tile(-7, 106));
  EXPECT_EQ(source.cache.size(), 1u);  // remembered as unreadable
}

TEST_F(TwoCells, DamagedArchivesAreCheckedBeforeTheyAreRead) {
  std::string good;
  ASSERT_TRUE(readFile(zip({"-9"}), good));
  ZipLayout at = layout(good);
  ASSERT_EQ(at.records.size(), 4u);  // two folders, two cells
  size_t cell = at.records[1];       // E106/S07.DT0 follows its folder
  std::string broken = dir.file("broken.zip");
  auto open = [&](const std::string& bytes, dted::Source& source) {
    EXPECT_TRUE(writeFile(broken, bytes));
    return source.open(broken);
  };
  dted::Source source;

  std::string bytes = good;
  put32(bytes, at.end + 16, static_cast<uint32_t>(good.size() + 1));  // directory past the end
  EXPECT_FALSE(open(bytes, source));
  bytes = good;
  put32(bytes, at.end + 12, static_cast<uint32_t>(good.size()));  // directory longer than the file
  EXPECT_FALSE(open(bytes, source));
  bytes = good;
  put32(bytes, at.end, 0);  // no end record at all
  EXPECT_FALSE(open(bytes, source));
  EXPECT_TRUE(source.index.empty());  // and never read as a folder

  // A record whose name runs past the directory ends the walk there.
  bytes = good;
  put16(bytes, at.records[0] + 28, 0xFFFF);
  EXPECT_FALSE(open(bytes, source));
  // One whose comment runs past it: its own cell is kept, the walk stops.
  bytes = good;
  put16(bytes, cell + 32, 0xFFFF);
  EXPECT_TRUE(open(bytes, source));
  EXPECT_EQ(source.index.size(), 1u);
  EXPECT_TRUE(source.tile(-7, 106));

  // Members indexed but unreadable: a null tile each, nothing read past the file.
  struct Case {
    const char* what;
    size_t field;
    uint32_t value;
  } members[] = {
      {"larger than 64 MiB", 24, 0x4000001},
      {"stored size larger than 64 MiB", 20, 0x4000001},
      {"local header past the end", 42, 0xFFFFFFF0},
      {"data past the end", 20, 0x3000000},
      {"local header elsewhere", 42, 1},
      {"inflates short", 24, 34163},
  };
  for (const Case& c : members) {
    bytes = good;
    put32(bytes, cell + c.field, c.value);
    ASSERT_TRUE(open(bytes, source)) << c.what;
    EXPECT_FALSE(source.tile(-7, 106)) << c.what;
    EXPECT_TRUE(source.tile(51, -1)) << c.what;
  }
}

// An archive of 2.2 GiB (a sparse file) whose cell lies past 2 GiB: the
// archive zip made, moved there, with its offsets moved along. unzip reads
// the same cell from it.
TEST_F(TwoCells, ArchivesPastTwoGigabytes) {
  std::string small;
  ASSERT_TRUE(readFile(zip({"-0"}), small));
  ZipLayout at = layout(small);
  const uint32_t shift = 0x8C000000u;  // 2.19 GiB
  std::string directory = small.substr(at.directory);
  for (size_t record : at.records) {
    size_t field = record - at.directory + 42;
    put32(directory, field, le32(directory, field) + shift);
  }
  put32(directory, at.end - at.directory + 16, static_cast<uint32_t>(at.directory) + shift);

  std::string big = dir.file("big.zip");
  FILE* file = fopen(big.c_str(), "wb");
  ASSERT_TRUE(file);
  ASSERT_EQ(fwrite("PK", 1, 2, file), 2u);  // begins like an archive; the rest up to shift is a hole
  ASSERT_EQ(fseeko(file, shift, SEEK_SET), 0);
  ASSERT_EQ(fwrite(small.data(), 1, at.directory, file), at.directory);
  ASSERT_EQ(fwrite(directory.data(), 1, directory.size(), file), directory.size());
  ASSERT_EQ(fclose(file), 0);

  CommandResult unzipped = runCommand({"unzip", "-p", big, "E106/S07.DT0"});
  std::string cell;
  ASSERT_TRUE(readFile(dir.file("cells/E106/S07.DT0"), cell));
  ASSERT_EQ(unzipped.output.size(), cell.size()) << unzipped.output.substr(0, 300);
  EXPECT_TRUE(unzipped.output == cell);

  dted::Source source;
  ASSERT_TRUE(source.open(big));
  EXPECT_GT(source.index.begin()->second.localHeaderOffset, 0x80000000u);
  expectCells(source);
}

TEST_F(TwoCells, PlainFilesLargerThanAnyCellAreRefused) {
  std::string file = dir.file("cells/E106/S07.DT0");
  ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(dted::maxCellBytes) + 1), 0);
  dted::Source source;
  ASSERT_TRUE(source.open(dir.file("cells")));
  std::string bytes = "untouched";
  EXPECT_FALSE(dted::readTileBytes(source.root, source.index.at(dted::cellKey(-7, 106)), bytes));
  EXPECT_EQ(bytes, "untouched");
  EXPECT_FALSE(source.tile(-7, 106));
  // At the largest size a cell can be it is read (its tail is zeros).
  ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(dted::maxCellBytes)), 0);
  EXPECT_TRUE(dted::readTileBytes(source.root, source.index.at(dted::cellKey(-7, 106)), bytes));
  EXPECT_EQ(bytes.size(), dted::maxCellBytes);
}

TEST_F(TwoCells, CacheDropsTheLeastRecentlyUsedCell) {
  makeCell(dir.file("cells/E010/N00.DT0"), 0, 10);
  dted::Source source;
  ASSERT_TRUE(source.open(dir.file("cells")));
  const size_t cellBytes = 121 * 121 * 2;
  source.cacheLimitBytes = 2 * cellBytes;  // room for two cells

  auto first = source.tile(-7, 106);
  auto second = source.tile(51, -1);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(source.tile(-7, 106), first);  // cached: the same cell, not decoded again
  ASSERT_TRUE(source.tile(0, 10));         // drops (51, -1), the one used longest ago
  EXPECT_EQ(source.cache.size(), 2u);
  EXPECT_EQ(source.cacheBytes, 2 * cellBytes);
  EXPECT_TRUE(source.cache.count(dted::cellKey(-7, 106)));
  EXPECT_FALSE(source.cache.count(dted::cellKey(51, -1)));
  EXPECT_EQ(source.tile(-7, 106), first);
  EXPECT_EQ(second->height(5, 100), heightAt(51, -1, 5, 100));  // still valid while held
  auto again = source.tile(51, -1);
  EXPECT_NE(again, second);
  EXPECT_EQ(again->heights, second->heights);

  // Cells that are not there count toward the entry bound and age the same way.
  source.cacheLimitEntries = 3;
  EXPECT_FALSE(source.tile(20, 20));
  EXPECT_FALSE(source.tile(21, 20));
  EXPECT_EQ(source.cache.size(), 3u);
  EXPECT_TRUE(source.cache.count(dted::cellKey(20, 20)));
  EXPECT_TRUE(source.cache.count(dted::cellKey(51, -1)));
  EXPECT_FALSE(source.tile(91, 0));  // no such cell at all: not even cached
  EXPECT_EQ(source.cache.size(), 3u);
}

TEST_F(TwoCells, ManyThreadsShareOneSource) {
  dted::Source source;
  ASSERT_TRUE(source.open(zip({"-9"})));
  source.cacheLimitBytes = 121 * 121 * 2;  // every other read evicts
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; i++) {
        bool south = (i + t) % 2 == 0;
        float metres = 0;
        double lat = south ? -6.5 : 51.5, lon = south ? 106.5 : -0.5;
        if (!source.elevation(lat, lon, metres) ||
            metres != heightAt(south ? -7 : 51, south ? 106 : -1, south ? 60 : 30, 60)) {
          wrong++;
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
  // Cells read by two threads at once are counted once.
  size_t held = 0;
  for (const auto& [key, cached] : source.cache)
    if (cached.tile) held += cached.tile->heights.size() * sizeof(int16_t);
  EXPECT_EQ(source.cacheBytes, held);
}

TEST_F(TwoCells, AReadThatNeverEndsHoldsUpNoOtherLookUp) {
  std::string archive = zip({"-0"});
  dted::Source source;
  ASSERT_TRUE(source.open(archive));
  auto cached = source.tile(51, -1);
  ASSERT_TRUE(cached);
  stallCellReads(archive);
  std::atomic<pid_t> reader{0};
  auto stalled = std::async(std::launch::async, [&] {
    reader = gettid();
    return source.tile(-7, 106);
  });
  ASSERT_TRUE(waitForStalledRead(reader));
  bool free = source.mutex.try_lock();
  if (free) {
    source.mutex.unlock();
    EXPECT_EQ(source.tile(51, -1), cached);
    // Opened again while the old archive's cell is still being read.
    ASSERT_TRUE(source.open(dir.file("cells")));
  }
  EXPECT_TRUE(free) << "the lock is held through the read";
  ASSERT_TRUE(releaseStalledRead(archive));
  EXPECT_FALSE(stalled.get());  // the FIFO had nothing to read
  // The old archive's null cell was not kept for the new index.
  if (free) expectCells(source);
}

}  // namespace
