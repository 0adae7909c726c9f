/*
 * Drives FileDialog through its two ways of asking for a path: an outside program, zenity or else
 * kdialog, and a prompt drawn with ImGui when neither is found. For the first, shell scripts under
 * those names log their arguments and give a fixed answer, so both the command line and the
 * handling of the reply are checked. Either way startOpen or startSave begins the request, poll
 * hands over the path, and open tells whether the request is still going on.
 */
#include "ui/file_dialog.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <signal.h>

#include <string>

#include "common/util.h"
#include "tests/support/fake_clock.h"
#include "tests/support/imgui_driver.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "widgets/widgets.h"

namespace {

// A stand-in for zenity or kdialog: writes its arguments, one a line, to
// args.txt, waits for the file "go" when asked to, then prints answer and
// ends with the exit code.
std::string dialogScript(const TempDir& dir, const std::string& answer, int exitCode,
                         bool waitForGo = false) {
  // The paths and the answer stand between single quotes in the script: spaces pass through, but a
  // single quote would end the string early. The > empties args.txt on every run, so it holds the
  // latest run's arguments only.
  std::string script =
      "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + dir.file("args.txt") + "'\n";
  if (waitForGo) script += "while [ ! -e '" + dir.file("go") + "' ]; do sleep 0.02; done\n";
  if (!answer.empty()) script += "printf '%s\\n' '" + answer + "'\n";
  return script + "exit " + std::to_string(exitCode) + "\n";
}

// Polls the dialog as the frame loop does until it ends; false when it did
// not end in time.
bool pollUntilClosed(FileDialog& dialog, std::string& path, bool& chosen) {
  chosen = false;
  bool ended = waitReal([&] {
    // poll comes before open, and the loop stops at the first poll that leaves the dialog closed,
    // so chosen keeps that poll's result.
    chosen = dialog.poll(path);
    return !dialog.open();
  });
  return ended;
}

std::string arguments(const TempDir& dir) {
  std::string text;
  readFile(dir.file("args.txt"), text);
  return text;
}

struct Dialogs : testing::Test {
  TempDir work;
  ProgramDir programs{false};  // PATH holds only the stand-ins
};

TEST_F(Dialogs, OpenThroughZenity) {
  ASSERT_TRUE(programs.add("zenity", dialogScript(work, "/home/ham/maps/N45.DT1", 0)));
  FileDialog dialog;
  dialog.startOpen();
  ASSERT_TRUE(dialog.open());
  std::string path;
  bool chosen = false;
  ASSERT_TRUE(pollUntilClosed(dialog, path, chosen));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(path, "/home/ham/maps/N45.DT1");
  std::string args = arguments(work);
  EXPECT_NE(args.find("--file-selection\n"), std::string::npos) << args;
  // Both cases, since the dialog matches patterns by case.
  for (const char* pattern : {"*.geojson", "*.json", "*.shp", "*.SHP", "*.zip", "*.dt1", "*.DT1", "*.dt2"})
    EXPECT_NE(args.find(pattern), std::string::npos) << pattern;
  EXPECT_EQ(args.find("--save"), std::string::npos);
}

// A cancelled dialog prints nothing and exits with 1; the caller's path must then keep its old
// value.
TEST_F(Dialogs, CancelChoosesNothing) {
  ASSERT_TRUE(programs.add("zenity", dialogScript(work, "", 1)));
  FileDialog dialog;
  dialog.startOpen();
  std::string path = "unchanged";
  bool chosen = true;
  ASSERT_TRUE(pollUntilClosed(dialog, path, chosen));
  EXPECT_FALSE(chosen);
  EXPECT_EQ(path, "unchanged");
}

// The extension counts as present in either case, so ROUTE.GPX stays as it is, but only with its
// dot: "my gpx" ends in the same letters and still becomes "my gpx.gpx".
TEST_F(Dialogs, SaveAddsTheExtensionWhenMissing) {
  struct Case {
    const char* answer;
    const char* path;
  } cases[] = {{"/tmp/trip/route", "/tmp/trip/route.gpx"},
               {"/tmp/trip/ROUTE.GPX", "/tmp/trip/ROUTE.GPX"},
               {"/tmp/trip/my gpx", "/tmp/trip/my gpx.gpx"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(programs.add("zenity", dialogScript(work, c.answer, 0)));
    FileDialog dialog;
    dialog.startSave("route.gpx", "GPX", "gpx");
    std::string path;
    bool chosen = false;
    ASSERT_TRUE(pollUntilClosed(dialog, path, chosen));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(path, c.path);
  }
  std::string args = arguments(work);
  // The newline ends each argument in the log, so "--save\n" does not match a longer option that
  // merely starts that way.
  for (const char* arg :
       {"--save\n", "--confirm-overwrite\n", "--filename=route.gpx\n", "GPX | *.gpx *.GPX\n"})
    EXPECT_NE(args.find(arg), std::string::npos) << arg << " in\n" << args;
}

TEST_F(Dialogs, KdialogWhereZenityIsMissing) {
  ASSERT_TRUE(programs.add("kdialog", dialogScript(work, "/srv/roads.shp", 0)));
  FileDialog dialog;
  dialog.startOpen();
  std::string path;
  bool chosen = false;
  ASSERT_TRUE(pollUntilClosed(dialog, path, chosen));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(path, "/srv/roads.shp");
  // "--getopenfilename" and its newline are 18 characters, so this compares the whole first
  // argument.
  EXPECT_EQ(arguments(work).substr(0, 18), "--getopenfilename\n");
}

// The frame loop goes on while the dialog is open: every poll returns at once.
TEST_F(Dialogs, PollingNeverWaitsForTheDialog) {
  ASSERT_TRUE(programs.add("zenity", dialogScript(work, "/a/b.geojson", 0, true)));
  FileDialog dialog;
  dialog.startOpen();
  std::string path;
  // The script cannot end before "go" is written below, so a poll that waited for it would never
  // return.
  for (int frame = 0; frame < 20; ++frame) {
    double before = nowSeconds();
    EXPECT_FALSE(dialog.poll(path));
    EXPECT_LT(nowSeconds() - before, 0.5);
    sleepMs(5);
  }
  EXPECT_TRUE(dialog.open());
  ASSERT_TRUE(writeFile(work.file("go"), ""));
  bool chosen = false;
  ASSERT_TRUE(pollUntilClosed(dialog, path, chosen));
  EXPECT_TRUE(chosen);
  EXPECT_EQ(path, "/a/b.geojson");
}

TEST_F(Dialogs, ClosingTheStationClosesAnOpenDialog) {
  ASSERT_TRUE(programs.add("zenity", dialogScript(work, "", 0, true)));
  pid_t process = -1;
  {
    FileDialog dialog;
    dialog.startOpen();
    // Copied out because the dialog is destroyed at the end of this block.
    process = dialog.process;
    ASSERT_GT(process, 0);
  }
  // Signal 0 sends nothing and only asks whether the process exists. One that has ended but was
  // not waited for still counts, so the destructor has to reap it too.
  EXPECT_NE(kill(process, 0), 0) << "the dialog program is still there";
}

// Neither program installed: the path prompt in the window asks instead (in
// English, the language the tests run in).
struct Prompt : Dialogs {
  ImGuiDriver ui;
  FileDialog dialog;
  void SetUp() override {
    ui.draw = [this] { dialog.drawPrompt(); };
  }
};

TEST_F(Prompt, OpenTakesTheTypedPath) {
  dialog.startOpen();
  // The prompt is drawn only inside a frame, so one must run before its widgets can be found.
  ui.frames();
  ASSERT_TRUE(ui.shows("Open file"));
  ASSERT_TRUE(ui.type("File name", "/data/roads.shp"));
  ASSERT_TRUE(ui.click("OK"));
  std::string path;
  EXPECT_TRUE(dialog.poll(path));
  EXPECT_EQ(path, "/data/roads.shp");
  EXPECT_FALSE(dialog.open());
  ui.frames();
  EXPECT_FALSE(ui.shows("Open file"));
}

TEST_F(Prompt, CancelChoosesNothing) {
  dialog.startOpen();
  ui.frames();
  ASSERT_TRUE(ui.click("Cancel"));
  std::string path;
  EXPECT_FALSE(dialog.poll(path));
  EXPECT_FALSE(dialog.open());
}

TEST_F(Prompt, SaveOverAnExistingFileAsksFirst) {
  ASSERT_TRUE(writeFile(work.file("route.gpx"), "old"));
  dialog.startSave("route.gpx", "GPX", "gpx");
  ui.frames();
  ASSERT_TRUE(ui.shows("Save file"));
  // The suggested name is there to start with; the typed folder goes in front.
  ASSERT_TRUE(ui.click("File name"));
  // Home puts the cursor before "route.gpx", so the typed folder and slash complete the full path.
  ui.press(ImGuiKey_Home);
  ImGui::GetIO().AddInputCharactersUTF8((work.path + "/").c_str());
  ui.frames();
  ASSERT_TRUE(ui.click("OK"));
  std::string path;
  // The first OK only brings up the question; the path is handed over after the second.
  EXPECT_FALSE(dialog.poll(path));
  EXPECT_TRUE(ui.shows("already exists"));
  ASSERT_TRUE(ui.click("OK"));
  EXPECT_TRUE(dialog.poll(path));
  EXPECT_EQ(path, work.file("route.gpx"));
}

}  // namespace
