// The Shapefile reader against files made by GDAL and shapelib, and against
// hand-made damaged files; geometry and attributes are compared with what
// ogrinfo reads from the same files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/translate.h"
#include "geo/layer.h"
#include "tests/geo/layer_checks.h"
#include "tests/geo/shp_builder.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using geo::FeatureKind;

// Longitude comes first, as GeoJSON wants it, and extra is pasted in before the bracket closes:
// position(106.8, -6.2, ",25") gives [106.8000000,-6.2000000,25]. The caller supplies the comma.
std::string position(double lon, double lat, const char* extra = "") {
  return format("[%.7f,%.7f%s]", lon, lat, extra);
}

// properties is raw JSON without its outer braces, so the caller writes the quotes and commas. The
// last two braces close the geometry and then the feature.
std::string feature(const std::string& properties, const std::string& type, const std::string& coordinates) {
  return R"({"type":"Feature","properties":{)" + properties + R"(},"geometry":{"type":")" + type +
         R"(","coordinates":)" + coordinates + "}}";
}

std::string collection(const std::vector<std::string>& features) {
  std::string text = R"({"type":"FeatureCollection","features":[)";
  for (size_t i = 0; i < features.size(); i++) text += (i ? "," : "") + features[i];
  return text + "]}";
}

// A closed ring of a square of half-size r around (lon, lat), clockwise or not.
std::string ring(double lon, double lat, double r, bool clockwise) {
  // Read forwards, the corners run lower left, upper left, upper right, lower right and back to
  // lower left, which is clockwise with y pointing up.
  double xs[] = {-r, -r, r, r, -r}, ys[] = {-r, r, r, -r, -r};
  std::string text = "[";
  for (int i = 0; i < 5; i++) {
    // Counting the index down from 4 walks the same corners counterclockwise. Entries 0 and 4 are
    // the same corner, so the ring is closed in both directions.
    int k = clockwise ? i : 4 - i;
    text += (i ? "," : "") + position(lon + xs[k], lat + ys[k]);
  }
  return text + "]";
}

// A target coordinate system and a spot to draw the shapes around. lat and lon stay in degrees
// whatever the EPSG code, because they go into GeoJSON and ogr2ogr does the projecting.
struct Place {
  int epsg;
  double lat, lon;
  // What the loader must work out from the .prj. zone and south are compared for the other
  // projections too, where they must stay 0 and false.
  geo::Projection projection;
  int zone;
  bool south;
};

// Each kind of geometry in its own file, as a Shapefile holds one kind.
struct Source {
  const char* name;
  FeatureKind kind;
  const char* dimension;  // ogr2ogr -dim
  // A plain function pointer, so the lambdas in the table must not capture anything; the position
  // comes in as arguments.
  std::string (*text)(double lat, double lon);
  // Expected one-way direction and routability of each feature in order.
  std::vector<std::pair<int, bool>> rules;
};

// rules needs one entry per feature, in the order the features are written, since the test indexes
// it by feature number. A multi-part geometry is still one feature: the three points of "Tiga"
// share a single rule.
const Source sources[] = {
    {"points",
     FeatureKind::Point,
     "XYZ",
     [](double lat, double lon) {
       return collection({
           feature(R"("name":"Tugu Tani","oneway":"yes","highway":"primary")", "Point",
                   position(lon, lat, ",25")),
           feature(R"("name":"Caf\u00e9 \u6771\u4eac")", "Point", position(lon + 0.01, lat - 0.02, ",3")),
           feature(R"("highway":"footway")", "Point", position(lon - 0.03, lat + 0.01, ",0")),
       });
     },
     {{1, true}, {0, true}, {0, false}}},
    {"multipoints",
     FeatureKind::Point,
     "XYZ",
     [](double lat, double lon) {
       return collection({feature(R"("name":"Tiga")", "MultiPoint",
                                  "[" + position(lon, lat, ",1") + "," + position(lon + 0.02, lat, ",2") +
                                      "," + position(lon, lat + 0.02, ",3") + "]")});
     },
     {{0, true}}},
    {"lines",
     FeatureKind::Line,
     "XYM",
     [](double lat, double lon) {
       // Between them the two features check oneway "T" as against the digitised direction (-1),
       // "no" as both ways (0), and footway as not routable. The positions have no third number;
       // the M values come from the -dim option.
       return collection({
           feature(R"("name":"Jalan Sudirman","oneway":"T","highway":"residential")", "LineString",
                   "[" + position(lon, lat) + "," + position(lon + 0.01, lat + 0.005) + "," +
                       position(lon + 0.03, lat + 0.004) + "," + position(lon + 0.05, lat - 0.01) + "]"),
           feature(R"("name":"Dua bagian","oneway":"no","highway":"footway")", "MultiLineString",
                   "[[" + position(lon - 0.01, lat) + "," + position(lon - 0.02, lat - 0.02) + "],[" +
                       position(lon - 0.03, lat) + "," + position(lon - 0.04, lat + 0.01) + "," +
                       position(lon - 0.05, lat + 0.03) + "]]"),
       });
     },
     {{-1, true}, {0, false}}},
    {"polygons",
     FeatureKind::Polygon,
     "XY",
     [](double lat, double lon) {
       // Outer rings run clockwise and holes counterclockwise, the order a Shapefile uses. The
       // second feature has two outer rings and one hole, so three parts in a single record.
       return collection({
           feature(R"("name":"Taman")", "Polygon",
                   "[" + ring(lon, lat, 0.04, true) + "," + ring(lon, lat, 0.01, false) + "]"),
           feature(R"("name":"Pulau")", "MultiPolygon",
                   "[[" + ring(lon + 0.1, lat, 0.02, true) + "," + ring(lon + 0.1, lat, 0.005, false) +
                       "],[" + ring(lon - 0.1, lat, 0.02, true) + "]]"),
       });
     },
     {{0, true}, {0, true}}},
};

