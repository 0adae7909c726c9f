// The GeoJSON reader: hand-written documents for every rule, files made by
// ogr2ogr compared with ogrinfo, and the file reading around the parser.
#include "geo/geojson.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/geo/layer_checks.h"
#include "tests/support/temp_dir.h"

namespace {

using geo::FeatureKind;

// One line per feature: kind, points per part, name, one-way and routable,
// for example "line [2,3] 'Jalan' oneway=-1 routable".
std::vector<std::string> describe(const geo::Layer& layer) {
  // The table is indexed by the numeric value of FeatureKind, so its order has to follow that of
  // the enumerators.
  static const char* kinds[] = {"point", "line", "polygon"};
  std::vector<std::string> lines;
  // One Shape serves the whole loop; the counts are right only if geometry() replaces what the
  // previous feature left in it.
  geo::Shape shape;
  for (size_t i = 0; i < layer.features.size(); i++) {
    layer.geometry(i, shape);
    std::string parts;
    for (size_t p = 0; p < shape.partStarts.size(); p++) {
      // partStarts holds offsets into the shape's points, so the size of a part is its end minus
      // its start: parts of 2 and 3 points start at 0 and 2 and print as "2,3".
      const size_t end = shape.partEnd(p);
      parts += format("%s%zu", p ? "," : "", end - shape.partStarts[p]);
    }
    std::string line = format("%s [%s] '%s'", kinds[static_cast<int>(layer.features[i].kind)], parts.c_str(),
                              layer.featureName(i).c_str());
    // Two-way features (0) print nothing; %+d keeps the sign, giving "+1" along the line and "-1"
    // against it.
    if (layer.oneway(i)) line += format(" oneway=%+d", layer.oneway(i));
    // Only the exception is spelled out, so an ordinary feature's expected text ends after its
    // name.
    if (!layer.routable(i)) line += " not routable";
    lines.push_back(line);
  }
  return lines;
}

// One document and its expected outcome. The features list also decides success: if it is empty
// the read must fail with the given error, otherwise the error must stay empty.
struct Case {
  const char* what;
  std::string text;
  std::vector<std::string> features;  // describe() of the layer; none: the error below
  const char* error = "";
};

// Reads each text into a fresh layer, so no case can pass on what an earlier one left behind.
void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    geo::Layer layer;
    bool ok = geo::readGeoJson(c.text, layer);
    EXPECT_EQ(ok, !c.features.empty()) << c.what;
    // Checked after failures too: a rejected document must leave no feature in the layer, even if
    // some were read before the error.
    EXPECT_EQ(describe(layer), c.features) << c.what;
    EXPECT_EQ(layer.error, c.error) << c.what;
  }
}

// The two failures differ in how far the reader gets. This one is for a well-formed object with a
// string type that yields nothing usable; the other is for text that does not parse, or whose root
// is not an object with a string type.
const char* const noFeatures = "no features (coordinates must be WGS84 lon/lat)";
const char* const invalid = "not valid GeoJSON";

// Both arguments are spliced in as raw JSON, which lets a case pass null or an array as
// properties; string values must bring their own quotes.
std::string withProperties(const std::string& properties, const std::string& geometry) {
  return R"({"type":"Feature","properties":)" + properties + R"(,"geometry":)" + geometry + "}";
}
// A std::string rather than a literal, so that cases can join it to literals with +.
const std::string point = R"({"type":"Point","coordinates":[106.8,-6.2]})";

// Wraps the point from the inside out: 0 gives the bare point, 8 gives eight collections around
// it. Used to probe both sides of the nesting limit.
std::string nested(int collections) {
  std::string text = point;
  for (int i = 0; i < collections; i++) text = R"({"type":"GeometryCollection","geometries":[)" + text + "]}";
  return text;
}

