// The station's program started by a test under a private X server: the
// fixture with the server and the environment the program runs in, one
// start with a data folder of its own, and the colours its screens are
// checked against.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/util.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graphics_session.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_windows.h"

// Generous for a sanitized program on a loaded machine.
constexpr double kWindowSeconds = 60;
constexpr double kExitSeconds = 60;

// Amber: c0 the panes' background, c1 the map's and the top bar's, c3 their
// borders.
const Picture::Rgb kAmberBackground = rgbOf(0xff000b12);
const Picture::Rgb kAmberMap = rgbOf(0xff00111c);
const Picture::Rgb kAmberBorder = rgbOf(0xff0068a0);
constexpr int kExact = 2;  // solid fills come out exactly; a little slack

// Settings for a test's data folder: the first run done, no opening, no
// radio link, no network and no tile source, so nothing outside the test is
// touched; the own station far from the map's view.
inline std::string settings(int theme) {
  return format(R"({"setupDone": true, "splash": false, "tnc": 3, "isEnable": false, "mapSource": 6,)"
                R"( "lat": 60, "lon": -150, "theme": %d})",
                theme);
}

inline bool noSanitizerReport(const std::string& output) {
  for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
    if (output.find(report) != std::string::npos) return false;
  return true;
}

// One start of the program with its own data folder.
struct Station {
  explicit Station(int theme = 3) { writeFile(data.file("config.json"), settings(theme), 0600); }

  bool start(std::vector<std::string> args) {
    args.insert(args.begin(), {SKELVO_PROGRAM, "--data", data.path});
    return process.start(args, data.file("output.txt"));
  }
  std::string output() const {
    std::string text;
    readFile(data.file("output.txt"), text);
    return text;
  }

  TempDir data;
  BackgroundProcess process;  // after data: it stops first
};

struct Program : testing::Test {
  TempDir runtime;  // XDG_RUNTIME_DIR: the single-instance locks of this test only
  BackgroundProcess xvfb;
  std::string display;

  // The station's main window, once it is there; empty when it did not come.
  std::string windowOf(const Station& station) {
    return waitForWindow(display,
                         {"--all", "--pid", std::to_string(station.process.pid), "--name", "^APRS Skelvo$"},
                         kWindowSeconds);
  }

  // Waits until what the window shows passes check; false when it never
  // did within seconds.
  bool waitUntilShown(const std::string& window, const std::function<bool(const Picture&)>& check,
                      double seconds = kWindowSeconds) {
    return waitReal([&] { return check(windowPicture(display, window)); }, seconds);
  }

  // Waits for the first frame of the amber main screen: until then the
  // window holds no top bar in the theme's colour. False without a window.
  bool waitForMainScreen(const std::string& window) {
    return !window.empty() && waitUntilShown(window, [](const Picture& shown) {
      return shown.width > 8 && shown.share(4, 4, shown.width - 4, 30, kAmberMap, kExact) > 0.6;
    });
  }

  void SetUp() override {
    ASSERT_TRUE(haveProgram("xdotool")) << "xdotool is not installed (scripts/setup installs it)";
    std::string error;
    display = startXvfb(xvfb, runtime.file("xvfb.txt"), error, "1600x1000x24");
    ASSERT_FALSE(display.empty()) << error;
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
  }
};
