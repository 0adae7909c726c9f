// Beacons: the position report on RF and to APRS-IS, with and without
// messaging capability, the failure lines, and the automatic beacon timer.
#include <gtest/gtest.h>

#include <climits>

#include "common/translate.h"
#include "engine/core.h"
#include "tests/engine/linked_engine.h"

namespace {

using namespace std::string_literals;

const char* const kNoCallsign = "Isi callsign dulu sebelum beacon";
const char* const kNotSent = "Beacon tidak terkirim (cek TX aktif, TNC, atau login APRS-IS)";

struct BeaconTest : ::testing::Test {
  BeaconTest() {
    setLanguage(0);
    Config& c = me.core.config;
    c.lat = 49.0583333;   // 4903.50N
    c.lon = -72.0291667;  // 07201.75W
    c.symbol = "/-";
    c.comment = "home";
  }
  FakeClock clock;
  LinkedEngine me{"N0ME", 1};
};

TEST_F(BeaconTest, SentOnBothRoutes) {
  ASSERT_TRUE(me.up(true, true));
  ASSERT_TRUE(me.core.beacon(true, true));
  ASSERT_TRUE(me.waitRf(0));
  ASSERT_TRUE(me.waitIs(1));
  EXPECT_EQ(me.onAir(), std::vector<std::string>{"N0ME-1>APZSKV,WIDE1-1,WIDE2-1:=4903.50N/07201.75W-home"});
  EXPECT_EQ(me.isLines, std::vector<std::string>{"N0ME-1>APZSKV,TCPIP*:=4903.50N/07201.75W-home"});
  EXPECT_EQ(
      loggedLines(me.core, "BEACON-RF N0ME-1>APZSKV,WIDE1-1,WIDE2-1:=4903.50N/07201.75W-home", Core::TxRf),
      1);
  EXPECT_EQ(loggedLines(me.core, "BEACON-IS N0ME-1>APZSKV,TCPIP*:=4903.50N/07201.75W-home", Core::TxIs), 1);
  ASSERT_EQ(me.core.packetEvents.size(), 1u);
  EXPECT_EQ(me.core.packetEvents[0].kind, 3);
  EXPECT_EQ(me.core.packetEvents[0].call, "N0ME-1");
  EXPECT_TRUE(me.core.packetEvents[0].digis.empty());
}

TEST_F(BeaconTest, TextSetWhileRunningNeverBreaksTheFrameOrTheLine) {
  ASSERT_TRUE(me.up(true, true));
  me.core.config.comment = "hello\r\nN0EVIL>APRS:x\0y"s;
  me.core.config.symbol = "\r\n";  // two bytes, but no symbol: the default one
  ASSERT_TRUE(me.core.beacon(true, true));
  ASSERT_TRUE(me.waitRf(0));
  ASSERT_TRUE(me.waitIs(1));
  EXPECT_EQ(me.onAir(), std::vector<std::string>{
                            "N0ME-1>APZSKV,WIDE1-1,WIDE2-1:=4903.50N/07201.75W[hello  N0EVIL>APRS:x y"});
  EXPECT_EQ(me.isLines,
            std::vector<std::string>{"N0ME-1>APZSKV,TCPIP*:=4903.50N/07201.75W[hello  N0EVIL>APRS:x y"});
}

TEST_F(BeaconTest, MessagingCapabilityFollowsTheMode) {
  ASSERT_TRUE(me.up(false, true));
  const std::pair<int, char> modes[] = {{0, '='}, {1, '!'}, {2, '='}};
  for (auto [mode, kind] : modes) {
    me.core.config.mode = mode;
    ASSERT_TRUE(me.core.beacon(false, true));
  }
  ASSERT_TRUE(me.waitIs(3));
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(me.isLines[i],
              std::string("N0ME-1>APZSKV,TCPIP*:") + modes[i].second + "4903.50N/07201.75W-home");
}

TEST_F(BeaconTest, OneRouteIsEnoughAndOnlyTotalFailureIsLogged) {
  ASSERT_TRUE(me.up(true, true));
  // TX off: APRS-IS only, no error.
  me.core.config.txEnable = false;
  ASSERT_TRUE(me.core.beacon(true, true));
  EXPECT_EQ(me.core.isTx, 1);
  EXPECT_EQ(me.core.rfTx, 0);
  EXPECT_TRUE(me.core.packetEvents.empty());
  // Both routes refused: one error line per attempt.
  me.core.isVerified = false;
  EXPECT_FALSE(me.core.beacon(true, true));
  EXPECT_FALSE(me.core.beacon(true, true));
  EXPECT_EQ(loggedLines(me.core, kNotSent, Core::Error), 2);
  // A route that is not asked for is not tried.
  me.core.config.txEnable = true;
  me.core.isVerified = true;
  EXPECT_FALSE(me.core.beacon(false, false));
  EXPECT_EQ(loggedLines(me.core, kNotSent, Core::Error), 3);
  EXPECT_EQ(me.core.isTx, 1);
  EXPECT_EQ(me.core.rfTx, 0);
  int errors = 0;
  for (const Core::LogLine& line : me.core.logLines) errors += line.kind == Core::Error;
  EXPECT_EQ(errors, 3);
}

TEST_F(BeaconTest, WithoutCallsignNothingGoes) {
  ASSERT_TRUE(me.up(true, true));
  me.core.config.callsign = "N0CALL";
  EXPECT_FALSE(me.core.beacon(true, true));
  EXPECT_EQ(loggedLines(me.core, kNoCallsign, Core::Error), 1);
  me.core.config.callsign = "AB";
  EXPECT_FALSE(me.core.beacon(true, true));
  EXPECT_EQ(loggedLines(me.core, kNoCallsign, Core::Error), 2);
  EXPECT_EQ(me.core.rfTx + me.core.isTx, 0);
}

// The automatic timer: the first beacon 20 s after start, then every
// beaconMin minutes but at least every 5. Each attempt here finds no route
// and so leaves one error line: the line times are the beacon times.
struct TimerCase {
  const char* callsign;
  int beaconMin;
  double interval;  // s between beacons; 0: no beacon at all
};

TEST(BeaconTimer, FiresAfter20SecondsThenEveryInterval) {
  setLanguage(0);
  const TimerCase cases[] = {
      {"N0ME", 30, 1800}, {"N0ME", 5, 300},  {"N0ME", 1, 300}, {"N0ME", 0, 300},
      {"N0ME", -7, 300},  {"N0CALL", 30, 0}, {"AB", 30, 0},
  };
  for (const TimerCase& c : cases) {
    SCOPED_TRACE(std::string(c.callsign) + " " + std::to_string(c.beaconMin));
    FakeClock clock;
    Core core;
    core.config.callsign = c.callsign;
    core.config.beaconMin = c.beaconMin;
    core.config.beaconRf = true;
    core.config.tnc = kTncNone;
    core.start();
    double started = clock.now();
    std::vector<double> times;
    for (int second = 0; second <= 3 * 1800 + 30; ++second) {
      size_t before = core.logLines.size();
      core.tick();
      for (size_t i = before; i < core.logLines.size(); ++i)
        if (core.logLines[i].text == kNotSent) times.push_back(clock.now() - started);
      clock.advance(1);
    }
    if (c.interval == 0) {
      EXPECT_TRUE(times.empty());
      EXPECT_EQ(loggedLines(core, kNoCallsign), 0);  // the timer does not try
      continue;
    }
    ASSERT_GE(times.size(), 3u);
    EXPECT_EQ(times[0], 20);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], c.interval);
  }
}

TEST(BeaconTimer, HugeIntervalFromTheSettingsFileDoesNotOverflow) {
  setLanguage(0);
  FakeClock clock;
  Core core;
  core.config.callsign = "N0ME";
  core.config.beaconMin = INT_MAX;
  core.config.beaconIs = true;
  core.config.tnc = kTncNone;
  core.start();
  clock.advance(20);
  core.tick();
  EXPECT_EQ(loggedLines(core, kNotSent), 1);
  // A thousand ticks, then a year in steps of an hour: no further beacon.
  for (int i = 0; i < 1000; ++i) {
    clock.advance(0.01);
    core.tick();
  }
  for (int hour = 0; hour < 24 * 365; ++hour) {
    clock.advance(3600);
    core.tick();
  }
  EXPECT_EQ(loggedLines(core, kNotSent), 1);
  EXPECT_GT(core.nextBeacon, clock.now());
}

}  // namespace