// Each UTM spot lies inside its zone: zone 48 spans 102 to 108 degrees east and holds 106.8, zone
// 49 spans 108 to 114 and holds 112.8. One is south and one north, so both hemispheres are read.
const Place places[] = {
    {4326, -6.2, 106.8, geo::Geographic, 0, false},
    {32748, -6.2, 106.8, geo::Utm, 48, true},
    {32649, 40.6, 112.8, geo::Utm, 49, false},
    {3857, 48.2, 16.4, geo::WebMercator, 0, false},
};

// Box containment with a slack in grid units.
bool inBox(const geo::Feature& f, geo::Vtx v, uint32_t slack) {
  // For the lower bound the slack is added to the vertex, because min - slack would wrap in
  // unsigned arithmetic for a box near zero. The upper bound is summed in 64 bits, so a box near
  // the top of the grid cannot wrap either.
  return geo::vtxX(v) + slack >= geo::vtxX(f.min) && geo::vtxX(v) <= geo::vtxX(f.max) + uint64_t(slack) &&
         geo::vtxY(v) + slack >= geo::vtxY(f.min) && geo::vtxY(v) <= geo::vtxY(f.max) + uint64_t(slack);
}

// Sixteen files, four sources at four places. Each goes from GeoJSON through ogr2ogr to a
// Shapefile, which is then read twice, by loadLayer and by ogrinfo, and the two readings are
// compared.
TEST(ShapefileFromGdal, GeometryAttributesAndBoxesMatchOgrinfo) {
  TempDir dir;
  for (const Place& place : places) {
    for (const Source& source : sources) {
      const std::string what = format("%s in EPSG:%d", source.name, place.epsg);
      const std::string src = dir.file(format("%s_%d.geojson", source.name, place.epsg));
      const std::string stem = format("%s_%d", source.name, place.epsg);
      const std::string shp = dir.file(stem + ".shp");
      writeText(src, source.text(place.lat, place.lon));
      std::string output;
      // ogr2ogr takes the destination before the source. Without the UTF-8 option the .dbf would
      // be written in a Latin code page that cannot hold the Japanese name. No source system is
      // given, as GeoJSON is already in WGS84.
      ASSERT_TRUE(ogr2ogr({"-f", "ESRI Shapefile", "-lco", "ENCODING=UTF-8", "-dim", source.dimension,
                           "-t_srs", format("EPSG:%d", place.epsg), shp, src},
                          &output))
          << output;

      geo::Layer layer;
      ASSERT_TRUE(geo::loadLayer(shp, layer)) << what << ": " << layer.error;
      EXPECT_EQ(layer.error, "");
      EXPECT_EQ(layer.name, stem + ".shp");
      EXPECT_EQ(layer.projection, place.projection) << what;
      EXPECT_EQ(layer.zone, place.zone) << what;
      EXPECT_EQ(layer.south, place.south) << what;

      std::vector<OgrFeature> expected = ogrinfoFeatures(shp);
      // This has to stop the test when it fails, since the loop below uses record numbers as
      // indexes into expected.
      ASSERT_EQ(layer.features.size(), expected.size()) << what;
      expectSameParts(layerParts(layer), ogrParts(expected), 1e-6, what);

      geo::Shape shape;
      const uint32_t slack = place.projection == geo::Utm ? 200 : 1;  // a UTM box edge bends a little
      for (size_t i = 0; i < layer.features.size(); i++) {
        const geo::Feature& f = layer.features[i];
        EXPECT_EQ(f.kind, source.kind) << what;
        // These files hold no null records, so feature and record numbers agree here. The shapelib
        // test below covers the case where they part.
        EXPECT_EQ(f.record, i) << what;
        const OgrFeature& ogr = expected[f.record];
        // ogrinfo prints an unset field as "(null)", while featureName gives an empty string, so
        // the one is mapped to the other before comparing. The third point has no name and takes
        // this path.
        std::string name = ogr.fields.at("name");
        EXPECT_EQ(layer.featureName(i), name == "(null)" ? "" : name) << what;
        EXPECT_EQ(layer.oneway(i), source.rules[i].first) << what << " feature " << i;
        EXPECT_EQ(layer.routable(i), source.rules[i].second) << what << " feature " << i;
        layer.geometry(i, shape);
        // Each vertex must lie in its feature's box, measured in grid units, and in the layer's
        // box, measured in degrees. The 1e-5 degrees allowed there is about a metre.
        for (geo::Vtx v : shape.points) {
          EXPECT_TRUE(inBox(f, v, slack)) << what << " feature " << i;
          geo::LatLon p = geo::toLatLon(v);
          EXPECT_TRUE(p.lat >= layer.minLat - 1e-5 && p.lat <= layer.maxLat + 1e-5) << what;
          EXPECT_TRUE(p.lon >= layer.minLon - 1e-5 && p.lon <= layer.maxLon + 1e-5) << what;
        }
      }
    }
  }
}