// Bad members are skipped one at a time instead of failing the geometry. In the LineString, [3,95]
// has a latitude above 90 and 7 is no array, so 3 of 5 positions remain; in the MultiPoint,
// ["5",6] goes and 3 of 4 remain.
TEST(GeoJson, EveryGeometryType) {
  // Multi-points, multi-polygons and collections split into separate features that repeat the
  // name, while a multi-line stays one feature with several parts. Empty parts vanish, so a
  // polygon with an empty outer ring keeps its other ring as the only part.
  expectCases({
      {"a bare Point", point, {"point [1] ''"}},
      {"MultiPoint: one feature per valid position, each with the name",
       withProperties(R"({"name":"Tiga"})",
                      R"({"type":"MultiPoint","coordinates":[[1,2],[3,4],["5",6],[7,8]]})"),
       {"point [1] 'Tiga'", "point [1] 'Tiga'", "point [1] 'Tiga'"}},
      {"LineString skips invalid positions",
       R"({"type":"LineString","coordinates":[[1,2],[3,95],[5,6],7,[8,9]]})",
       {"line [3] ''"}},
      {"MultiLineString drops empty lines",
       R"({"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[],"x",[[5,6],[7,8],[9,10]]]})",
       {"line [2,3] ''"}},
      {"Polygon with an empty outer ring",
       R"({"type":"Polygon","coordinates":[[],[[1,1],[2,1],[2,2],[1,1]]]})",
       {"polygon [4] ''"}},
      {"Polygon with a hole",
       R"({"type":"Polygon","coordinates":[[[0,0],[0,4],[4,4],[4,0],[0,0]],[[1,1],[2,1],[2,2],[1,1]]]})",
       {"polygon [5,4] ''"}},
      {"MultiPolygon: one feature per polygon with points",
       R"({"type":"MultiPolygon","coordinates":[[[[0,0],[0,1],[1,1],[0,0]]],[[]],[[[5,5],[5,6],[6,6],[5,5]],[[5.1,5.1],[5.2,5.1],[5.1,5.2],[5.1,5.1]]]]})",
       {"polygon [4] ''", "polygon [4,4] ''"}},
      {"GeometryCollection members, nested",
       withProperties(
           R"({"name":"Kumpulan"})",
           R"({"type":"GeometryCollection","geometries":[)" + point +
               R"(,{"type":"GeometryCollection","geometries":[{"type":"LineString","coordinates":[[1,2],[3,4]]}]}]})"),
       {"point [1] 'Kumpulan'", "line [2] 'Kumpulan'"}},
      {"eight enclosing collections are read", nested(8), {"point [1] ''"}},
      {"nine are not", nested(9), {}, noFeatures},
      {"unknown geometry type", R"({"type":"CircularString","coordinates":[[1,2],[3,4]]})", {}, noFeatures},
      {"coordinates that are not an array", R"({"type":"Point","coordinates":{"x":1}})", {}, noFeatures},
      {"a null geometry", withProperties("{}", "null"), {}, noFeatures},
      {"a Feature without geometry", R"({"type":"Feature","properties":{"name":"x"}})", {}, noFeatures},
      {"coordinates in metres", R"({"type":"Point","coordinates":[702183.3,9317059.4]})", {}, noFeatures},
      {"an empty FeatureCollection", R"({"type":"FeatureCollection","features":[]})", {}, noFeatures},
      {"features that are not an array",
       R"({"type":"FeatureCollection","features":{"a":1}})",
       {},
       noFeatures},
      {"collection members that are not Features",
       R"({"type":"FeatureCollection","features":[1,"x",null,[],{"type":"Feature"},)" +
           withProperties("null", point) + "]}",
       {"point [1] ''"}},
  });
}

