// The station's program itself under a private X server: screenshots of the
// main screen at three sizes checked for what a fault would break, the map
// over a tile server on 127.0.0.1, a failed screenshot, one instance per data
// folder, the three ways to end a run, the first-run wizard finished with
// real clicks, and real clicks, keys and resizes through xdotool.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/config.h"
#include "common/util.h"
#include "map/tile_sources.h"
#include "tests/app/program_station.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graphics_session.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tile_server.h"
#include "tests/support/x_windows.h"

namespace {

// The same with APRS-IS at a server of the test's on 127.0.0.1.
std::string settingsWithAprsIs(int port) {
  return format(R"({"setupDone": true, "splash": false, "tnc": 3, "isEnable": true, "isHost": "127.0.0.1",
                    "isPort": %d, "callsign": "YB0TST", "ssid": 0, "mapSource": 6})",
                port);
}

// [SECTION] Screenshots

// The top bar at the 14-pixel font: a row of buttons 14 + 2 x 3 high in 8
// pixels of padding above and below is 36; where the status texts no longer
// fit beside the buttons they take a second row of the same height, 4
// pixels lower, 60 in all.
constexpr int kOneRowBar = 36, kTwoRowBar = 60;

struct Layout {
  int width, height;
  int top;        // the top bar's height
  int left;       // the left pane's width: min(0.35 W, 21 x 14)
  int mapBottom;  // top + H - min(0.35 H, 13 x 14) with H = height - top
};

// The top bar across the window, the panes tiling the window below it: each
// holds the theme's background with its few texts of an empty station, the
// borders between them are where the layout puts them, and the outer
// borders reach the window's right and bottom edges, so nothing is cut off.
void checkMainScreen(const Picture& picture, const Layout& layout) {
  const int w = layout.width, h = layout.height, t = layout.top, l = layout.left, m = layout.mapBottom;
  ASSERT_EQ(picture.width, w);
  ASSERT_EQ(picture.height, h);
  EXPECT_GT(picture.share(4, 4, w - 4, t - 4, kAmberMap, kExact), 0.6) << "the top bar";
  EXPECT_GT(picture.share(4, t + 4, l - 4, h - 4, kAmberBackground, kExact), 0.9) << "left pane";
  // The map without tiles: its background under a faint grid every 64
  // pixels, between the map's own controls: the toolbar ends 44 pixels
  // below the top bar; the terrain bar's two rows start 68 pixels above the
  // bottom, over the row where the pointer's position shows while the
  // pointer is over the map.
  EXPECT_GT(picture.share(l + 4, t + 48, w - 4, m - 72, kAmberMap, kExact), 0.95) << "map pane";
  EXPECT_LT(picture.share(l + 4, t + 48, w - 4, m - 72, kAmberMap, kExact), 0.99) << "the map's grid";
  EXPECT_GT(picture.share(l + 4, m + 4, w - 4, h - 4, kAmberBackground, kExact), 0.7) << "bottom pane";
  auto borderNear = [&](int x0, int y0, int x1, int y1) {
    return picture.share(x0, y0, x1, y1, kAmberBorder, kExact) > 0;
  };
  EXPECT_TRUE(borderNear(w / 2, t - 2, w / 2 + 1, t + 2)) << "between the top bar and the panes";
  EXPECT_TRUE(borderNear(l - 2, (t + m) / 2, l + 2, (t + m) / 2 + 1)) << "between the left pane and the map";
  EXPECT_TRUE(borderNear((l + w) / 2, m - 2, (l + w) / 2 + 1, m + 2))
      << "between the map and the bottom pane";
  EXPECT_TRUE(borderNear(w - 2, h / 2, w, h / 2 + 1)) << "at the window's right edge";
  EXPECT_TRUE(borderNear(w / 2, h - 2, w / 2 + 1, h)) << "at the window's bottom edge";
}