// shapelib's tools write records and cells exactly as given: null records,
// short and long columns, bytes that are not ASCII.
TEST(ShapefileFromShapelib, NullRecordsKeepTheRowsAndCellsStayAsTheyAre) {
  // Four records are written but only three become features, so feature numbers 1 and 2 stand for
  // rows 2 and 3. An attribute lookup that used the feature number as the row would return
  // "Kosong" for feature 1.
  TempDir dir;
  const std::string base = dir.file("roads");
  // The lambda returns void because ASSERT needs that. A failed ASSERT leaves only the lambda, so
  // the test itself carries on.
  auto run = [](std::vector<std::string> argv) {
    CommandResult r = runCommand(argv);
    ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.output;
  };
  run({"shpcreate", base, "arc"});
  // Coordinates are given as x then y, so longitude comes first.
  run({"shpadd", base, "106.80", "-6.20", "106.81", "-6.21"});
  run({"shpadd", base});  // no vertices: a null record
  // The "+" starts a second part, giving one record with two lines of two points each.
  run({"shpadd", base, "106.82", "-6.22", "106.83", "-6.23", "+", "106.84", "-6.24", "106.85", "-6.25"});
  run({"shpadd", base, "106.86", "-6.26", "106.87", "-6.27"});
  // The first name column wins; HIGHWAY then FCLASS: the later is the class.
  run({"dbfcreate", base, "-s", "NAME", "13", "-s", "ONEWAY", "1", "-s", "HIGHWAY", "254", "-s", "nama", "9",
       "-s", "FCLASS", "7"});
  // dbfadd wants a value for each of the five columns in the order they were created. This name is
  // 14 bytes in a column of 13, so its last letter is lost.
  run({"dbfadd", base, "Jalan Sudirman", "F", "primary", "satu", "footway"});
  run({"dbfadd", base, "Kosong", "T", "footway", "dua", "primary"});
  // The accented and Japanese letters make this name 9 bytes long, so it fits the column whole.
  // The lower-case "t" must mean the same as "T".
  run({"dbfadd", base, "Caf\xC3\xA9 \xE6\x9D\xB1", "t", "footway", "tiga", ""});
  // These are Latin-1 bytes that do not form valid UTF-8. The empty ONEWAY must give 0, and the
  // upper-case PATH must still be known as a class that is not routable.
  run({"dbfadd", base, "\xE9t\xE9", "", "", "", "PATH"});
  // This tells GDAL that the bytes are UTF-8, so that ogrinfo shows the name of row 2 unchanged
  // and it can be compared byte for byte.
  writeText(base + ".cpg", "UTF-8");

  geo::Layer layer;
  ASSERT_TRUE(geo::loadLayer(base + ".shp", layer)) << layer.error;
  ASSERT_EQ(layer.features.size(), 3u);
  EXPECT_EQ(layer.features[0].record, 0u);
  EXPECT_EQ(layer.features[1].record, 2u);  // the null record still counts
  EXPECT_EQ(layer.features[2].record, 3u);

  std::vector<OgrFeature> expected = ogrinfoFeatures(base + ".shp");
  // ogrinfo lists the null record as a feature without geometry, hence four here against three in
  // the layer.
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_TRUE(expected[1].parts.empty());
  EXPECT_EQ(layer.featureName(0), expected[0].fields.at("NAME"));  // cut to its 13 bytes by dbfadd
  EXPECT_EQ(layer.featureName(0), "Jalan Sudirma");
  EXPECT_EQ(layer.featureName(1), expected[2].fields.at("NAME"));
  EXPECT_EQ(layer.featureName(1), "Caf\xC3\xA9 \xE6\x9D\xB1");
  EXPECT_EQ(layer.featureName(2), "\xE9t\xE9");  // no code-page conversion
  EXPECT_EQ(layer.oneway(0), 1);
  EXPECT_EQ(layer.oneway(1), -1);
  EXPECT_EQ(layer.oneway(2), 0);
  EXPECT_FALSE(layer.routable(0));  // FCLASS footway, not HIGHWAY primary
  // HIGHWAY says footway in this row, yet the feature is routable: an empty value in the later
  // column is not replaced by the earlier one.
  EXPECT_TRUE(layer.routable(1));   // empty FCLASS
  EXPECT_FALSE(layer.routable(2));
  // Row 1 is left out so that both lists hold the same records in the same order.
  std::vector<OgrFeature> withGeometry = {expected[0], expected[2], expected[3]};
  expectSameParts(layerParts(layer), ogrParts(withGeometry), 1e-7, "shapelib lines");
}

