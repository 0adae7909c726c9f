/*
 * Checks the text that route::toGpx writes for a route::Result, first against literal strings and
 * then by having two outside programs read it. The snapped points become lettered wpt elements,
 * the path becomes one track, and lengthM goes into the track's name in kilometres. The literal
 * tests call toGpx directly. The last test writes a file, runs gpsbabel and ogrinfo on it, and
 * parses both outputs into the same GpxContent, so one set of expectations serves both. The locale
 * test changes process-wide state and restores it through a guard object.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <sstream>

#include "common/util.h"
#include "geo/route.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using geo::makeVtx;

// Grid points whose degrees were worked out apart from the code:
// lat = atan(sinh(pi (1 - 2 y / 2^32))), lon = x / 2^32 * 360 - 180.
const geo::Vtx jakarta = makeVtx(3421657279u, 2221597309u);    // -6.1999999505, 106.7999999877
const geo::Vtx nearby = makeVtx(3421700000u, 2221500000u);     // -6.1918912488, 106.8035808206
const geo::Vtx zero = makeVtx(2147483648u, 2147483648u);       // 0, 0
const geo::Vtx northWest = makeVtx(0u, 3980u);                 // 85.0511000012, -180
// One grid step short of 180 degrees, about 8.4e-8, which still prints as 179.9999999 at seven
// decimals instead of rounding up to 180.
const geo::Vtx southEast = makeVtx(4294967295u, 4294963315u);  // -85.0510999939, 179.9999999162

// The path holds a middle point that snapped lacks, so a mix-up of the two lists would show in the
// output.
route::Result twoWaypoints() {
  route::Result r;
  r.ok = true;
  r.lengthM = 1234;
  r.snapped = {jakarta, nearby};
  r.path = {jakarta, zero, nearby};
  return r;
}

// Coordinates keep all seven decimals, trailing zeros included: -6.1999999505 rounds to
// -6.2000000.
const char* const twoWaypointsGpx =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"APRS Skelvo\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<wpt lat=\"-6.2000000\" lon=\"106.8000000\"><name>A</name></wpt>\n"
    "<wpt lat=\"-6.1918912\" lon=\"106.8035808\"><name>B</name></wpt>\n"
    "<trk><name>APRS Skelvo route 1.23 km</name><trkseg>\n"
    "<trkpt lat=\"-6.2000000\" lon=\"106.8000000\"/>\n"
    "<trkpt lat=\"0.0000000\" lon=\"0.0000000\"/>\n"
    "<trkpt lat=\"-6.1918912\" lon=\"106.8035808\"/>\n"
    "</trkseg></trk>\n"
    "</gpx>\n";

TEST(Gpx, WaypointsAndTrack) { EXPECT_EQ(route::toGpx(twoWaypoints()), twoWaypointsGpx); }

// With no points and zero length there are no wpt lines, but the track, its name and an empty
// segment are still written.
TEST(Gpx, EmptyResultIsAWholeDocument) {
  EXPECT_EQ(route::toGpx(route::Result()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<gpx version=\"1.1\" creator=\"APRS Skelvo\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
            "<trk><name>APRS Skelvo route 0.00 km</name><trkseg>\n"
            "</trkseg></trk>\n"
            "</gpx>\n");
}

TEST(Gpx, EdgesOfTheGrid) {
  route::Result r;
  r.path = {northWest, southEast};
  const std::string gpx = route::toGpx(r);
  EXPECT_NE(gpx.find("<trkpt lat=\"85.0511000\" lon=\"-180.0000000\"/>\n"), std::string::npos) << gpx;
  EXPECT_NE(gpx.find("<trkpt lat=\"-85.0511000\" lon=\"179.9999999\"/>\n"), std::string::npos) << gpx;
}

// Metres are divided by 1000 and rounded, not cut off: 12345.6 gives 12.35, and 999.999 carries
// over to 1.00.
TEST(Gpx, LengthInKilometresWithTwoDecimals) {
  struct Case {
    double metres;
    const char* name;
  } cases[] = {
      {0, "APRS Skelvo route 0.00 km"},
      {1234, "APRS Skelvo route 1.23 km"},
      {12345.6, "APRS Skelvo route 12.35 km"},
      {999.999, "APRS Skelvo route 1.00 km"},
      {4003.5, "APRS Skelvo route 4.00 km"},  // 4.0035 is stored a little below
      {1234567.8, "APRS Skelvo route 1234.57 km"},
  };
  for (const Case& c : cases) {
    route::Result r;
    r.lengthM = c.metres;
    // The surrounding tags are part of the search, so extra characters before or after the name
    // fail it.
    EXPECT_NE(route::toGpx(r).find(std::string("<trk><name>") + c.name + "</name>"), std::string::npos)
        << c.metres;
  }
}

TEST(Gpx, TwentySeventhWaypointIsAAgain) {
  route::Result r;
  r.snapped.assign(27, zero);
  const std::vector<std::string> lines = split(route::toGpx(r), '\n');
  ASSERT_GT(lines.size(), 29u);
  EXPECT_EQ(lines[2], "<wpt lat=\"0.0000000\" lon=\"0.0000000\"><name>A</name></wpt>");
  EXPECT_EQ(lines[27], "<wpt lat=\"0.0000000\" lon=\"0.0000000\"><name>Z</name></wpt>");
  EXPECT_EQ(lines[28], "<wpt lat=\"0.0000000\" lon=\"0.0000000\"><name>A</name></wpt>");
}

// The C library's numeric locale switched for one test, back to "C" after.
struct NumericLocale {
  // setlocale returns null and leaves the locale as it was when the name is not installed; ok
  // records that.
  explicit NumericLocale(const char* name) : ok(std::setlocale(LC_NUMERIC, name) != nullptr) {}
  // Runs on an early return from a failed ASSERT too, so later tests in the process do not inherit
  // the decimal comma.
  ~NumericLocale() { std::setlocale(LC_NUMERIC, "C"); }
  bool ok;
};

TEST(Gpx, DecimalPointUnderACommaLocale) {
  NumericLocale indonesian("id_ID.UTF-8");
  ASSERT_TRUE(indonesian.ok) << "the id_ID.UTF-8 locale is missing; scripts/setup generates it";
  char printed[32];
  // Proves that the locale really changes printf; without this the comparison below could pass
  // with no comma ever in play.
  std::snprintf(printed, sizeof printed, "%.2f", 1.25);
  ASSERT_STREQ(printed, "1,25") << "printf in this locale should write a decimal comma";
  const std::string gpx = route::toGpx(twoWaypoints());
  EXPECT_EQ(gpx, twoWaypointsGpx);
  EXPECT_EQ(gpx.find(','), std::string::npos);
}

// [SECTION] Read back by GPSBabel and GDAL

struct GpxPoint {
  double lat = 0, lon = 0;
  // Exact comparison of doubles, used only between the two readers' results.
  bool operator==(const GpxPoint&) const = default;
};

// What a reader found: the named waypoints and the track's points.
struct GpxContent {
  std::vector<std::string> names;
  std::vector<GpxPoint> waypoints, track;
  std::string trackName;
};

// The text of name="..." in a line, "" when absent.
std::string attribute(const std::string& line, const std::string& name) {
  // The leading space keeps a longer attribute name that merely ends in this one from matching.
  const size_t at = line.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  // Skips the space, the equals sign and the opening quote around the name: 6 characters for lat.
  const size_t begin = at + name.size() + 3;
  return line.substr(begin, line.find('"', begin) - begin);
}

// The text between <name> and </name> in a line, "" when absent.
std::string nameElement(const std::string& line) {
  const size_t begin = line.find("<name>");
  return begin == std::string::npos ? "" : line.substr(begin + 6, line.find("</name>") - begin - 6);
}

// GPSBabel's own GPX rewrite of the file, which prints 9 decimals.
GpxContent readWithGpsbabel(const std::string& path) {
  CommandResult run = runCommand({"gpsbabel", "-w", "-t", "-i", "gpx", "-f", path, "-o", "gpx", "-F", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  GpxContent content;
  bool inTrack = false;
  for (const std::string& line : split(run.output, '\n')) {
    // Stays set once the track starts, so this relies on the waypoints coming first in the output.
    // From then on a name belongs to the track.
    inTrack = inTrack || line.find("<trk>") != std::string::npos;
    if (line.find("<wpt ") != std::string::npos || line.find("<trkpt ") != std::string::npos) {
      // stod throws on the empty string that attribute returns for a missing value, so a point
      // without coordinates cannot pass as 0, 0.
      GpxPoint p{std::stod(attribute(line, "lat")), std::stod(attribute(line, "lon"))};
      (inTrack ? content.track : content.waypoints).push_back(p);
    } else if (line.find("<name>") != std::string::npos) {
      (inTrack ? content.trackName : content.names.emplace_back()) = nameElement(line);
    }
  }
  return content;
}

// GDAL's GPX driver through ogrinfo: its waypoints and tracks layers, whose
// geometries it prints as "POINT (lon lat)" and "MULTILINESTRING ((lon lat,...))".
GpxContent readWithOgrinfo(const std::string& path) {
  CommandResult run = runCommand({"ogrinfo", "-q", "-ro", path, "waypoints", "tracks"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  GpxContent content;
  const std::string nameField = "  name (String) = ";
  bool inTracks = false;
  for (const std::string& line : split(run.output, '\n')) {
    // rfind with position 0 can match only at the start of the line, making it a prefix test.
    // Layers are printed in the order asked for, waypoints before tracks.
    inTracks = inTracks || line.rfind("Layer name: tracks", 0) == 0;
    if (line.rfind(nameField, 0) == 0) {
      (inTracks ? content.trackName : content.names.emplace_back()) = line.substr(nameField.size());
    } else if (line.rfind("  POINT (", 0) == 0 || line.rfind("  MULTILINESTRING ((", 0) == 0) {
      // The last opening and first closing parenthesis enclose the bare coordinate list in both
      // geometry forms: "MULTILINESTRING ((106.8 -6.2,0 0))" yields "106.8 -6.2,0 0". This suits a
      // track of a single segment.
      const size_t open = line.rfind('(');
      for (const std::string& pair : split(line.substr(open + 1, line.find(')') - open - 1), ',')) {
        std::istringstream numbers(pair);
        GpxPoint p;
        // Longitude comes first here, unlike in GpxPoint. A pair that does not parse is dropped
        // and then shows up as a wrong count in the test.
        if (numbers >> p.lon >> p.lat) (inTracks ? content.track : content.waypoints).push_back(p);
      }
    }
  }
  return content;
}

TEST(Gpx, ReadBackByGpsbabelAndGdal) {
  ASSERT_TRUE(haveProgram("gpsbabel")) << "gpsbabel is missing; scripts/setup installs it";
  ASSERT_TRUE(haveProgram("ogrinfo")) << "ogrinfo is missing; scripts/setup installs it";
  route::Result r;
  r.lengthM = 98765.4;
  r.snapped = {jakarta, nearby, northWest};
  r.path = {jakarta, zero, northWest, southEast, nearby};
  TempDir dir;
  const std::string path = dir.file("route.gpx");
  ASSERT_TRUE(writeFile(path, route::toGpx(r)));

  const GpxContent babel = readWithGpsbabel(path), gdal = readWithOgrinfo(path);
  for (const GpxContent* read : {&babel, &gdal}) {
    EXPECT_EQ(read->names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(read->trackName, "APRS Skelvo route 98.77 km");
    ASSERT_EQ(read->waypoints.size(), r.snapped.size());
    // Guards the indexing in the loop below, which runs over r.path.
    ASSERT_EQ(read->track.size(), r.path.size());
    // Seven decimals: within half of the last digit of the grid point's degrees.
    for (size_t i = 0; i < r.path.size(); i++) {
      geo::LatLon exact = geo::toLatLon(r.path[i]);
      // The tolerance is slightly above the 5e-8 rounding limit to leave room for floating-point
      // error.
      EXPECT_NEAR(read->track[i].lat, exact.lat, 5.01e-8) << i;
      EXPECT_NEAR(read->track[i].lon, exact.lon, 5.01e-8) << i;
    }
  }
  // Exact equality holds although the programs print different numbers of decimals, since added
  // trailing zeros parse to the same double.
  EXPECT_EQ(babel.waypoints, gdal.waypoints);
  EXPECT_EQ(babel.track, gdal.track);
}

}  // namespace