TEST_F(Program, ScreenshotsOfTheMainScreen) {
  const Layout layouts[] = {
      {1280, 800, kOneRowBar, 294, 618},  // H 764: bottom 182
      {800, 600, kOneRowBar, 280, 418},   // H 564: left 0.35 x 800, bottom 182
      {480, 360, kTwoRowBar, 168, 255},   // H 300: left 0.35 x 480, bottom 0.35 x 300 = 105
  };
  std::vector<Station> stations(std::size(layouts));
  // All three at once: each waits its 9 seconds in parallel.
  for (size_t i = 0; i < std::size(layouts); ++i) {
    std::string size = format("%dx%d", layouts[i].width, layouts[i].height);
    ASSERT_TRUE(stations[i].start(
        {"--screen", "main", "--size", size, "--screenshot", stations[i].data.file("main.png")}));
  }
  for (size_t i = 0; i < std::size(layouts); ++i) {
    SCOPED_TRACE(format("%dx%d", layouts[i].width, layouts[i].height));
    Station& station = stations[i];
    ASSERT_TRUE(station.process.waitForExit(kExitSeconds + 9));
    EXPECT_EQ(station.process.exitCode, 0) << station.output();
    EXPECT_TRUE(noSanitizerReport(station.output())) << station.output();
    Picture picture;
    ASSERT_TRUE(Picture::load(station.data.file("main.png"), picture));
    checkMainScreen(picture, layouts[i]);
    std::string config;
    readFile(station.data.file("config.json"), config);
    EXPECT_EQ(config, settings(3)) << "a screenshot run saves no settings";
  }
}

TEST_F(Program, ScreenshotThatCannotBeWrittenFails) {
  Station station;
  ASSERT_TRUE(station.start({"--screen", "main", "--size", "480x360", "--screenshot",
                             station.data.file("no/such/folder/main.png")}));
  ASSERT_TRUE(station.process.waitForExit(kExitSeconds + 9));
  EXPECT_NE(station.process.exitCode, 0);
  EXPECT_NE(station.output().find("no screenshot"), std::string::npos) << station.output();
  EXPECT_TRUE(noSanitizerReport(station.output())) << station.output();
}

// The layout follows the window: resized by xdotool before the capture.
TEST_F(Program, LayoutFollowsAResize) {
  Station station;
  ASSERT_TRUE(
      station.start({"--screen", "main", "--size", "800x600", "--screenshot", station.data.file("r.png")}));
  std::string window = windowOf(station);
  ASSERT_FALSE(window.empty()) << station.output();
  ASSERT_EQ(xdotool(display, {"windowsize", "--sync", window, "1000", "700"}), 0);
  ASSERT_TRUE(station.process.waitForExit(kExitSeconds + 9));
  ASSERT_EQ(station.process.exitCode, 0) << station.output();
  Picture picture;
  ASSERT_TRUE(Picture::load(station.data.file("r.png"), picture));
  // H 664: left min(350, 294), bottom min(232.4, 182)
  checkMainScreen(picture, {1000, 700, kOneRowBar, 294, 518});
}

// [SECTION] Demo mode

// Demo mode around (6 12.00 S, 106 48.00 E) with the map centred there at
// zoom 12 (2^20 pixels a world) and no tiles. The 1280 x 800 layout with
// the demo's spectrum strip: map pane x 294 to 1280, y 24 to 520, so the
// centre is drawn at (787, 272). A station dLat, dLon away lies at
// x = 787 + dLon / 360 x 2^20, y = 272 - (mercator y difference) x 2^20.
struct DemoStationPixel {
  const char* call;
  int x, y;
};
// DEMO1-1 (+0.045, -0.06), DEMO2-1 (-0.03, -0.03), DEMO4-7 (-0.045, +0.035),
// DEMO5-13 (+0.07, +0.01), DEMO6 (-0.055, -0.08): the ones that never move.
constexpr DemoStationPixel kFixedDemoStations[] = {
    {"DEMO1-1", 612, 140}, {"DEMO2-1", 700, 360}, {"DEMO4-7", 889, 404},
    {"DEMO5-13", 816, 67}, {"DEMO6", 554, 433},
};
const char* const kDemoSettings =
    R"({"setupDone": true, "splash": false, "tnc": 3, "isEnable": false, "mapSource": 6, "theme": 3,)"
    R"( "lat": -6.2, "lon": 106.8, "mapLat": -6.2, "mapLon": 106.8, "mapZoom": 12})";

