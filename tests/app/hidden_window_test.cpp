// A screenshot run whose window is hidden before the capture still draws
// the interface: SDL reports an unmapped window as minimised, and the
// picture must be the main screen all the same, not the bare clear colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/util.h"
#include "tests/support/graphics_session.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_windows.h"

namespace {

constexpr double kWindowSeconds = 60;  // generous for a sanitized program on a loaded machine
constexpr double kExitSeconds = 60 + 9;

TEST(HiddenWindow, ScreenshotStillShowsTheInterface) {
  ASSERT_TRUE(haveProgram("xdotool")) << "xdotool is not installed (scripts/setup installs it)";
  TempDir data;
  BackgroundProcess xvfb;
  std::string error;
  const std::string display = startXvfb(xvfb, data.file("xvfb.txt"), error, "1024x768x24");
  ASSERT_FALSE(display.empty()) << error;
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  setenv("XDG_RUNTIME_DIR", data.path.c_str(), 1);
  // Amber, no radio link, no network and no tile source.
  ASSERT_TRUE(writeFile(data.file("config.json"),
                        R"({"setupDone": true, "splash": false, "tnc": 3, "isEnable": false, "mapSource": 6,)"
                        R"( "theme": 3})",
                        0600));

  const std::string shot = data.file("hidden.png");
  BackgroundProcess station;
  ASSERT_TRUE(station.start(
      {SKELVO_PROGRAM, "--data", data.path, "--screen", "main", "--size", "800x600", "--screenshot", shot},
      data.file("output.txt")));
  const std::string window = waitForWindow(
      display, {"--all", "--pid", std::to_string(station.pid), "--name", "^APRS Skelvo$"}, kWindowSeconds);
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(xdotool(display, {"windowunmap", "--sync", window}), 0);
  std::string captured;
  ASSERT_FALSE(readFile(shot, captured)) << "the capture came before the window was hidden";

  ASSERT_TRUE(station.waitForExit(kExitSeconds));
  std::string output;
  readFile(data.file("output.txt"), output);
  EXPECT_EQ(station.exitCode, 0) << output;
  Picture picture;
  ASSERT_TRUE(Picture::load(shot, picture));
  ASSERT_EQ(picture.width, 800);
  ASSERT_EQ(picture.height, 600);
  // The 800 x 600 layout: a top bar 36 high in Amber's c1, the left pane
  // 280 wide in its c0, the map in c1 above the bottom pane at y 418.
  const Picture::Rgb background = rgbOf(0xff000b12), map = rgbOf(0xff00111c);
  EXPECT_GT(picture.share(4, 4, 796, 32, map, 2), 0.6) << "the top bar";
  EXPECT_GT(picture.share(4, 40, 276, 596, background, 2), 0.9) << "the left pane";
  EXPECT_GT(picture.share(284, 84, 796, 346, map, 2), 0.95) << "the map";
}

}  // namespace