TEST(GeoJson, Positions) {
  struct PositionCase {
    const char* json;
    bool valid;
    double lat = 0, lon = 0;
  } cases[] = {
      {"[106.8,-6.2,25]", true, -6.2, 106.8},  // altitude ignored
      {"[106,-6]", true, -6, 106},             // integers
      {"[-360,90]", true, 90, -360},
      {"[360.0001,0]", false},
      {"[0,-90.0001]", false},
      {"[\"106.8\",\"-6.2\"]", false},
      {"[106.8]", false},
      {"[1e300,0]", false},
      {"[18446744073709551615,0]", false},
      {"[true,false]", false},
      {"{\"lon\":1,\"lat\":2}", false},
  };
  for (const PositionCase& c : cases) {
    // No case expects 99, so a call that returned true without writing the position would be
    // caught below.
    geo::LatLon p{99, 99};
    EXPECT_EQ(geo::readPosition(nlohmann::json::parse(c.json), p), c.valid) << c.json;
    // For a refused position only the return value is checked; what p then holds is left open.
    if (!c.valid) continue;
    // Exact comparison is possible because the JSON text and the expected value are the same
    // decimal number, with no arithmetic in between.
    EXPECT_EQ(p.lat, c.lat) << c.json;
    EXPECT_EQ(p.lon, c.lon) << c.json;
  }
  // A point is stored as its grid position; bounds keep the raw degrees.
  geo::Layer layer;
  ASSERT_TRUE(
      geo::readGeoJson(R"({"type":"LineString","coordinates":[[106.8,-6.2,25],[106.9,-6.1]]})", layer));
  // The first point is given as fixed grid numbers, so an error in toVtx cannot cancel itself out
  // on both sides of the comparison.
  EXPECT_EQ(layer.points,
            (std::vector<geo::Vtx>{geo::makeVtx(3421657279u, 2221597309u), geo::toVtx(-6.1, 106.9)}));
  // Grid y grows southwards, so the minimum corner joins the western x of the first point to the
  // northern y of the second (-6.1), and the maximum corner the eastern x to the y of -6.2.
  EXPECT_EQ(layer.features[0].min, geo::makeVtx(3421657279u, geo::vtxY(geo::toVtx(-6.1, 106.9))));
  EXPECT_EQ(layer.features[0].max, geo::makeVtx(geo::vtxX(geo::toVtx(-6.1, 106.9)), 2221597309u));
  // In degrees the order is the usual one: minLat is the southern -6.2, whose grid y is the
  // larger.
  EXPECT_EQ(layer.minLat, -6.2);
  EXPECT_EQ(layer.maxLat, -6.1);
  EXPECT_EQ(layer.minLon, 106.8);
  EXPECT_EQ(layer.maxLon, 106.9);
}

// Attributes are tested on points because describe() prints them for any kind of feature.
TEST(GeoJson, PropertiesGiveNameOneWayAndClass) {
  auto with = [](const char* properties) { return withProperties(properties, point); };
  // Keys match in any letter case, and values may have other case or surrounding blanks (" reverse
  // ", "Steps"). A one-way value may be a boolean, an integer or a string; 1.0 is a float and
  // counts as no value. Among name keys the kind of key decides, not its place in the text: nama
  // wins over namobj although it comes later. Keys differing only in case go by byte order, where
  // capitals come first.
  expectCases({
      {"oneway true", with(R"({"oneway":true})"), {"point [1] '' oneway=+1"}},
      {"oneway false", with(R"({"oneway":false})"), {"point [1] ''"}},
      {"oneway -1 as an integer", with(R"({"oneway":-1})"), {"point [1] '' oneway=-1"}},
      {"oneway 1 as an integer", with(R"({"oneway":1})"), {"point [1] '' oneway=+1"}},
      {"oneway 1.0 is a float: two-way", with(R"({"oneway":1.0})"), {"point [1] ''"}},
      {"oneway reverse, any key case", with(R"({"OneWay":" reverse "})"), {"point [1] '' oneway=-1"}},
      {"oneway null, array, object",
       with(R"({"oneway":null,"ONEWAY":[1],"Oneway":{"a":1}})"),
       {"point [1] ''"}},
      {"highway footway", with(R"({"highway":"footway"})"), {"point [1] '' not routable"}},
      {"fclass residential", with(R"({"fclass":"residential"})"), {"point [1] ''"}},
      {"HIGHWAY Steps", with(R"({"HIGHWAY":"Steps"})"), {"point [1] '' not routable"}},
      {"name and NAME: NAME sorts first", with(R"({"name":"kecil","NAME":"BESAR"})"), {"point [1] 'BESAR'"}},
      {"a name that is no string is passed over",
       with(R"({"name":5,"title":"Judul"})"),
       {"point [1] 'Judul'"}},
      {"nama and namobj", with(R"({"namobj":"Objek","nama":"Nama"})"), {"point [1] 'Nama'"}},
      {"non-ASCII names stay as they are",
       with(R"({"name":"Caf\u00e9 \u6771\u4eac"})"),
       {"point [1] 'Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC'"}},
      {"properties that are not an object", with(R"(["name","x"])"), {"point [1] ''"}},
      {"every kind of value at once",
       with(
           R"({"a":null,"b":[1,{"c":2}],"d":{"e":[]},"f":1.5,"g":-7,"h":18446744073709551615,"i":"t","name":"Semua","oneway":"T","fclass":"path"})"),
       {"point [1] 'Semua' oneway=-1 not routable"}},
  });
}