// Each fixed demo station's symbol covers its place: most of the 13 x 13
// pixels around it are not the bare map.
void checkDemoStations(const Picture& picture) {
  for (const DemoStationPixel& s : kFixedDemoStations)
    EXPECT_LT(picture.share(s.x - 6, s.y - 6, s.x + 7, s.y + 7, kAmberMap, kExact), 0.6) << s.call;
}

// After 10 s (the screenshot mode's 9 s) and after 60 s of a real run (the
// window read from the X server).
TEST_F(Program, DemoFillsTheMapAfterTenAndSixtySeconds) {
  Station tenSeconds, sixtySeconds;
  for (Station* s : {&tenSeconds, &sixtySeconds})
    ASSERT_TRUE(writeFile(s->data.file("config.json"), kDemoSettings, 0600));
  ASSERT_TRUE(tenSeconds.start({"--demo", "--screen", "main", "--size", "1280x800", "--screenshot",
                                tenSeconds.data.file("demo.png")}));
  ASSERT_TRUE(sixtySeconds.start({"--demo", "--screen", "main", "--size", "1280x800"}));
  std::string window = windowOf(sixtySeconds);
  ASSERT_FALSE(window.empty()) << sixtySeconds.output();
  const double shown = nowSeconds();

  Picture picture;
  ASSERT_TRUE(tenSeconds.process.waitForExit(kExitSeconds + 9));
  EXPECT_EQ(tenSeconds.process.exitCode, 0) << tenSeconds.output();
  ASSERT_TRUE(Picture::load(tenSeconds.data.file("demo.png"), picture));
  keepScreen(picture, "main-demo-10s.png");
  {
    SCOPED_TRACE("10 s");
    checkDemoStations(picture);
  }

  sleepMs(static_cast<int>(std::max(0.0, 60 - (nowSeconds() - shown)) * 1000));
  picture = windowPicture(display, window);
  ASSERT_GT(picture.width, 0) << "the window could not be read";
  keepScreen(picture, "main-demo-60s.png");
  {
    SCOPED_TRACE("60 s");
    checkDemoStations(picture);
  }
  kill(sixtySeconds.process.pid, SIGTERM);
  ASSERT_TRUE(sixtySeconds.process.waitForExit(kExitSeconds));
  EXPECT_EQ(sixtySeconds.process.exitCode, 0) << sixtySeconds.output();
  EXPECT_TRUE(noSanitizerReport(sixtySeconds.output())) << sixtySeconds.output();
}

// [SECTION] The map

// The map pane over the tile server on 127.0.0.1 at 1280 x 800: the canvas
// runs from (294, 36) to (1280, 618), so the view centre is (787, 327). At
// each zoom the view is centred on a corner where four tiles meet; each
// test tile is one colour that tells which it is.
TEST_F(Program, MapOverTheLoopbackTileServer) {
  TileServer server;
  ASSERT_NE(server.port, 0) << "the tile server did not start";
  struct Case {
    const char* name;
    double lat, lon, zoom;
    float saturation;
    int z, x, y;  // the tile north-west of the centre
  };
  const Case cases[] = {
      {"zoom3", 0, 0, 3, 1, 3, 3, 3},
      // Longitude 3263 / 4096 x 360 - 180, latitude atan(sinh(pi (1 - 2 x 2119 / 4096))).
      {"zoom12", -6.227933930268671, 106.787109375, 12, 1, 12, 3262, 2118},
      {"zoom12-grey", -6.227933930268671, 106.787109375, 12, 0, 12, 3262, 2118},
  };
  std::vector<Station> stations(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string config = format(
        R"({"setupDone": true, "splash": false, "tnc": 3, "isEnable": false, "theme": 3, "mapSource": 5,)"
        R"( "customUrl": "%s", "mapLat": %.15g, "mapLon": %.15g, "mapZoom": %g, "mapSaturation": %g})",
        server.tileTemplate().c_str(), c.lat, c.lon, c.zoom, c.saturation);
    ASSERT_TRUE(writeFile(stations[i].data.file("config.json"), config, 0600));
    ASSERT_TRUE(stations[i].start(
        {"--screen", "main", "--size", "1280x800", "--screenshot", stations[i].data.file("map.png")}));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    Station& station = stations[i];
    ASSERT_TRUE(station.process.waitForExit(kExitSeconds + 9));
    EXPECT_EQ(station.process.exitCode, 0) << station.output();
    EXPECT_TRUE(noSanitizerReport(station.output())) << station.output();
    Picture picture;
    ASSERT_TRUE(Picture::load(station.data.file("map.png"), picture));
    for (int dy : {0, 1}) {
      for (int dx : {0, 1}) {
        TileServer::Rgb tile = TileServer::tileColour(c.z, c.x + dx, c.y + dy);
        Picture::Rgb want{tile.r, tile.g, tile.b};
        if (c.saturation == 0) {
          int grey = static_cast<int>(0.299 * tile.r + 0.587 * tile.g + 0.114 * tile.b + 0.5);
          want = {grey, grey, grey};
        }
        Picture::Rgb got = picture.at(787 - 64 + 128 * dx, 327 - 64 + 128 * dy);
        EXPECT_TRUE(near(got, want, 2))
            << "tile " << c.x + dx << "/" << c.y + dy << ": " << got.r << "," << got.g << "," << got.b;
      }
    }
    // The tiles came through the cache on disk.
    std::string folder = tileCacheFolder("custom", server.tileTemplate()), cached;
    EXPECT_TRUE(
        readFile(station.data.file(format("tiles/%s/%d/%d/%d.tile", folder.c_str(), c.z, c.x, c.y)), cached));
  }
}