// A small Shapefile at dir/name: one point record at (x, y), with a .prj
// when prj is not empty.
std::string pointFile(const TempDir& dir, const std::string& name, double x, double y,
                      const std::string& prj) {
  // EXPECT is used here because ASSERT cannot be used in a function that returns a value. No .dbf
  // is written, so such a layer has no attributes.
  std::string path = dir.file(name + ".shp");
  EXPECT_TRUE(writeFile(path, ShpBuilder().record(ShpBuilder::point(x, y)).bytes));
  if (!prj.empty()) {
    EXPECT_TRUE(writeFile(dir.file(name + ".prj"), prj));
  }
  return path;
}

TEST(ShapefileProjection, PrjTexts) {
  // It closes the bracket that each case opens with PROJCS. The GEOGCS inside checks that a
  // projected text is not taken for a geographic one because that word occurs in it.
  const std::string tail =
      R"(,GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984"]],PROJECTION["Transverse_Mercator"]])";
  // projection counts only for accepted texts, zone and south only for UTM. The overlong zone is
  // 2^32 + 48, so a 32-bit wrap would turn it into zone 48. Zone 61 is refused by itself, but not
  // in the text that also names WEB_MERCATOR, which decides the matter.
  struct Case {
    std::string prj;
    bool accepted;
    geo::Projection projection;
    int zone;
    bool south;
  } cases[] = {
      {"", true, geo::Geographic, 0, false},
      {R"(GEOGCS["GCS_Tokyo",DATUM["D_Tokyo"]])", true, geo::Geographic, 0,
       false},  // the datum is not examined
      {R"(PROJCS["WGS_1984_UTM_Zone_48S")" + tail, true, geo::Utm, 48, true},
      {R"(PROJCS["WGS 84 / UTM zone 49N")" + tail, true, geo::Utm, 49, false},
      {R"(PROJCS["UTM zone 48 S")" + tail, true, geo::Utm, 48, true},
      {R"(projcs["wgs_1984_utm_zone_48s")" + tail, true, geo::Utm, 48, true},
      {R"(PROJCRS["WGS 84 / UTM zone 50S",BASEGEOGCRS["WGS 84"]])", true, geo::Utm, 50, true},
      // GDAL's names for UTM on other datums, and ESRI's.
      {R"(PROJCS["UTM Zone 48, Southern Hemisphere")" + tail, true, geo::Utm, 48, true},
      {R"(PROJCS["UTM Zone 33, Northern Hemisphere")" + tail, true, geo::Utm, 33, false},
      {R"(PROJCS["UTM_Zone_23_Southern_Hemisphere")" + tail, true, geo::Utm, 23, true},
      {R"(PROJCS["UTM zone 60N")" + tail, true, geo::Utm, 60, false},
      {R"(PROJCS["UTM zone 1N")" + tail, true, geo::Utm, 1, false},
      {R"(PROJCS["WGS_1984_Web_Mercator_Auxiliary_Sphere",PROJECTION["Mercator_Auxiliary_Sphere"]])", true,
       geo::WebMercator, 0, false},
      {R"(PROJCS["WGS 84 / Pseudo-Mercator"])", true, geo::WebMercator, 0, false},
      {R"(PROJCS["UTM zone 61 on WEB_MERCATOR"])", true, geo::WebMercator, 0, false},
      {R"(PROJCS["UTM zone 61N")" + tail, false, geo::Geographic, 0, false},
      {R"(PROJCS["UTM zone 0N")" + tail, false, geo::Geographic, 0, false},
      // More digits than an int holds: refused, not wrapped round to a valid zone.
      {R"(PROJCS["UTM zone 4294967344N")" + tail, false, geo::Geographic, 0, false},
      {R"(PROJCS["UTM")" + tail, false, geo::Geographic, 0, false},
      {R"(PROJCS["Lambert_Conformal_Conic"])", false, geo::Geographic, 0, false},
  };
  TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    // Valid metres in every projected system here (not degrees: a geographic
    // layer then has no feature, which is a different error).
    std::string path = pointFile(dir, format("p%d", n++), 500000, 5000000, c.prj);
    geo::Layer layer;
    // The result is not checked, because an accepted geographic text also fails here: 500000 is no
    // longitude, so no feature is left. The error text tells the two failures apart.
    geo::loadLayer(path, layer);
    if (!c.accepted) {
      EXPECT_EQ(layer.error, "unsupported projection (use WGS84, UTM or Web Mercator)") << c.prj;
      EXPECT_TRUE(layer.features.empty());
      continue;
    }
    EXPECT_NE(layer.error, "unsupported projection (use WGS84, UTM or Web Mercator)") << c.prj;
    EXPECT_EQ(layer.features.size(), c.projection == geo::Geographic ? 0u : 1u) << c.prj;
    EXPECT_EQ(layer.projection, c.projection) << c.prj;
    if (c.projection == geo::Utm) {
      EXPECT_EQ(layer.zone, c.zone) << c.prj;
      EXPECT_EQ(layer.south, c.south) << c.prj;
    }
  }
}

