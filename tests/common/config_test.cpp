/*
 * Checks how the settings record is read from and written to a JSON file. Loading is tested with
 * texts that change a default record in known ways and with texts that must be refused without
 * changing anything. Saving is tested for complete round trips, layout, file modes and what
 * happens to files already in place. Most tests work in a temporary folder and compare whole
 * records, so a change to an unrelated member is noticed too.
 */
#include "common/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "common/util.h"
#include "tests/support/temp_dir.h"

namespace {

using Json = nlohmann::json;

// The saved text of a record: a readable way to show two records differ.
std::string savedText(const Config& config) {
  // The record goes through a real file, so the text is what save writes, in a folder of its own.
  TempDir dir;
  std::string text;
  if (!config.save(dir.file("c.json")) || !readFile(dir.file("c.json"), text)) return "(save failed)";
  return text;
}

// Gives the permission bits without the file type, or 0 if the file cannot be examined.
unsigned fileMode(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

bool exists(const std::string& path) {
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
  // does not.
  return lstat(path.c_str(), &info) == 0;
}

// Every member away from its default.
Config everyMemberChanged() {
  // The values must also lie inside the ranges that load enforces, or the round trip would come
  // back clamped. A new member needs a line here: the save test compares every written key with
  // its default and fails on one left unchanged.
  Config c;
  c.setupDone = true;
  c.language = 2;
  c.avatar_gender = 1;
  c.avatar_skin = 2;
  c.avatar_hair = 3;
  c.avatar_hairColor = 4;
  c.avatar_accessory = 5;
  c.avatar_accColor = 6;
  c.avatar_shirtColor = 7;
  c.avatar_jacket = 2;
  c.avatar_jacketColor = 9;
  c.avatar_pants = 1;
  c.avatar_pantsColor = 10;
  c.avatar_shoes = 2;
  c.avatar_shoeColor = 11;
  c.callsign = "YB0ABC";
  c.ssid = 9;
  c.passcode = 12345;
  c.lat = -7.25;
  c.lon = 112.75;
  c.gpsFollow = true;
  c.headingUp = true;
  c.navFollow = true;
  c.symbol = "/>";
  // Characters outside ASCII check that UTF-8 passes through the file unharmed.
  c.comment = "Surabaya \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC";
  c.path = "WIDE2-2";
  c.beaconMin = 15;
  c.beaconRf = true;
  c.beaconIs = true;
  c.mode = 2;
  c.txEnable = true;
  c.tnc = 1;
  c.kissHost = "10.0.0.5";
  c.kissPort = 8101;
  c.serialPort = "/dev/ttyACM0";
  c.serialBaud = 19200;
  c.audioIn = 2;
  c.audioOut = 3;
  c.modemBaud = 9600;
  c.pttType = 4;
  c.pttPort = "/dev/ttyS1";
  c.txDelayMs = 250;
  c.rigEnable = true;
  c.rigModel = 3085;
  c.rigPort = "/dev/ttyUSB1";
  c.rigBaud = 19200;
  c.rigCivAddr = "0x88";
  c.rigPttMethod = 2;
  c.rigFreqMhz = 144.39;
  c.rigSetMode = "FM";
  c.rigModeLock = true;
  c.rigTrace = true;
  c.digiMaxN = 3;
  c.digiFillIn = true;
  c.digiAliases = "JKT,BDG";
  c.isEnable = true;
  c.isHost = "rotate.aprs2.net";
  c.isPort = 10152;
  c.isFilter = "r/-7.2/112.7/50";
  c.gateRfToIs = false;
  c.gateIsToRf = true;
  c.kissServer = true;
  c.kissServerPort = 8011;
  c.agwServer = true;
  c.agwServerPort = 8010;
  c.allowLan = true;
  c.mapSource = 2;
  c.customUrl = "https://tiles.example/{z}/{x}/{y}.png";
  c.mapLat = -7.1;
  c.mapLon = 112.6;
  c.mapZoom = 13.37;
  c.offlineOnly = true;
  c.animations = false;
  c.sound = true;
  c.labels = false;
  c.showTracks = false;
  c.layers = {"/data/roads.shp", "/data/rivers.geojson"};
  // Both colours are above 2147483647, so they survive only if read and written as unsigned 32-bit
  // numbers.
  c.layerColors = {{"/data/roads.shp", 0xFF00FFFFu}, {"/data/rivers.geojson", 0x80FF0000u}};
  c.dtedPath = "/data/dted.zip";
  c.dted = true;
  c.contour = 50;
  c.theme = 4;
  c.fontSize = 18;
  // 0.1 has no exact binary form, so the file must carry enough digits to give back the same
  // float.
  c.mapBrightness = 0.1f;
  c.mapContrast = 1.3f;
  c.mapSaturation = 0.7f;
  c.splash = false;
  c.mapSpectrum = false;
  c.soundDevice = "hw:CARD=PCH,DEV=0";
  c.specFloor = -87.3f;
  c.specRange = 55.5f;
  return c;
}

TEST(ConfigRecord, Defaults) {
  Config c;
  EXPECT_EQ(c.callsign, "N0CALL");
  EXPECT_EQ(c.ssid, 7);
  EXPECT_EQ(c.passcode, -1);
  EXPECT_EQ(c.stationId(), "N0CALL-7");
  EXPECT_EQ(c.language, 1);
  EXPECT_EQ(c.symbol, "/[");
  EXPECT_EQ(c.isPort, 14580);
  EXPECT_FALSE(c.isHost.empty());
  // Serial devices name a Linux device.
  EXPECT_EQ(c.serialPort, "/dev/ttyUSB0");
  EXPECT_EQ(c.pttPort, "/dev/ttyUSB0");
  EXPECT_EQ(c.rigPort, "/dev/ttyUSB0");
}

TEST(ConfigRecord, StationId) {
  Config c;
  c.callsign = "yb0abc";
  c.ssid = 0;
  // SSID 0 is left out of the identifier. The callsign is used as it stands; upper-casing belongs
  // to loading.
  EXPECT_EQ(c.stationId(), "yb0abc");
  c.ssid = 15;
  EXPECT_EQ(c.stationId(), "yb0abc-15");
}

// Loading file texts: what each does to a default record.
TEST(ConfigLoad, TolerantReadsAndRanges) {
  // A case pairs a file text with the change it should make to a default record. An empty function
  // means that the text must have no effect.
  struct Case {
    const char* name;
    std::string text;
    std::function<void(Config&)> expect;  // applied to a default record
  };
  const std::string bom = "\xEF\xBB\xBF";
  // Values out of range are treated by member. An SSID of 20 is clamped to 15, while language 5
  // goes back to 1 and contour 30 to 0. Font size 0 is accepted although 8 is raised to 11. A
  // value of the wrong type, or beyond its integer type, leaves the default, so SSID 1e20 is
  // ignored and not clamped. Frequencies from 100000 up are taken as kHz and divided by 1000:
  // 144800 gives 144.8, but 99999.5 stays.
  std::vector<Case> cases = {
      {"unknown keys and missing keys", R"({"nothing": 1})", [](Config&) {}},
      {"byte order mark", bom + R"({"ssid": 3})", [](Config& c) { c.ssid = 3; }},
      {"ssid above 15", R"({"ssid": 20})", [](Config& c) { c.ssid = 15; }},
      {"ssid below 0", R"({"ssid": -3})", [](Config& c) { c.ssid = 0; }},
      {"ssid far beyond int", R"({"ssid": 1e20})", [](Config&) {}},
      {"language 5", R"({"language": 5})", [](Config& c) { c.language = 1; }},
      {"language 0", R"({"language": 0})", [](Config& c) { c.language = 0; }},
      {"mode and tnc", R"({"mode": 7, "tnc": -1})", [](Config& c) { c.mode = 2, c.tnc = 0; }},
      {"theme", R"({"theme": 9})", [](Config& c) { c.theme = 6; }},
      {"symbol too short", R"({"symbol": "/"})", [](Config& c) { c.symbol = "/["; }},
      {"symbol of two bytes", R"({"symbol": "\\k"})", [](Config& c) { c.symbol = "\\k"; }},
      {"contour 30", R"({"contour": 30})", [](Config& c) { c.contour = 0; }},
      {"contour 150", R"({"contour": 150})", [](Config& c) { c.contour = 150; }},
      {"font size 8", R"({"fontSize": 8})", [](Config& c) { c.fontSize = 11; }},
      {"font size 0", R"({"fontSize": 0})", [](Config& c) { c.fontSize = 0; }},
      {"font size 40", R"({"fontSize": 40})", [](Config& c) { c.fontSize = 32; }},
      {"font size negative", R"({"fontSize": -4})", [](Config& c) { c.fontSize = 11; }},
      {"frequency in kHz", R"({"rigFreqMhz": 144800})", [](Config& c) { c.rigFreqMhz = 144.8; }},
      {"frequency in MHz", R"({"rigFreqMhz": 432.5})", [](Config& c) { c.rigFreqMhz = 432.5; }},
      {"frequency at the kHz threshold", R"({"rigFreqMhz": 100000})", [](Config& c) { c.rigFreqMhz = 100; }},
      {"frequency below the kHz threshold", R"({"rigFreqMhz": 99999.5})",
       [](Config& c) { c.rigFreqMhz = 99999.5; }},
      {"lighting clamps", R"({"mapBrightness": 5, "mapContrast": 0.1, "mapSaturation": -1})",
       [](Config& c) { c.mapBrightness = 0.6f, c.mapContrast = 0.3f, c.mapSaturation = 0; }},
      {"lighting clamps, other side", R"({"mapBrightness": -5, "mapContrast": 5, "mapSaturation": 5})",
       [](Config& c) { c.mapBrightness = -0.6f, c.mapContrast = 2, c.mapSaturation = 2; }},
      {"spectrum clamps", R"({"specFloor": 0, "specRange": 500})",
       [](Config& c) { c.specFloor = -30, c.specRange = 100; }},
      {"spectrum clamps, other side", R"({"specFloor": -500, "specRange": 0})",
       [](Config& c) { c.specFloor = -120, c.specRange = 20; }},
      {"float from true", R"({"mapContrast": true})", [](Config& c) { c.mapContrast = 1; }},
      {"float beyond float range", R"({"specRange": 1e300})", [](Config&) {}},
      {"port as a string", R"({"kissPort": "8001", "isPort": 14581})", [](Config& c) { c.isPort = 14581; }},
      {"port above 65535", R"({"kissServerPort": 65536, "agwServerPort": -1})", [](Config&) {}},
      {"port 0 is taken", R"({"agwServerPort": 0})", [](Config& c) { c.agwServerPort = 0; }},
      {"port 65535 is taken", R"({"kissServerPort": 65535})", [](Config& c) { c.kissServerPort = 65535; }},
      {"bool from a number", R"({"txEnable": 1})", [](Config&) {}},
      {"int truncated", R"({"beaconMin": 12.9, "txDelayMs": -12.9})",
       [](Config& c) { c.beaconMin = 12, c.txDelayMs = -12; }},
      {"int from a bool", R"({"avatar_hair": true})", [](Config& c) { c.avatar_hair = 1; }},
      {"int beyond 32 bits", R"({"passcode": 2147483648, "rigModel": 18446744073709551615})", [](Config&) {}},
      {"int at 32-bit edge", R"({"passcode": -2147483648})", [](Config& c) { c.passcode = INT32_MIN; }},
      {"double from true", R"({"lat": true, "rigFreqMhz": false})", [](Config&) {}},
      {"double from an integer", R"({"mapZoom": 12})", [](Config& c) { c.mapZoom = 12; }},
      {"null and array for scalars", R"({"lon": null, "comment": ["x"]})", [](Config&) {}},
      {"layers with a non-string", R"({"layers": ["a", 5]})", [](Config&) {}},
      {"layers", R"({"layers": ["b", "a"]})",
       [](Config& c) {
         // The order of the file is kept, not sorted. One entry that is not a string makes the
         // whole list ignored, as the case before shows.
         c.layers = {"b", "a"};
       }},
      {"layer colour", R"({"layerColors": {"a": 4278190335}})",
       [](Config& c) {
         // 4278190335 does not fit a signed 32-bit integer, so this fails if colours are read as
         // int.
         c.layerColors = {{"a", 4278190335u}};
       }},
      {"layer colours from float and bool", R"({"layerColors": {"a": 7.9, "b": true}})",
       [](Config& c) {
         // Fractions are cut off and true counts as 1. One negative or oversized colour discards
         // the whole map, including its good entries.
         c.layerColors = {{"a", 7}, {"b", 1}};
       }},
      {"layer colour negative", R"({"layerColors": {"a": 1, "b": -1}})", [](Config&) {}},
      {"layer colour beyond 32 bits", R"({"layerColors": {"a": 4294967296}})", [](Config&) {}},
      {"layer colour as a string", R"({"layerColors": {"a": "red"}})", [](Config&) {}},
      {"callsign trimmed and upper-cased", R"({"callsign": " yb0abc\r\n"})",
       [](Config& c) { c.callsign = "YB0ABC"; }},
      {"line breaks and NUL dropped from texts",
       R"({"comment": "hi\r\nthere", "isFilter": "r/1/2/3\u0000x", "rigSetMode": "USB\nQ",
           "layers": ["/a\nb"], "layerColors": {"/a\nb": 5}, "soundDevice": "hw:0\r"})",
       [](Config& c) {
         c.comment = "hithere", c.isFilter = "r/1/2/3x", c.rigSetMode = "USBQ";
         // Layer paths and the keys of their colours must be cleaned in the same way, or a layer
         // would lose its colour: both "/a\nb" texts become "/ab".
         c.layers = {"/ab"}, c.layerColors = {{"/ab", 5}}, c.soundDevice = "hw:0";
       }},
      {"symbol with a line break", R"({"symbol": "/\n"})", [](Config& c) { c.symbol = "/["; }},
      // Numbers that no double holds lose only their own member.
      {"numbers beyond every double",
       R"({"lat": 1e400, "lon": -1.5E+400, "ssid": 1e400, "callsign": "N0ABC", "mapZoom": 12,
           "layers": [1e400], "layerColors": {"a": 1e999}, "comment": "1e400"})",
       [](Config& c) { c.callsign = "N0ABC", c.mapZoom = 12, c.comment = "1e400"; }},
      {"an integer of 400 digits", R"({"passcode": 1)" + std::string(400, '0') + R"(, "ssid": 3})",
       [](Config& c) { c.ssid = 3; }},
      {"numbers that underflow are 0", R"({"lat": 1e-400})", [](Config& c) { c.lat = 0; }},
  };
  for (const Case& test : cases) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("config.json"), test.text));
    // Both records start from the defaults, so members that the text does not name must still be
    // equal afterwards.
    Config loaded, expected;
    test.expect(expected);
    EXPECT_TRUE(loaded.load(dir.file("config.json"))) << test.name;
    EXPECT_TRUE(loaded == expected) << test.name;
    // The comparison above tells just that the records differ; the saved texts show which member
    // it is.
    EXPECT_EQ(savedText(loaded), savedText(expected)) << test.name;
  }
}

