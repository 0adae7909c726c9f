// A screenshot run whose window is hidden before the capture still draws
// the interface: SDL reports an unmapped window as minimised, and the
// picture must be the main screen all the same, not the bare clear colour.
#include <gtest/gtest.h>

#include <string>

#include "common/util.h"
#include "tests/app/program_station.h"
#include "tests/support/graphics_session.h"
#include "tests/support/x_windows.h"

namespace {

TEST_F(Program, HiddenWindowScreenshotStillShowsTheInterface) {
  // Amber, no radio link, no network and no tile source.
  Station station;
  const std::string shot = station.data.file("hidden.png");
  ASSERT_TRUE(station.start({"--screen", "main", "--size", "800x600", "--screenshot", shot}));
  const std::string window = windowOf(station);
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(xdotool(display, {"windowunmap", "--sync", window}), 0);
  std::string captured;
  ASSERT_FALSE(readFile(shot, captured)) << "the capture came before the window was hidden";

  ASSERT_TRUE(station.process.waitForExit(kExitSeconds + 9));
  EXPECT_EQ(station.process.exitCode, 0) << station.output();
  Picture picture;
  ASSERT_TRUE(Picture::load(shot, picture));
  ASSERT_EQ(picture.width, 800);
  ASSERT_EQ(picture.height, 600);
  // The 800 x 600 layout: a top bar 36 high in Amber's c1, the left pane
  // 280 wide in its c0, the map in c1 above the bottom pane at y 418.
  EXPECT_GT(picture.share(4, 4, 796, 32, kAmberMap, 2), 0.6) << "the top bar";
  EXPECT_GT(picture.share(4, 40, 276, 596, kAmberBackground, 2), 0.9) << "the left pane";
  EXPECT_GT(picture.share(284, 84, 796, 346, kAmberMap, 2), 0.95) << "the map";
}

}  // namespace