// The UTM fixture of a southern name read as south lands where PROJ puts it.
TEST(ShapefileProjection, SouthernHemisphereNameAgreesWithGdal) {
  TempDir dir;
  const std::string prj = R"(PROJCS["UTM Zone 48, Southern Hemisphere",GEOGCS["WGS 84",DATUM["WGS_1984",)"
                          R"(SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
                          R"(UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
                          R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",105],)"
                          R"(PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],)"
                          R"(PARAMETER["false_northing",10000000],UNIT["metre",1]])";
  const std::string base = dir.file("south");
  ASSERT_EQ(runCommand({"shpcreate", base, "point"}).exitCode, 0);
  // With the false northing of 10000000 this point is about 683 km south of the equator, near 6.2
  // degrees south. Read as a northern zone, the same northing would put it over 9000 km north of
  // the equator.
  ASSERT_EQ(runCommand({"shpadd", base, "702183.322", "9317059.383"}).exitCode, 0);
  writeText(base + ".prj", prj);
  const std::string path = base + ".shp";
  geo::Layer layer;
  ASSERT_TRUE(geo::loadLayer(path, layer)) << layer.error;
  expectSameParts(layerParts(layer), ogrParts(ogrinfoFeatures(path)), 1e-6, "southern UTM");
}

TEST(ShapefileLoad, SiblingFilesInTheCaseOfTheShpThenLowerThenUpper) {
  TempDir dir;
  const std::string utm = R"(PROJCS["WGS_1984_UTM_Zone_48S"])";
  // One real table is made with shapelib, and its bytes are then written under each spelling of
  // the extension.
  std::string dbf;
  {
    std::string base = dir.file("made");
    ASSERT_EQ(runCommand({"dbfcreate", base, "-s", "NAME", "10"}).exitCode, 0);
    ASSERT_EQ(runCommand({"dbfadd", base, "Ujung"}).exitCode, 0);
    ASSERT_TRUE(readFile(base + ".dbf", dbf));
  }
  // The mirrored spelling takes the case of each letter from its place in the .shp extension: from
  // "sHp" come "dBf" and "pRj".
  struct Case {
    const char *shp, *dbf, *prj;
  } cases[] = {
      {"ROADS.Shp", "ROADS.dbf", "ROADS.prj"},  // lower case after the mirrored ".Dbf"
      {"Roads.SHP", "Roads.DBF", "Roads.PRJ"},  // the .shp's own case
      {"roads.shp", "roads.DBF", "roads.PRJ"},  // upper case last
      {"Mixed.sHp", "Mixed.dBf", "Mixed.pRj"},  // letter by letter
  };
  for (const Case& c : cases) {
    // A fresh directory for each case keeps the siblings of one case from being found by another.
    TempDir files;
    // The point is in UTM metres. Without the .prj it would be taken as degrees and dropped, so a
    // load that succeeds already shows that the .prj was found.
    ASSERT_TRUE(writeFile(files.file(c.shp), ShpBuilder().record(ShpBuilder::point(702183, 9317059)).bytes));
    ASSERT_TRUE(writeFile(files.file(c.dbf), dbf));
    ASSERT_TRUE(writeFile(files.file(c.prj), utm));
    geo::Layer layer;
    ASSERT_TRUE(geo::loadLayer(files.file(c.shp), layer)) << c.shp << ": " << layer.error;
    EXPECT_EQ(layer.projection, geo::Utm) << c.shp;
    EXPECT_EQ(layer.featureName(0), "Ujung") << c.shp;
  }
}

TEST(ShapefileLoad, Failures) {
  TempDir dir;
  mkdir(dir.file("folder.shp").c_str(), 0700);
  // One byte less than the 100-byte header.
  writeText(dir.file("short.shp"), std::string(99, '\0'));
  std::string wrongCode = ShpBuilder().record(ShpBuilder::point(1, 2)).bytes;
  // The file code 9994 is stored big-endian as 00 00 27 0A, so changing its last byte is enough to
  // spoil it while the rest stays valid.
  wrongCode[3] = 0x0B;
  writeText(dir.file("code.shp"), wrongCode);
  // Both records are well formed but give no feature, and a file that ends up with no feature
  // counts as a failed load.
  writeText(dir.file("nulls.shp"),
            ShpBuilder().record(ShpBuilder::nullShape()).record(ShpBuilder::nullShape()).bytes);
  writeText(dir.file("empty.shp"), "");
  writeText(dir.file("header.shp"), ShpBuilder().bytes);  // 100 bytes, no records
  struct Case {
    const char* file;
    const char* error;
  } cases[] = {
      {"missing.shp", "the file cannot be read"},
      {"folder.shp", "the file cannot be read"},
      {"empty.shp", "the file cannot be read"},
      {"short.shp", "not an SHP file"},
      {"code.shp", "not an SHP file"},
      {"nulls.shp", "the SHP holds no WGS84 geometry"},
      {"header.shp", "the SHP holds no WGS84 geometry"},
  };
  for (const Case& c : cases) {
    geo::Layer layer;
    EXPECT_FALSE(geo::loadLayer(dir.file(c.file), layer)) << c.file;
    EXPECT_EQ(layer.error, c.error) << c.file;
    EXPECT_TRUE(layer.features.empty()) << c.file;
    // The name is set even when the load fails.
    EXPECT_EQ(layer.name, c.file);
  }
  // The error is stored in the language of the moment.
  setLanguage(0);
  geo::Layer layer;
  geo::loadLayer(dir.file("short.shp"), layer);
  // Switching back must not change the stored text. It also restores English for the tests that
  // follow, which compare English messages.
  setLanguage(1);
  EXPECT_EQ(layer.error, "bukan file SHP");
}