// Files that do not load leave every member as it was.
TEST(ConfigLoad, RefusedFiles) {
  // Loading is strict about JSON syntax: comments, trailing commas and text after the object are
  // refused. The last two cases make sure that tolerance for numbers too large for a double does
  // not let a malformed file through.
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"array", "[1, 2]"},
      {"number", "42"},
      {"comment", "{\"ssid\": 3 // three\n}"},
      {"block comment", "/* x */ {\"ssid\": 3}"},
      {"text after the object", "{\"ssid\": 3} x"},
      {"second object", "{\"ssid\": 3} {}"},
      {"trailing comma", "{\"ssid\": 3,}"},
      {"invalid UTF-8", "{\"comment\": \"\xFF\xFE\"}"},
      {"cut short", "{\"ssid\": 3"},
      {"no JSON number", "{\"lat\": 01e400}"},
      {"overflowing number in a broken file", "{\"lat\": 1e400,}"},
  };
  // These values differ from the defaults, so a failed load that reset the record would be caught
  // as well as one that stored part of the file.
  Config marked;
  marked.callsign = "YB0ABC";
  marked.ssid = 2;
  for (const Case& test : cases) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.file("config.json"), test.text));
    Config c = marked;
    EXPECT_FALSE(c.load(dir.file("config.json"))) << test.name;
    EXPECT_TRUE(c == marked) << test.name;
  }
  TempDir dir;
  Config c = marked;
  EXPECT_FALSE(c.load(dir.file("missing.json")));
  // A folder can be opened on Linux but not read as a file, so it must be refused like a missing
  // one.
  EXPECT_FALSE(c.load(dir.path));  // a folder
  EXPECT_TRUE(c == marked);
}

