// The attribute rules (one-way text, road classes) and the .dbf cells behind
// them, in files written by shapelib's dbfadd.
#include <gtest/gtest.h>

#include "geo/layer.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// The whole text is compared, with surrounding whitespace and letter case ignored: "\tTRUE\r\n"
// gives 1 but "yes please" gives 0. The first letter alone can't decide, since "True" means 1
// while "T" means -1. Text that is not recognised, such as "2" or "+1", falls back to 0, as empty
// text does.
TEST(AttributeRules, OneWayText) {
  struct Case {
    const char* text;
    int direction;
  } cases[] = {
      {"1", 1},          {"F", 1},  {"f", 1},  {"YES", 1}, {" yes ", 1},      {"True", 1},
      {"\tTRUE\r\n", 1}, {"T", -1}, {"t", -1}, {"-1", -1}, {"Reverse", -1},   {"B", 0},
      {"NO", 0},         {"0", 0},  {"", 0},   {"2", 0},   {"yes please", 0}, {"+1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(geo::parseOneway(c.text), c.direction) << "'" << c.text << "'";
}

// Only whole class names are refused, after trimming and ignoring case, so "footway_link" and
// "foot way" stay routable. An empty class is routable too.
TEST(AttributeRules, RoadClasses) {
  for (const char* footway :
       {"footway", "FOOTWAY", " Path ", "steps", "Pedestrian", "cycleway", "bridleway"}) {
    EXPECT_FALSE(geo::isRoutableClass(footway)) << footway;
  }
  for (const char* road : {"Primary", "", "residential", "track", "footway_link", "foot way"}) {
    EXPECT_TRUE(geo::isRoutableClass(road)) << road;
  }
}

// One point per row, and one point more than the .dbf has rows.
TEST(DbfCells, ReadTrimmedAtTheirWidthAndEmptyBeyondTheFile) {
  // The first three texts are what dbfadd writes; the last three members are what the layer must
  // report for that row.
  struct Row {
    const char *name, *oneway, *roadClass;
    const char* expectedName;
    int direction;
    bool routable;
  } rows[] = {
      {"  Jalan Thamrin  ", " yes ", "Primary", "Jalan Thamrin", 1, true},
      {"Gang", "f", "FOOTWAY", "Gang", 1, false},
      {"Tangga", "t", "steps", "Tangga", -1, false},
      {"Tol", "-1", "", "Tol", -1, true},
      {"Dua arah", "B", "footway", "Dua arah", 0, false},
      {"", "NO", "path ", "", 0, false},
      {"Nol", "0", "track", "Nol", 0, true},
      {"Kosong", "", "cycleway", "Kosong", 0, false},
      {"A name longer than its column", "REVERSE", "pedestrian", "A name longer than i", -1, false},
  };
  TempDir dir;
  const std::string base = dir.file("cells");
  ASSERT_EQ(runCommand({"shpcreate", base, "point"}).exitCode, 0);
  // The widths matter to the expected values: NAME cuts the last row's text to its first 20
  // characters, "A name longer than i", while "REVERSE" just fills the 7 of ONEWAY.
  ASSERT_EQ(
      runCommand({"dbfcreate", base, "-s", "NAME", "20", "-s", "ONEWAY", "7", "-s", "FCLASS", "11"}).exitCode,
      0);
  for (const Row& row : rows) {
    // Shapes and .dbf rows are paired by position, so each pass must add one of both to keep
    // feature i on row i.
    ASSERT_EQ(runCommand({"shpadd", base, "106.8", "-6.2"}).exitCode, 0);
    ASSERT_EQ(runCommand({"dbfadd", base, row.name, row.oneway, row.roadClass}).exitCode, 0);
  }
  ASSERT_EQ(runCommand({"shpadd", base, "106.9", "-6.3"}).exitCode, 0);  // no row for this one

  geo::Layer layer;
  ASSERT_TRUE(geo::loadLayer(base + ".shp", layer)) << layer.error;
  const size_t n = std::size(rows);
  ASSERT_EQ(layer.features.size(), n + 1);
  for (size_t i = 0; i < n; i++) {
    EXPECT_EQ(layer.featureName(i), rows[i].expectedName) << i;
    EXPECT_EQ(layer.oneway(i), rows[i].direction) << i;
    EXPECT_EQ(layer.routable(i), rows[i].routable) << i;
  }
  // Feature n has a shape but no row, and reads as if its cells were empty: no name, direction 0,
  // routable.
  EXPECT_EQ(layer.featureName(n), "");
  EXPECT_EQ(layer.oneway(n), 0);
  EXPECT_TRUE(layer.routable(n));
  EXPECT_EQ(layer.featureName(n + 1), "");  // no such feature
}

TEST(DbfCells, LayersWithoutColumnsOrDbf) {
  TempDir dir;
  const std::string base = dir.file("bare");
  ASSERT_EQ(runCommand({"shpcreate", base, "point"}).exitCode, 0);
  ASSERT_EQ(runCommand({"shpadd", base, "106.8", "-6.2"}).exitCode, 0);
  // This load has to come before dbfcreate below, while the base name still has no .dbf beside it.
  geo::Layer noDbf;
  ASSERT_TRUE(geo::loadLayer(base + ".shp", noDbf)) << noDbf.error;
  EXPECT_FALSE(noDbf.dbf.data);

  // ONEWAY2 holds 1, so a column look-up that accepted a mere prefix would report direction 1
  // instead of the expected 0.
  ASSERT_EQ(runCommand({"dbfcreate", base, "-s", "LABEL", "10", "-n", "ONEWAY2", "3", "0"}).exitCode, 0);
  ASSERT_EQ(runCommand({"dbfadd", base, "Nama lain", "1"}).exitCode, 0);
  geo::Layer otherColumns;
  ASSERT_TRUE(geo::loadLayer(base + ".shp", otherColumns)) << otherColumns.error;
  EXPECT_TRUE(otherColumns.dbf.data);
  for (const geo::Layer* layer : {&noDbf, &otherColumns}) {
    EXPECT_EQ(layer->featureName(0), "");
    EXPECT_EQ(layer->oneway(0), 0);
    EXPECT_TRUE(layer->routable(0));
  }
}

}  // namespace