// A person's drag and wheel turn reach the map through SDL: dragging 256
// pixels west at zoom 3 (2048 pixels per world) moves the view 45 degrees
// east; a wheel turn forwards with the pointer 256 pixels west of the view
// centre zooms to 3.5 about that point (longitude 0 stays under it, so the
// centre is 360 / 2^3.5 = 31.82 degrees east). The view is saved at the end.
//
// Each step waits for its effect on the own station at (0, 22.5 E), whose
// yellow marker sits 28 pixels above it: at zoom 3 it is 128 pixels east
// of longitude 0, at 3.5 it is 181. ImGui takes a button change and a move
// in one frame together, so a move that reached the program with the
// release would pan nothing: the release waits until the drag has moved
// the map all the way.
TEST_F(Program, MapPansAndZoomsWithTheMouse) {
  Station station;
  ASSERT_TRUE(writeFile(station.data.file("config.json"),
                        R"({"setupDone": true, "splash": false, "tnc": 3, "isEnable": false, "mapSource": 6,)"
                        R"( "theme": 3, "lat": 0, "lon": 22.5, "mapLat": 0, "mapLon": 0, "mapZoom": 3})",
                        0600));
  ASSERT_TRUE(station.start({"--screen", "main", "--size", "1280x800"}));
  std::string window = windowOf(station);
  ASSERT_FALSE(window.empty()) << station.output();
  const Picture::Rgb ownMarker = rgbOf(0xff28dcff);
  auto ownStationAt = [&](int x) {
    return waitUntilShown(window, [&](const Picture& shown) {
      return shown.width == 1280 && shown.share(x - 3, 327 - 40, x + 4, 327 - 18, ownMarker, kExact) > 0;
    });
  };
  // The view centre of the 1280 x 800 layout is (787, 327). ImGui takes a
  // window as hovered from the frame after the one that first drew it under
  // the pointer: the press waits until the map shows the position under the
  // pointer (white text at the canvas's bottom left, below the terrain bar).
  ASSERT_EQ(xdotool(display, {"mousemove", "--window", window, "787", "327"}), 0);
  ASSERT_TRUE(waitUntilShown(window, [](const Picture& shown) {
    return shown.width == 1280 && shown.share(298, 603, 420, 616, {255, 255, 255}, 8) > 0;
  })) << station.output();
  ASSERT_TRUE(ownStationAt(787 + 128)) << "before the drag";

  ASSERT_EQ(xdotool(display, {"mousedown", "1"}), 0);
  ASSERT_EQ(xdotool(display, {"mousemove", "--window", window, "700", "327"}), 0);
  ASSERT_TRUE(ownStationAt(700 + 128)) << "the drag's first move";
  ASSERT_EQ(xdotool(display, {"mousemove", "--window", window, "531", "327"}), 0);
  ASSERT_TRUE(ownStationAt(531 + 128)) << "the drag's second move";
  ASSERT_EQ(xdotool(display, {"mouseup", "1"}), 0);
  ASSERT_EQ(xdotool(display, {"click", "4"}), 0);
  ASSERT_TRUE(ownStationAt(531 + 181)) << "the wheel turn";

  kill(station.process.pid, SIGTERM);
  ASSERT_TRUE(station.process.waitForExit(kExitSeconds)) << station.output();
  EXPECT_EQ(station.process.exitCode, 0) << station.output();
  Config saved;
  ASSERT_TRUE(saved.load(station.data.file("config.json")));
  EXPECT_EQ(saved.mapZoom, 3.5);
  EXPECT_NEAR(saved.mapLon, 31.8198, 0.2);
  EXPECT_NEAR(saved.mapLat, 0, 0.2);
}