TEST(ShapefileLoad, ACancelledLoadKeepsNothing) {
  TempDir dir;
  ShpBuilder many;
  for (int i = 0; i < 5000; i++) many.record(ShpBuilder::point(106.8, -6.2));
  writeText(dir.file("many.shp"), many.bytes);
  std::atomic<bool> cancel{false};
  geo::Layer layer;
  ASSERT_TRUE(geo::loadLayer(dir.file("many.shp"), layer, &cancel)) << layer.error;
  EXPECT_EQ(layer.features.size(), 5000u);
  cancel = true;
  // The same layer is loaded again on purpose: it still holds 5000 features and a mapping from the
  // first load, and the cancelled one must clear them.
  EXPECT_FALSE(geo::loadLayer(dir.file("many.shp"), layer, &cancel));
  EXPECT_EQ(layer.error, "loading cancelled");
  EXPECT_TRUE(layer.features.empty());
  EXPECT_FALSE(layer.shp.data) << "the mapping is let go";
  // The box is back to its empty state, in which the minimum starts at the highest latitude.
  EXPECT_EQ(layer.minLat, 90);
}

TEST(ShapefileLoad, ANameOfOnlyDotShpIsReadAsGeoJson) {
  TempDir dir;
  writeText(dir.file(".shp"), R"({"type":"Point","coordinates":[106.8,-6.2]})");
  geo::Layer layer;
  ASSERT_TRUE(geo::loadLayer(dir.file(".shp"), layer)) << layer.error;
  // With nothing before the dot, ".shp" is a name and not an extension, so no Shapefile is mapped
  // and the bare geometry becomes one feature.
  EXPECT_FALSE(layer.shp.data);
  EXPECT_EQ(layer.features.size(), 1u);
  EXPECT_EQ(layer.name, ".shp");
}

// Records no tool writes: each case is one file and what must come of it.
TEST(ShapefileScan, DamagedAndUnusualRecords) {
  using B = ShpBuilder;
  std::string truncated = B().record(B::point(106.8, -6.2)).record(B::point(106.9, -6.3)).bytes;
  truncated.resize(truncated.size() - 1);  // the second record's content does not fit
  // A length of 0x80000000 + 10 words: doubled in 32 bits it would be 20, a
  // point's length, and the point after it would be read as a record.
  std::string wrapped = B().record(B::point(106.8, -6.2)).record(B::point(106.9, -6.3), 0x8000000Au).bytes;
  // Damage inside a record costs only that record or its parts, while a bad length ends the scan,
  // since the next record can no longer be found. A point cut to 12 of its 20 bytes is skipped and
  // the point after it is read; a content of 2 bytes has no room for a shape type, and the point
  // after it is not read.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<uint32_t> records;  // records of the features found
    std::vector<size_t> partSizes;  // points per part, all features in turn
  } cases[] = {
      {"latitude 95 without a .prj",
       B().record(B::point(106.8, 95)).record(B::point(106.8, -6.2)).bytes,
       {1},
       {1}},
      {"a box reaching latitude 95",
       B().record(B::lines(3, {0}, {{1, 2}, {3, 4}}, {1, 2, 3, 95})).record(B::point(1, 2)).bytes,
       {1},
       {1}},
      {"longitude 360 is still valid", B().record(B::point(360, 0)).bytes, {0}, {1}},
      {"last part index beyond the points",
       B().record(B::lines(3, {0, 2, 5}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}})).bytes,
       {0},
       {2}},
      {"a part that ends before it starts",
       B().record(B::lines(3, {0, 3, 2}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}})).bytes,
       {0},
       {3}},
      {"an empty part keeps its start",
       B().record(B::lines(5, {0, 0, 2}, {{1, 1}, {2, 2}, {3, 3}})).bytes,
       {0},
       {0, 2, 1}},
      {"no parts at all", B().record(B::lines(3, {}, {}, {1, 1, 2, 2})).bytes, {0}, {}},
      {"a point count the content cannot hold",
       [] {
         // The 4-byte type, the 32-byte box and the 4-byte part count put the point count at
         // offset 40. The record stays a feature, but its geometry comes out empty.
         std::string c = B::lines(3, {0}, {{1, 1}, {2, 2}});
         c[40] = 3;  // three points announced, two stored
         return B().record(c).bytes;
       }(),
       {0},
       {}},
      {"a truncated record ends the scan", truncated, {0}, {1}},
      {"a content length doubled in 64 bits", wrapped, {0}, {1}},
      {"a record shorter than its type needs",
       B().record(B::point(1, 2).substr(0, 12)).record(B::point(3, 4)).bytes,
       {1},
       {1}},
      {"a length below 4 ends the scan",
       B().record(B::point(1, 2)).record(std::string(2, '\0')).record(B::point(3, 4)).bytes,
       {0},
       {1}},
      {"an unknown shape type is skipped",
       B().record(B::point(1, 2, 31)).record(B::point(3, 4, 21)).bytes,
       {1},
       {1}},
  };
  TempDir dir;
  int n = 0;
  for (const Case& c : cases) {
    std::string path = dir.file(format("case%d.shp", n++));
    writeText(path, c.bytes);
    geo::Layer layer;
    // Each case keeps at least one usable record, so the load must succeed in spite of the damage.
    ASSERT_TRUE(geo::loadLayer(path, layer)) << c.what << ": " << layer.error;
    std::vector<uint32_t> records;
    for (const geo::Feature& f : layer.features) records.push_back(f.record);
    EXPECT_EQ(records, c.records) << c.what;
    // Reading stops at the first bad part and keeps those before it. Starts {0, 3, 2} over four
    // points give 3 points for the first part; the second would run from 3 to 2, so the third is
    // not read either, though 2 to 4 would fit. Starts {0, 0, 2} over three points are all valid
    // and give 0, 2 and 1.
    std::vector<size_t> partSizes;
    for (const OgrPart& part : layerParts(layer)) partSizes.push_back(part.size());
    EXPECT_EQ(partSizes, c.partSizes) << c.what;
  }
}

