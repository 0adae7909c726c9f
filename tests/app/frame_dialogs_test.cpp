// The frame loop's dialogs as the station runs them after each frame: the
// routing mode's GPX export through the Save dialog, with zenity replaced by
// a stand-in on PATH that prints the chosen path, and the file read back.
#include "app/frame_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/tiles.h"
#include "tests/geo/route_layers.h"
#include "tests/map/map_pane.h"
#include "tests/support/fake_clock.h"
#include "tests/support/imgui_driver.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "ui/ui.h"

namespace {

// The grid point dx units east of the equator and the prime meridian.
geo::Vtx east(uint32_t dx) { return geo::makeVtx(2147483648u + dx, 2147483648u); }

// A stand-in for zenity: appends its arguments, one a line, to args.txt; a
// Save dialog prints saveAnswer, an Open dialog waits until the file "go"
// exists and prints openAnswer, exit code 1 when the answer is empty (the
// user cancelled); anything else (SDL shows its message boxes through
// zenity where it can) ends at once.
std::string zenityScript(const TempDir& dir, const std::string& saveAnswer,
                         const std::string& openAnswer = "") {
  return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + dir.file("args.txt") +
         "'\n"
         "case \" $* \" in\n"
         "  *' --save '*) answer='" +
         saveAnswer +
         "' ;;\n"
         "  *' --file-selection '*) while [ ! -e '" +
         dir.file("go") + "' ]; do sleep 0.02; done; answer='" + openAnswer +
         "' ;;\n"
         "  *) exit 0 ;;\n"
         "esac\n"
         "[ -n \"$answer\" ] || exit 1\nprintf '%s\\n' \"$answer\"\n";
}

struct GpxExport : testing::Test {
  void SetUp() override {
    unsetenv("DISPLAY");  // SDL shows the failure's message box through the stand-in
    // A route east along the equator: A at (0, 0), B at longitude
    // 40960 / 2^32 x 360 = 0.0034332275390625.
    route::Result& r = ui.map.route.result;
    r.ok = true;
    r.lengthM = 382.19;
    r.snapped = {east(0), east(40960)};
    r.path = {east(0), east(20480), east(40960)};
  }

  // Frames after the frame loop's pattern until the dialog has ended.
  bool untilClosed(bool& written) {
    written = true;
    return waitReal([&] {
      written = dialogs.afterFrame(core, ui, nullptr) && written;
      return !dialogs.dialog.open() && dialogs.gpxText.empty();
    });
  }