TEST(GeoJson, Errors) {
  // Deep enough to exhaust the stack if parsing, walking or freeing the value used one call per
  // level.
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  // The brackets appear twice on purpose: alone they are valid JSON but no object, so the text is
  // invalid; as coordinates they sit in a proper geometry that merely has no usable position.
  expectCases({
      {"empty text", "", {}, invalid},
      {"syntax error", R"({"type":"Point","coordinates":[1,2])", {}, invalid},
      {"not an object", "[1,2]", {}, invalid},
      {"no type", R"({"coordinates":[1,2]})", {}, invalid},
      {"type not a string", R"({"type":1,"coordinates":[1,2]})", {}, invalid},
      {"text after the value", point + " x", {}, invalid},
      {"two values", point + point, {}, invalid},
      {"comments are not JSON", "/* c */" + point, {}, invalid},
      {"a number beyond double", R"({"type":"Point","coordinates":[1e400,2]})", {}, invalid},
      {"deeply nested arrays", deep, {}, invalid},
      {"deeply nested coordinates", R"({"type":"LineString","coordinates":)" + deep + "}", {}, noFeatures},
  });
}

// The features array is read member by member as the text is parsed; the
// result must be that of reading the whole document first.
TEST(GeoJson, CollectionsReadAsTheyStreamAgreeWithTheWholeDocument) {
  // Each member gets its own name, so the expected text shows which features array survived.
  auto named = [](const char* name) { return withProperties(format(R"({"name":"%s"})", name), point); };
  // A later member can change the meaning of features already read. A second features array
  // replaces the first, so "a" must go when "b" and "c" arrive; a features value of 7 or a new
  // type also discards it. Only the root's own features member counts, not one inside "x".
  expectCases({
      {"type after features",
       R"({"features":[)" + named("a") + R"(],"type":"FeatureCollection"})",
       {"point [1] 'a'"}},
      {"a repeated features member: the last counts",
       R"({"type":"FeatureCollection","features":[)" + named("a") + R"(],"features":[)" + named("b") + "," +
           named("c") + "]}",
       {"point [1] 'b'", "point [1] 'c'"}},
      {"a repeated features member that is no array",
       R"({"type":"FeatureCollection","features":[)" + named("a") + R"(],"features":7})",
       {},
       noFeatures},
      {"type changed to Feature after the features",
       R"({"type":"FeatureCollection","features":[)" + named("a") + R"(],"type":"Feature","geometry":)" +
           point + "}",
       {"point [1] ''"}},
      {"type changed to a number after the features",
       R"({"type":"FeatureCollection","features":[)" + named("a") + R"(],"type":0})",
       {},
       invalid},
      {"a Feature whose features member is ignored",
       R"({"type":"Feature","features":[)" + named("a") + R"(],"geometry":)" + point + "}",
       {"point [1] ''"}},
      {"a syntax error after good features takes them back",
       R"({"type":"FeatureCollection","features":[)" + named("a") + "," + named("b") + "],",
       {},
       invalid},
      {"features nested deeper are not the collection's",
       R"({"type":"FeatureCollection","x":{"features":[)" + named("a") + R"(]},"features":[)" + named("b") +
           "]}",
       {"point [1] 'b'"}},
  });
}