// [SECTION] Ending a run

TEST_F(Program, EndsCleanlyOnSignalsAndOnClose) {
  enum Way { Term, Interrupt, Close };
  for (Way way : {Term, Interrupt, Close}) {
    SCOPED_TRACE(way == Term ? "SIGTERM" : way == Interrupt ? "SIGINT" : "close");
    Station station;
    ASSERT_TRUE(station.start({"--screen", "main"}));
    std::string window = windowOf(station);
    ASSERT_FALSE(window.empty()) << station.output();
    ASSERT_TRUE(waitForMainScreen(window)) << station.output();
    if (way == Close)
      ASSERT_TRUE(askWindowToClose(display, window));
    else
      kill(station.process.pid, way == Term ? SIGTERM : SIGINT);
    ASSERT_TRUE(station.process.waitForExit(kExitSeconds)) << station.output();
    EXPECT_EQ(station.process.exitCode, 0) << station.output();
    EXPECT_TRUE(noSanitizerReport(station.output())) << station.output();
    // The live settings were saved, with the first run now done for good.
    std::string text;
    ASSERT_TRUE(readFile(station.data.file("config.json"), text));
    EXPECT_NE(text.find("\"setupDone\": true"), std::string::npos) << text;
    EXPECT_NE(text.find("\"theme\": 3"), std::string::npos) << text;
    EXPECT_NE(text.find("\"callsign\""), std::string::npos) << "written by the program, not the test's file";
  }
}

// [SECTION] The engine

// The program starts the engine with the saved settings and its tick thread
// drives it: the APRS-IS client connects and logs in; a quit closes the
// link. A screenshot run never starts the engine.
TEST_F(Program, RunsTheEngineButNotForAScreenshot) {
  LoopbackListener server;
  ASSERT_GT(server.port, 0);
  {
    Station screenshot;
    writeFile(screenshot.data.file("config.json"), settingsWithAprsIs(server.port), 0600);
    ASSERT_TRUE(screenshot.start({"--size", "480x360", "--screenshot", screenshot.data.file("s.png")}));
    ASSERT_TRUE(screenshot.process.waitForExit(kExitSeconds + 9)) << screenshot.output();
    EXPECT_EQ(screenshot.process.exitCode, 0) << screenshot.output();
    EXPECT_FALSE(server.accept(0.5)) << "the engine ran during a screenshot";
  }
  Station station;
  writeFile(station.data.file("config.json"), settingsWithAprsIs(server.port), 0600);
  ASSERT_TRUE(station.start({}));
  ASSERT_TRUE(server.accept(kWindowSeconds)) << station.output();
  EXPECT_TRUE(server.receiveUntil("user YB0TST pass -1 vers ", kWindowSeconds)) << server.received;
  kill(station.process.pid, SIGTERM);
  ASSERT_TRUE(station.process.waitForExit(kExitSeconds)) << station.output();
  EXPECT_EQ(station.process.exitCode, 0) << station.output();
  EXPECT_TRUE(server.peerClosed());
  EXPECT_TRUE(noSanitizerReport(station.output())) << station.output();
}

// [SECTION] The first run

// The default theme's accent (the wizard's title), border and button colours.
const Picture::Rgb kDefaultAccent = rgbOf(0xff40dbff);
const Picture::Rgb kDefaultBorder = rgbOf(0xffcc8c8c);
const Picture::Rgb kDefaultButton = rgbOf(0xff853847);
const Picture::Rgb kDefaultButtonHovered = rgbOf(0xffbf5773);