TEST(ConfigSave, RoundTripOfEveryKey) {
  TempDir dir;
  Config changed = everyMemberChanged();
  ASSERT_TRUE(changed.save(dir.file("config.json")));
  std::string text;
  ASSERT_TRUE(readFile(dir.file("config.json"), text));

  // All keys are written, in ascending order, each away from its default.
  Json written = Json::parse(text);
  // Saving a default record gives the default of each key in the same JSON form, ready for
  // comparison.
  Json defaults = Json::parse(savedText(Config()));
  std::string keys;
  // The parsed object is walked in byte order of its keys, where capitals come before small
  // letters. That is why avatar_accColor stands before avatar_accessory in the list below.
  for (auto it = written.begin(); it != written.end(); ++it) {
    keys += (keys.empty() ? "" : " ") + it.key();
    EXPECT_NE(it.value(), defaults[it.key()]) << it.key();
  }
  EXPECT_EQ(
      keys,
      "agwServer agwServerPort allowLan animations audioIn audioOut avatar_accColor avatar_accessory "
      "avatar_gender avatar_hair avatar_hairColor avatar_jacket avatar_jacketColor avatar_pants "
      "avatar_pantsColor avatar_shirtColor avatar_shoeColor avatar_shoes avatar_skin beaconIs beaconMin "
      "beaconRf callsign comment contour customUrl digiAliases digiFillIn digiMaxN dted dtedPath fontSize "
      "gateIsToRf gateRfToIs gpsFollow headingUp isEnable isFilter isHost isPort kissHost kissPort "
      "kissServer kissServerPort labels language lat layerColors layers lon mapBrightness mapContrast "
      "mapLat mapLon mapSaturation mapSource mapSpectrum mapZoom mode modemBaud navFollow offlineOnly "
      "passcode path pttPort pttType rigBaud rigCivAddr rigEnable rigFreqMhz rigModeLock rigModel rigPort "
      "rigPttMethod rigSetMode rigTrace serialBaud serialPort setupDone showTracks sound soundDevice "
      "specFloor specRange splash ssid symbol theme tnc txDelayMs txEnable");
  // A member added to the file format changes this count and the list above.
  EXPECT_EQ(written.size(), 91u);

  Config loaded;
  ASSERT_TRUE(loaded.load(dir.file("config.json")));
  EXPECT_TRUE(loaded == changed);
  // Saving the loaded record must give the same bytes, so repeated loading and saving does not let
  // numbers drift.
  EXPECT_EQ(savedText(loaded), text);
}