TEST(ShapefileScan, MultiPointCountsAreChecked) {
  // Builds the content of a MultiPoint record by hand, so that the announced count can differ from
  // the number of points stored.
  auto multiPoint = [](uint32_t announced, int stored) {
    std::string c;
    ShpBuilder::littleEndian32(c, 8);
    // The box itself is valid, so the record is not dropped for its box and the bad latitude shows
    // up only when the points are read.
    for (double v : {1.0, 1.0, 3.0, 3.0}) ShpBuilder::littleEndianDouble(c, v);
    ShpBuilder::littleEndian32(c, announced);
    for (int i = 0; i < stored; i++) {
      ShpBuilder::littleEndianDouble(c, 1 + i);
      ShpBuilder::littleEndianDouble(c, i == 1 ? 95 : 1 + i);  // the second point is invalid
    }
    return c;
  };
  TempDir dir;
  writeText(dir.file("m.shp"),
            ShpBuilder().record(multiPoint(3, 3)).record(multiPoint(4, 3)).record(multiPoint(0, 0)).bytes);
  geo::Layer layer;
  ASSERT_TRUE(geo::loadLayer(dir.file("m.shp"), layer)) << layer.error;
  // All three records become features, including the one whose count is too large; its geometry is
  // what comes out empty.
  ASSERT_EQ(layer.features.size(), 3u);
  geo::Shape shape;
  layer.geometry(0, shape);
  EXPECT_EQ(shape.partStarts, (std::vector<uint32_t>{0, 1, 1}));  // the invalid point leaves an empty part
  EXPECT_EQ(shape.points.size(), 2u);
  // shape still holds the two points of the first record, so this also checks that geometry clears
  // what it is given before it gives up.
  layer.geometry(1, shape);
  EXPECT_TRUE(shape.points.empty() && shape.partStarts.empty());
  layer.geometry(2, shape);
  EXPECT_TRUE(shape.points.empty() && shape.partStarts.empty());
  layer.geometry(3, shape);  // beyond the features
  EXPECT_TRUE(shape.points.empty() && shape.partStarts.empty());
}

TEST(ShapefileAttributes, ShortDbfHeaderGivesNoColumns) {
  TempDir dir;
  std::string path = pointFile(dir, "short", 106.8, -6.2, "");
  // Exactly a 32-byte header and the space of one 32-byte field description after it.
  std::string dbf(64, ' ');
  // Both sizes are little-endian 16-bit numbers. A header of 32 bytes leaves no room for fields,
  // so the reader must not take the NAME written at offset 32 for a column.
  dbf[8] = 32, dbf[9] = 0;    // header size 32: no field table
  dbf[10] = 11, dbf[11] = 0;  // record size 11
  // The length is passed explicitly so that the zero after the name is copied as well.
  dbf.replace(32, 5, "NAME\0", 5);
  writeText(dir.file("short.dbf"), dbf);
  geo::Layer layer;
  ASSERT_TRUE(geo::loadLayer(path, layer));
  EXPECT_EQ(layer.dbfHeaderSize, 32u);
  EXPECT_EQ(layer.dbfRecordSize, 11u);
  // A width of 0 stands for a column that was not found, and featureName then gives an empty
  // string.
  EXPECT_EQ(layer.nameField.width, 0u);
  EXPECT_EQ(layer.featureName(0), "");
}