// A fresh data folder starts the wizard; three real clicks on the footer's
// second button ("Lanjut >", "Lanjut >", "MULAI!") finish it and save the
// settings, and the next start loads them and shows the main screen. The
// screen name "wizard" only keeps the opening away; the program runs
// without Dire Wolf or rigctld on its PATH, so the engine it starts touches
// no sound card.
TEST_F(Program, FirstRunWizardIsFinishedOnce) {
  Station station;
  ASSERT_EQ(std::remove(station.data.file("config.json").c_str()), 0);
  TempDir noPrograms;
  auto start = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"env", "PATH=" + noPrograms.path, SKELVO_PROGRAM, "--data", station.data.path,
                               "--screen", "wizard", "--size", "1280x800"});
    return station.process.start(args, station.data.file("output.txt"));
  };
  auto titleShown = [](const Picture& picture) {
    // Text drawn at twice its size is smoothed: near the colour is enough.
    return picture.share(8, 8, 400, 40, kDefaultAccent, 70) > 0.002;
  };
  // At 14 px the footer's buttons are 9 x 14 wide and 20 high, the first at
  // the window padding (8), the second 8 further; the row ends 8 + 8 above
  // the window's bottom edge: y 764 to 784.
  const int nextX = 8 + 126 + 8 + 63, nextY = 774;

  ASSERT_TRUE(start({"--screenshot", station.data.file("wizard.png")}));
  ASSERT_TRUE(station.process.waitForExit(kExitSeconds + 9)) << station.output();
  ASSERT_EQ(station.process.exitCode, 0) << station.output();
  Picture wizard;
  ASSERT_TRUE(Picture::load(station.data.file("wizard.png"), wizard));
  EXPECT_TRUE(titleShown(wizard)) << "the wizard's title";
  EXPECT_GT(wizard.share(nextX - 60, nextY - 8, nextX - 40, nextY + 8, kDefaultButton, kExact), 0.9)
      << "the button where the clicks go";

  ASSERT_TRUE(start({}));
  std::string window = windowOf(station);
  ASSERT_FALSE(window.empty()) << station.output();
  WindowGeometry g = windowGeometry(display, window);
  ASSERT_EQ(
      xdotool(display, {"mousemove", "--sync", std::to_string(g.x + nextX), std::to_string(g.y + nextY)}), 0);
  // Each click waits until its step is drawn with the button under the
  // pointer hovered: only then does the press reach the button (a press in
  // the first frame under the pointer, or with the focus the pointer
  // brought, would not count). A step is told from the one before by its
  // title.
  auto titleOf = [](const Picture& picture) {
    std::vector<unsigned char> title;
    for (int y = 8; y < 40; ++y)
      for (int x = 8; x < 400; ++x) {
        Picture::Rgb p = picture.at(x, y);
        title.insert(title.end(), {static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                                   static_cast<unsigned char>(p.b)});
      }
    return title;
  };
  std::vector<unsigned char> clickedTitle;  // of the step the last click was on
  for (const char* step : {"Lanjut > (1/3)", "Lanjut > (2/3)", "MULAI! (3/3)"}) {
    SCOPED_TRACE(step);
    std::vector<unsigned char> title;
    ASSERT_TRUE(waitUntilShown(window, [&](const Picture& shown) {
      if (shown.width != 1280 || !titleShown(shown)) return false;
      title = titleOf(shown);
      return title != clickedTitle &&
             shown.share(nextX - 60, nextY - 8, nextX - 40, nextY + 8, kDefaultButtonHovered, kExact) > 0.9;
    })) << station.output();
    clickedTitle = title;
    ASSERT_EQ(xdotool(display, {"click", "1"}), 0);
  }
  std::string config;
  EXPECT_TRUE(waitReal([&] { return readFile(station.data.file("config.json"), config); }, kWindowSeconds))
      << "saved by MULAI!";
  kill(station.process.pid, SIGTERM);
  ASSERT_TRUE(station.process.waitForExit(kExitSeconds)) << station.output();
  EXPECT_EQ(station.process.exitCode, 0) << station.output();
  EXPECT_TRUE(noSanitizerReport(station.output())) << station.output();
  Config saved;
  ASSERT_TRUE(saved.load(station.data.file("config.json")));
  EXPECT_TRUE(saved.setupDone);
  EXPECT_EQ(saved.isFilter, "r/-6.20/106.82/200");

  ASSERT_TRUE(start({"--screenshot", station.data.file("main.png")}));
  ASSERT_TRUE(station.process.waitForExit(kExitSeconds + 9)) << station.output();
  ASSERT_EQ(station.process.exitCode, 0) << station.output();
  Picture main;
  ASSERT_TRUE(Picture::load(station.data.file("main.png"), main));
  EXPECT_FALSE(titleShown(main)) << "no wizard the second time";
  EXPECT_GT(main.share(292, 300, 297, 500, kDefaultBorder, kExact), 0) << "the left pane's border";
}