  TempDir work;
  ProgramDir programs;  // the stand-in in front of PATH
  Core core;
  Tiles tiles;  // not started
  Ui ui{core, tiles};
  FrameDialogs dialogs;
};

TEST_F(GpxExport, RouteWrittenWhereTheUserChose) {
  ASSERT_TRUE(programs.add("zenity", zenityScript(work, work.file("trip"))));
  ui.map.exportGpx = true;
  dialogs.take(ui);
  EXPECT_FALSE(ui.map.exportGpx) << "the one-frame flag is taken";
  bool written = false;
  ASSERT_TRUE(untilClosed(written));
  EXPECT_TRUE(written);

  std::string text;
  ASSERT_TRUE(readFile(work.file("trip.gpx"), text)) << "\".gpx\" added to the chosen name";
  EXPECT_EQ(text, route::toGpx(ui.map.route.result));
  EXPECT_NE(text.find("<wpt lat=\"0.0000000\" lon=\"0.0000000\"><name>A</name></wpt>\n"), std::string::npos);
  EXPECT_NE(text.find("<wpt lat=\"0.0000000\" lon=\"0.0034332\"><name>B</name></wpt>\n"), std::string::npos);
  EXPECT_NE(text.find("<name>APRS Skelvo route 0.38 km</name>"), std::string::npos);

  std::string args;
  readFile(work.file("args.txt"), args);
  for (const char* arg : {"--save\n", "--confirm-overwrite\n", "--filename=route.gpx\n"})
    EXPECT_NE(args.find(arg), std::string::npos) << arg;
}

// The whole way a person goes: the map's "ROUTE", two waypoints clicked,
// "ENGAGE", the right-click menu's "Export GPX...", the Save dialog after
// the frame and the file read back. At zoom 16 over the equator the grid
// point dx units east of the centre is drawn dx / 256 pixels right of the
// canvas middle (400, 300).
TEST_F(GpxExport, RouteClickedOnTheMapSavedThroughTheMenu) {
  ASSERT_TRUE(programs.add("zenity", zenityScript(work, work.file("clicked"))));
  setLanguage(1);
  ui.map.route.result = route::Result();
  core.config.mapLat = core.config.mapLon = 0;
  core.config.mapZoom = 16;
  ui.map.layers.push_back(route_test::makeLayer(route_test::squareGrid(3, 20480)));
  ImGuiDriver driver{ImVec2(800, 600)};
  driver.draw = [&] {
    drawMapPane(ui.map, core, tiles);
    dialogs.take(ui);  // as the frame loop does right after the interface
  };
  driver.frames(2);
  ASSERT_TRUE(driver.click("ROUTE"));
  driver.clickAt(ImVec2(400, 300));
  driver.clickAt(ImVec2(560, 300));  // 40960 units east
  ASSERT_TRUE(driver.click("ENGAGE"));
  ASSERT_TRUE(waitReal([&] { return !ui.map.route.searching(); }, 20, [&] { driver.frames(); }));
  ASSERT_TRUE(ui.map.route.result.ok);
  driver.rightClickAt(ImVec2(480, 400));
  ASSERT_TRUE(driver.click("Export GPX..."));
  EXPECT_FALSE(ui.map.exportGpx) << "taken by the frame";
  bool written = false;
  ASSERT_TRUE(untilClosed(written));
  EXPECT_TRUE(written);

  std::string text;
  ASSERT_TRUE(readFile(work.file("clicked.gpx"), text));
  EXPECT_EQ(text, route::toGpx(ui.map.route.result));
  EXPECT_NE(text.find("<wpt lat=\"0.0000000\" lon=\"0.0000000\"><name>A</name></wpt>\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("<wpt lat=\"0.0000000\" lon=\"0.0034332\"><name>B</name></wpt>\n"), std::string::npos);
  EXPECT_NE(text.find("<name>APRS Skelvo route 0.38 km</name>"), std::string::npos);
}

TEST_F(GpxExport, FailedWriteKeepsTheRouteForAnotherTry) {
  ASSERT_TRUE(programs.add("zenity", zenityScript(work, work.file("no such folder/trip.gpx"))));
  ui.map.exportGpx = true;
  dialogs.take(ui);
  bool written = true;
  ASSERT_TRUE(untilClosed(written));
  EXPECT_FALSE(written);
  EXPECT_TRUE(ui.map.route.result.ok);
  std::string args;
  readFile(work.file("args.txt"), args);
  EXPECT_NE(args.find("the GPX file could not be written"), std::string::npos) << "the message box\n" << args;

  ASSERT_TRUE(programs.add("zenity", zenityScript(work, work.file("second.gpx"))));
  ui.map.exportGpx = true;
  dialogs.take(ui);
  ASSERT_TRUE(untilClosed(written));
  EXPECT_TRUE(written);
  std::string text;
  EXPECT_TRUE(readFile(work.file("second.gpx"), text));
}

TEST_F(GpxExport, CancelledDialogWritesNothing) {
  ASSERT_TRUE(programs.add("zenity", zenityScript(work, "")));
  ui.map.exportGpx = true;
  dialogs.take(ui);
  bool written = false;
  ASSERT_TRUE(untilClosed(written));
  EXPECT_TRUE(written) << "nothing failed";
  EXPECT_TRUE(dialogs.gpxText.empty());
}

// "Keluar" chosen in the frame of an export: the loop goes on until the
// Save dialog has ended, and the file is written.
TEST_F(GpxExport, QuitWaitsForTheSave) {
  ASSERT_TRUE(programs.add("zenity", zenityScript(work, work.file("last.gpx"))));
  ui.map.exportGpx = true;
  ui.wantQuit = true;
  dialogs.take(ui);
  EXPECT_TRUE(dialogs.savePending()) << "the loop goes on";
  bool written = false;
  ASSERT_TRUE(untilClosed(written));
  EXPECT_FALSE(dialogs.savePending());
  std::string text;
  EXPECT_TRUE(readFile(work.file("last.gpx"), text));
}

// An export asked for while the Open dialog is up waits for it to end.
TEST_F(GpxExport, WaitsForTheOpenDialog) {
  ASSERT_TRUE(programs.add("zenity", zenityScript(work, work.file("later.gpx"), work.file("roads.geojson"))));
  ui.wantOpenFile = true;
  dialogs.take(ui);
  EXPECT_FALSE(ui.wantOpenFile);
  dialogs.afterFrame(core, ui, nullptr);
  ASSERT_EQ(dialogs.dialog.kind, FileDialog::Opening);

  ui.map.exportGpx = true;
  dialogs.take(ui);
  for (int frame = 0; frame < 5; ++frame) dialogs.afterFrame(core, ui, nullptr);
  EXPECT_EQ(dialogs.dialog.kind, FileDialog::Opening);
  EXPECT_FALSE(dialogs.gpxText.empty()) << "the export waits";

  ASSERT_TRUE(writeFile(work.file("go"), ""));
  bool written = false;
  ASSERT_TRUE(untilClosed(written));
  std::string text;
  EXPECT_TRUE(readFile(work.file("later.gpx"), text));
}

}  // namespace