// The text read in one go serves as the reference for the same bytes loaded from disk.
TEST(GeoJsonFile, ReadsLikeTheText) {
  TempDir dir;
  // Larger than the reader's 64 KiB piece, with a multi-byte name across pieces.
  std::string text = R"({"type":"FeatureCollection","features":[)";
  // The values vary with i: oneway runs through -1, 0 and 1, and i % 180 keeps longitudes at 179.5
  // or below, so no position is refused. The growing digits shift the two-byte letter, so it does
  // not keep one fixed alignment to the piece boundaries.
  for (int i = 0; i < 3000; i++) {
    text += (i ? "," : "") +
            withProperties(format("{\"name\":\"Jalan \xC3\xA9%d\",\"oneway\":%d}", i, i % 3 - 1),
                           format(R"({"type":"LineString","coordinates":[[%d.5,-6.2],[%d.25,-6.3]]})",
                                  i % 180, i % 180));
  }
  text += "]}";
  // 3 << 16 is 196608 bytes, three full pieces, so the file needs at least a fourth and the parser
  // crosses several boundaries.
  ASSERT_GT(text.size(), 3u << 16);
  writeText(dir.file("big.geojson"), text);
  // The same text behind a UTF-8 byte order mark, which must be skipped without shifting or losing
  // anything.
  writeText(dir.file("bom.json"), "\xEF\xBB\xBF" + text);

  geo::Layer fromText;
  ASSERT_TRUE(geo::readGeoJson(text, fromText));
  ASSERT_EQ(fromText.features.size(), 3000u);
  for (const char* file : {"big.geojson", "bom.json"}) {
    geo::Layer layer;
    ASSERT_TRUE(geo::loadLayer(dir.file(file), layer)) << file << ": " << layer.error;
    // The layer is named after the file alone, without its folder.
    EXPECT_EQ(layer.name, file);
    EXPECT_EQ(describe(layer), describe(fromText)) << file;
    EXPECT_EQ(layer.points, fromText.points) << file;
  }
}

// The same file is loaded twice into the same layer, first with the flag clear and then with it
// set.
TEST(GeoJsonFile, ACancelledLoadKeepsNothing) {
  TempDir dir;
  std::string text = R"({"type":"FeatureCollection","features":[)";
  for (int i = 0; i < 3000; i++)
    text += (i ? "," : "") + withProperties("{}", R"({"type":"Point","coordinates":[106.8,-6.2]})");
  writeText(dir.file("big.geojson"), text + "]}");
  std::atomic<bool> cancel{false};
  geo::Layer layer;
  // A flag that is present but clear must not disturb the load. This also fills the layer, so that
  // the checks below have something to find if the second load fails to empty it.
  ASSERT_TRUE(geo::loadLayer(dir.file("big.geojson"), layer, &cancel)) << layer.error;
  EXPECT_EQ(layer.features.size(), 3000u);
  // Set before the call rather than from another thread, which keeps the result independent of
  // timing.
  cancel = true;
  EXPECT_FALSE(geo::loadLayer(dir.file("big.geojson"), layer, &cancel));
  EXPECT_EQ(layer.error, "loading cancelled");
  EXPECT_TRUE(layer.features.empty());
  EXPECT_TRUE(layer.points.empty());
  // The name is set even though the load was given up, so a message can still say which file it
  // concerns.
  EXPECT_EQ(layer.name, "big.geojson");
}

TEST(GeoJsonFile, FilesThatCannotBeRead) {
  TempDir dir;
  mkdir(dir.file("folder.geojson").c_str(), 0700);
  // Asserted because a FIFO that was never made would give the same error as a missing file, and
  // the case would pass without testing anything.
  ASSERT_EQ(mkfifo(dir.file("fifo.geojson").c_str(), 0600), 0);  // must not wait for a writer
  // An empty file can be read, so its error comes from the parser and not from the file reading.
  writeText(dir.file("empty.geojson"), "");
  struct FileCase {
    const char* file;
    const char* error;
  } cases[] = {
      {"missing.geojson", "the file cannot be read"},
      {"folder.geojson", "the file cannot be read"},
      {"fifo.geojson", "the file cannot be read"},
      {"empty.geojson", invalid},
  };
  for (const FileCase& c : cases) {
    geo::Layer layer;
    EXPECT_FALSE(geo::loadLayer(dir.file(c.file), layer)) << c.file;
    EXPECT_EQ(layer.error, c.error) << c.file;
    EXPECT_TRUE(layer.features.empty());
  }
}