// Loading gives back the pages of a big mapped file behind the scan; the
// records must read the same afterwards, and a buffer that is not a mapped
// file must not lose its bytes.
TEST(ShapefileMapping, PagesGivenBackAfterTheScanReadTheSame) {
  ShpBuilder builder;
  const int records = 400000;  // 11 MB
  // Each record takes 28 bytes, 8 of header and 20 of point. The coordinates differ from record to
  // record and stay in range, ending near longitude 140 and latitude -10, so a wrong or wiped
  // record would be noticed.
  for (int i = 0; i < records; i++) builder.record(ShpBuilder::point(100 + i * 1e-4, -6 - i * 1e-5));
  const std::string& bytes = builder.bytes;
  TempDir dir;
  writeText(dir.file("big.shp"), bytes);

  geo::Layer mapped, inMemory;
  ASSERT_TRUE(geo::loadLayer(dir.file("big.shp"), mapped)) << mapped.error;
  // Page-aligned, as a mapping would be, so that giving its pages back would
  // succeed and wipe them.
  const size_t pages = (bytes.size() + 4095) / 4096 * 4096;
  // Memory from aligned_alloc must go back through free, so the pointer carries that deleter. The
  // layer gets a copy of it below and shares the ownership.
  std::shared_ptr<void> memory(std::aligned_alloc(4096, pages), std::free);
  std::memcpy(memory.get(), bytes.data(), bytes.size());
  inMemory.shp = {static_cast<const uint8_t*>(memory.get()), bytes.size(), memory};
  ASSERT_TRUE(geo::readShapefile("", inMemory)) << inMemory.error;
  // This buffer has no file behind it, so pages given back would return as zeros and the
  // comparison would fail. The mapped layer's pages are simply read from the file again.
  EXPECT_EQ(std::memcmp(memory.get(), bytes.data(), bytes.size()), 0);
  EXPECT_EQ(std::memcmp(mapped.shp.data, bytes.data(), bytes.size()), 0);
  for (const geo::Layer* layer : {&mapped, &inMemory}) {
    ASSERT_EQ(layer->features.size(), size_t(records));
    geo::Shape shape;
    for (int i : {0, 1000, records / 2, records - 1}) {
      layer->geometry(i, shape);
      ASSERT_EQ(shape.points.size(), 1u);
      // Exact equality is right here, because the expected vertex is computed with the same
      // expressions that wrote the record. Note that toVtx takes the latitude first.
      EXPECT_EQ(shape.points[0], geo::toVtx(-6 - i * 1e-5, 100 + i * 1e-4)) << i;
    }
  }
}

TEST(ShapefileMapping, FilesThatShrinkWhileLoadedReadAsEmpty) {
  TempDir dir;
  std::vector<std::string> lines;
  // A line of 20 points takes 376 bytes with its record header, so 400 of them make about 150 KB,
  // well over the size asked for below.
  for (int i = 0; i < 400; i++) {  // some pages of records
    std::string coordinates = "[";
    for (int k = 0; k < 20; k++)
      coordinates += (k ? "," : "") + position(106 + i * 0.001 + k * 0.0001, -6 - k * 0.0001);
    lines.push_back(feature(format(R"("name":"Jalan %d")", i), "LineString", coordinates + "]"));
  }
  writeText(dir.file("lines.geojson"), collection(lines));
  const std::string shp = dir.file("shrink.shp");
  std::string output;
  ASSERT_TRUE(ogr2ogr({"-f", "ESRI Shapefile", shp, dir.file("lines.geojson")}, &output)) << output;

  geo::Layer layer;
  ASSERT_TRUE(geo::loadLayer(shp, layer)) << layer.error;
  ASSERT_EQ(layer.features.size(), 400u);
  ASSERT_GT(layer.shp.size, 100000u);
  geo::Shape shape;
  // Reads the last record and its name before the files are cut, so that the empty results
  // afterwards can only come from the cut.
  layer.geometry(399, shape);
  EXPECT_EQ(shape.points.size(), 20u);
  EXPECT_EQ(layer.featureName(399), "Jalan 399");

  // Only the header is left. In a mapping, the rest of the first page then reads as zeros, and
  // touching a page wholly past the end raises SIGBUS. The records lie in both places, so the
  // reader has to cope with both.
  ASSERT_EQ(truncate(shp.c_str(), 100), 0);
  ASSERT_EQ(truncate(dir.file("shrink.dbf").c_str(), 0), 0);
  // shape is reused for all features, so points left over from an earlier call would show up here.
  for (size_t i = 0; i < layer.features.size(); i++) {
    layer.geometry(i, shape);
    EXPECT_TRUE(shape.points.empty()) << i;
    EXPECT_EQ(layer.featureName(i), "") << i;
  }
}

}  // namespace
