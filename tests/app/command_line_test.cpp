/*
 * Checks how parseCommandLine fills a CommandLine from argument lists: ordinary options, defaults,
 * odd orders and window sizes. The tests go through parse, and the table-driven ones attach the
 * case's label or value to a failure message.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Puts a program name in front, as in main's argv, so that the tests list only the options.
CommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "aprs-skelvo");
  return parseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, Options) {
  CommandLine line = parse({"--data", "/srv/aprs", "--screenshot", "/tmp/a.png", "--screen", "chat", "--demo",
                            "--size", "800x600"});
  EXPECT_EQ(line.dataDir, "/srv/aprs");
  EXPECT_EQ(line.screenshotPath, "/tmp/a.png");
  EXPECT_EQ(line.screen, "chat");
  EXPECT_TRUE(line.demo);
  EXPECT_EQ(line.width, 800);
  EXPECT_EQ(line.height, 600);

  CommandLine none = parse({});
  EXPECT_EQ(none.dataDir, "");
  EXPECT_EQ(none.screenshotPath, "");
  EXPECT_EQ(none.screen, "");
  EXPECT_FALSE(none.demo);
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
}

TEST(CommandLine, OddLines) {
  // In the last row "--data" is taken as the screenshot path, which leaves "/a" as a stray
  // argument and the data folder empty. The trailing slash of "/b/" is expected to be kept.
  struct Case {
    const char* what;
    std::vector<const char*> args;
    std::string data, screenshot;
    bool demo;
  } cases[] = {
      {"value missing at the end", {"--demo", "--screenshot"}, "", "", true},
      {"last of two wins", {"--data", "/a", "--data", "/b/"}, "/b/", "", false},
      {"unknown arguments ignored", {"-x", "--verbose", "file.geojson", "--data", "/a"}, "/a", "", false},
      {"case-sensitive", {"--DATA", "/a", "--Demo"}, "", "", false},
      {"a value may look like an option", {"--data", "--demo"}, "--demo", "", false},
      {"a value is not read as an option", {"--screenshot", "--data", "/a"}, "", "--data", false},
  };
  for (const auto& c : cases) {
    CommandLine line = parse(c.args);
    EXPECT_EQ(line.dataDir, c.data) << c.what;
    EXPECT_EQ(line.screenshotPath, c.screenshot) << c.what;
    EXPECT_EQ(line.demo, c.demo) << c.what;
  }
}

TEST(CommandLine, Size) {
  // A negative width gives 0 but keeps the height ("-5x300"), while a missing width gives 0 for
  // both ("x600"). Only a lower-case x separates the numbers, spaces before a number are skipped,
  // and text after the second one is ignored.
  struct Case {
    const char* value;
    int width, height;
  } cases[] = {
      {"1280x800", 1280, 800}, {"1000", 1000, 0},       {"x600", 0, 0},     {"640x", 640, 0},
      {"800X600", 800, 0},     {"abc", 0, 0},           {"-5x300", 0, 300}, {"99999999999x10", 0, 0},
      {" 480x 360", 480, 360}, {"480x360x2", 480, 360},
  };
  for (const Case& c : cases) {
    CommandLine line = parse({"--size", c.value});
    EXPECT_EQ(line.width, c.width) << c.value;
    EXPECT_EQ(line.height, c.height) << c.value;
  }
  // An option without its value leaves the size at 0 by 0.
  CommandLine atEnd = parse({"--size"});
  EXPECT_EQ(atEnd.width, 0);
  EXPECT_EQ(atEnd.height, 0);
}

}  // namespace