// GeoJSON written by GDAL, in its own form and in RFC 7946's, read as
// ogrinfo reads it.
TEST(GeoJsonFromGdal, GeometryAndNamesMatchOgrinfo) {
  TempDir dir;
  const std::string source = dir.file("source.geojson");
  // Seven features, one for each geometry type. Once multi-points, multi-polygons and collections
  // are split, the layer holds ten.
  writeText(
      source,
      R"({"type":"FeatureCollection","features":[)" +
          withProperties(R"({"name":"Monas","oneway":"yes"})",
                         R"({"type":"Point","coordinates":[106.8272,-6.1754,12]})") +
          "," +
          withProperties(R"({"name":"Caf\u00e9"})",
                         R"({"type":"MultiPoint","coordinates":[[106.8,-6.2],[106.9,-6.3]]})") +
          "," +
          withProperties(
              R"({"name":"Jalan","highway":"footway"})",
              R"({"type":"LineString","coordinates":[[106.8,-6.2],[106.85,-6.25],[106.9,-6.2]]})") +
          "," +
          withProperties(
              R"({"name":"Dua"})",
              R"({"type":"MultiLineString","coordinates":[[[106.8,-6.2],[106.85,-6.25]],[[107,-6],[107.1,-6.1]]]})") +
          "," +
          withProperties(
              R"({"name":"Taman"})",
              R"({"type":"Polygon","coordinates":[[[106.8,-6.2],[106.9,-6.2],[106.9,-6.1],[106.8,-6.1],[106.8,-6.2]],[[106.82,-6.18],[106.82,-6.12],[106.88,-6.12],[106.82,-6.18]]]})") +
          "," +
          withProperties(
              R"({"name":"Pulau"})",
              R"({"type":"MultiPolygon","coordinates":[[[[100,0],[101,0],[101,1],[100,0]]],[[[102,2],[103,2],[103,3],[102,2]]]]})") +
          "," +
          withProperties(
              R"({"name":"Campur"})",
              R"({"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[1,2]},{"type":"LineString","coordinates":[[1,2],[3,4]]}]})") +
          "]}");
  // Each form goes to its own output file, converted afresh from the same source.
  for (const char* rfc7946 : {"NO", "YES"}) {
    const std::string out = dir.file(format("gdal_%s.geojson", rfc7946));
    std::string output;
    ASSERT_TRUE(ogr2ogr({"-f", "GeoJSON", "-lco", std::string("RFC7946=") + rfc7946, out, source}, &output))
        << output;
    geo::Layer layer;
    ASSERT_TRUE(geo::loadLayer(out, layer)) << layer.error;
    // The expected values come from the converted file, not from the source, so whatever GDAL
    // changes in writing, such as rounding or ring direction, is the same on both sides.
    std::vector<OgrFeature> expected = ogrinfoFeatures(out);
    ASSERT_EQ(expected.size(), 7u);
    // The tolerance of 1e-7 is just above one grid unit, 360 / 2^32 or about 8.4e-8 degrees, which
    // is what storing a point on the grid can cost.
    expectSameParts(layerParts(layer), ogrParts(expected), 1e-7, out);
    std::vector<std::string> names;
    for (size_t i = 0; i < layer.features.size(); i++) names.push_back(layer.featureName(i));
    std::vector<std::string> expectedNames;
    for (const OgrFeature& f : expected) {
      // Multi-points, multi-polygons and collections become one feature per
      // member here; each has two.
      size_t copies = f.geometryType == "MULTIPOINT" || f.geometryType == "MULTIPOLYGON" ||
                              f.geometryType == "GEOMETRYCOLLECTION"
                          ? 2
                          : 1;
      // Repeats the name once per resulting feature, so that both lists line up by index: "Café"
      // twice, "Jalan" once.
      expectedNames.insert(expectedNames.end(), copies, f.fields.at("name"));
    }
    EXPECT_EQ(names, expectedNames) << out;
    // Feature 0 is "Monas" with oneway "yes". The two points of "Café" take 1 and 2, so "Jalan",
    // the footway, is feature 3.
    EXPECT_EQ(layer.oneway(0), 1);
    EXPECT_FALSE(layer.routable(3));
  }
}

// The layer has one feature, so index 1 is the first beyond the end. The accessors answer there as
// for a feature without attributes: no name, two-way and routable. The attributes of feature 0 are
// chosen to differ from these defaults in each respect.
TEST(GeoJsonAttributes, IndexesBeyondTheArrays) {
  geo::Layer layer;
  ASSERT_TRUE(
      geo::readGeoJson(withProperties(R"({"name":"x","oneway":"-1","highway":"path"})", point), layer));
  EXPECT_EQ(layer.featureName(0), "x");
  EXPECT_EQ(layer.oneway(0), -1);
  EXPECT_FALSE(layer.routable(0));
  EXPECT_EQ(layer.featureName(1), "");
  EXPECT_EQ(layer.oneway(1), 0);
  EXPECT_TRUE(layer.routable(1));
}

}  // namespace