// [SECTION] One instance per data folder

TEST_F(Program, OneInstancePerDataFolder) {
  Station first;
  ASSERT_TRUE(first.start({"--screen", "main"}));
  ASSERT_TRUE(waitForMainScreen(windowOf(first))) << first.output();

  // Without a display the message goes to standard error only, and the
  // second start ends at once, however the folder is spelled.
  TempDir links;
  ASSERT_EQ(symlink(first.data.path.c_str(), links.file("station").c_str()), 0);
  for (const std::string& folder : {first.data.path, first.data.path + "/", links.file("station")}) {
    std::vector<std::string> again = {"env", "-u", "DISPLAY", SKELVO_PROGRAM, "--data", folder};
    CommandResult second = runCommand(again, "", kExitSeconds);
    EXPECT_EQ(second.exitCode, 0) << folder << ": " << second.output;
    EXPECT_NE(second.output.find("APRS Skelvo is already running."), std::string::npos)
        << folder << ": " << second.output;
  }

  // Another data folder runs beside it.
  Station other;
  ASSERT_TRUE(other.start({"--screen", "main"}));
  ASSERT_TRUE(waitForMainScreen(windowOf(other))) << other.output();
  EXPECT_TRUE(first.process.running());

  for (Station* station : {&first, &other}) {
    kill(station->process.pid, SIGTERM);
    ASSERT_TRUE(station->process.waitForExit(kExitSeconds));
    EXPECT_EQ(station->process.exitCode, 0) << station->output();
  }
}

// On the display the second start shows the message in a box; a real click
// on its button, or the Return key, ends that start with exit code 0.
TEST_F(Program, AlreadyRunningMessageBoxTakesAClickAndAKey) {
  Station first;
  ASSERT_TRUE(first.start({"--screen", "main"}));
  ASSERT_FALSE(windowOf(first).empty()) << first.output();

  for (bool click : {true, false}) {
    SCOPED_TRACE(click ? "click" : "key");
    BackgroundProcess second;
    // The box is a window of the second start's own, so one that was
    // there before it is not.
    const std::vector<std::string> before = findWindows(display, {"--all", "--name", "APRS Skelvo"});
    ASSERT_TRUE(second.start({SKELVO_PROGRAM, "--data", first.data.path}, first.data.file("second.txt")));
    std::string box;
    waitReal(
        [&] {
          for (const std::string& id : findWindows(display, {"--onlyvisible", "--name", "APRS Skelvo"}))
            if (std::find(before.begin(), before.end(), id) == before.end()) box = id;
          return !box.empty();
        },
        kWindowSeconds);
    ASSERT_FALSE(box.empty()) << "no message box";
    EXPECT_TRUE(second.running()) << "the box waits for the user";
    if (click) {
      // Its one button sits in the bottom right corner.
      WindowGeometry g = windowGeometry(display, box);
      xdotool(display, {"mousemove", "--sync", std::to_string(g.x + g.width - 50),
                        std::to_string(g.y + g.height - 24), "click", "1"});
    } else {
      xdotool(display, {"windowfocus", "--sync", box, "key", "Return"});
    }
    ASSERT_TRUE(second.waitForExit(kExitSeconds));
    EXPECT_EQ(second.exitCode, 0);
  }
  EXPECT_TRUE(first.process.running());
}

}  // namespace