TEST(ConfigSave, TextLayout) {
  TempDir dir;
  Config c;
  // The lone 0xFF is not valid UTF-8. Saving must replace it and succeed, because one bad byte in
  // a comment should not cost the user all settings.
  c.comment = "\xC3\xA9 ok \xFF";
  c.layerColors = {{"a", 4278190335u}};
  ASSERT_TRUE(c.save(dir.file("config.json")));
  std::string text;
  ASSERT_TRUE(readFile(dir.file("config.json"), text));
  EXPECT_EQ(text.substr(0, 2), "{\n");
  // The text ends with the brace, without a line break.
  EXPECT_EQ(text.back(), '}');
  EXPECT_NE(text.find("\n  \"agwServer\": false,\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"layerColors\": {\n    \"a\": 4278190335\n  },\n"), std::string::npos);
  // A whole-number float keeps its ".0" in the file.
  EXPECT_NE(text.find("\"mapContrast\": 1.0,"), std::string::npos);
  // Non-ASCII as UTF-8, an invalid byte as U+FFFD.
  EXPECT_NE(text.find("\"comment\": \"\xC3\xA9 ok \xEF\xBF\xBD\""), std::string::npos);
}

TEST(ConfigSave, FileModesAndTemporary) {
  TempDir dir;
  std::string file = dir.file("config.json");
  // An old file and a stale temporary, both readable by everyone.
  ASSERT_TRUE(writeFile(file, "{}", 0644));
  // Save writes to this name first and then moves the file into place. Reusing the stale file with
  // its old mode would leave the passcode readable by other users.
  ASSERT_TRUE(writeFile(file + ".tmp", "junk", 0644));
  ASSERT_TRUE(Config().save(file));
  // Owner access only, although the file that was replaced had mode 0644.
  EXPECT_EQ(fileMode(file), 0600u);
  EXPECT_FALSE(exists(file + ".tmp"));
  EXPECT_FALSE(exists(file + ".bad"));  // the old file loaded

  // A number no double holds costs that member, not the file.
  ASSERT_TRUE(writeFile(file, "{\"lat\": 1e400}"));
  ASSERT_TRUE(Config().save(file));
  EXPECT_FALSE(exists(file + ".bad"));
}

TEST(ConfigSave, MissingFolder) {
  TempDir dir;
  // Save does not create missing folders; it fails and leaves the disk as it was.
  EXPECT_FALSE(Config().save(dir.file("none/config.json")));
  EXPECT_FALSE(exists(dir.file("none")));
}

TEST(ConfigSave, FailedMoveKeepsTemporaryAndOldEntry) {
  TempDir dir;
  std::string file = dir.file("config.json");
  // A file cannot be moved over a folder, so writing the temporary succeeds and the last step
  // fails.
  makeDirs(file + "/inside");  // a folder where the file should be
  EXPECT_FALSE(Config().save(file));
  EXPECT_TRUE(exists(file + "/inside"));
  // The temporary stays behind because it then holds the sole copy of the new settings on disk.
  EXPECT_TRUE(exists(file + ".tmp"));
  EXPECT_FALSE(exists(file + ".bad"));
}

TEST(ConfigSave, DamagedFileIsKeptAsBad) {
  TempDir dir;
  std::string file = dir.file("config.json");
  std::string text;
  // Written by hand, readable by everyone; the copy holds the passcode.
  ASSERT_TRUE(writeFile(file, "{\"callsign\": \"YB0ABC\",}", 0644));
  Config c;
  // The trailing comma makes the file unreadable as JSON, although a person could still recover
  // the callsign from it.
  EXPECT_FALSE(c.load(file));
  // Before replacing a file that does not load, save keeps its contents under the ".bad" name.
  ASSERT_TRUE(c.save(file));
  ASSERT_TRUE(readFile(file + ".bad", text));
  EXPECT_EQ(text, "{\"callsign\": \"YB0ABC\",}");
  EXPECT_EQ(fileMode(file + ".bad"), 0600u);
  EXPECT_TRUE(c.load(file));

  // A good file is replaced without touching the copy.
  ASSERT_TRUE(c.save(file));
  ASSERT_TRUE(readFile(file + ".bad", text));
  EXPECT_EQ(text, "{\"callsign\": \"YB0ABC\",}");

  // The next damaged file replaces the copy.
  ASSERT_TRUE(writeFile(file, "[]"));
  ASSERT_TRUE(c.save(file));
  ASSERT_TRUE(readFile(file + ".bad", text));
  EXPECT_EQ(text, "[]");
  EXPECT_TRUE(c.load(file));
}

}  // namespace
