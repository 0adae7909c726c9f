// Demo mode on an injected clock: the introduction of the six stations,
// the cycle of five packets every 2.2 seconds, what reaches the station
// table, the packet log, the packet events and the chat, the pause while
// the wizard shows, switching off, and positions at the poles and the date
// line. Every expected position is worked out by hand in degrees and
// minutes from the own position (6 12.00 S, 106 48.00 E) and the offsets.
#include "ui/demo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aprs/tnc2.h"
#include "common/translate.h"
#include "engine/core.h"
#include "tests/support/fake_clock.h"
#include "tests/ui/interface_under_test.h"
#include "ui/ui.h"

namespace {

// 0.125 s is exact in binary, so no tick lands on a due time by rounding:
// the introductions come every second tick (0.15 s apart), the cycle every
// 18th (2.2 s rounded up to 2.25 s).
constexpr double kTick = 0.125;

struct Demo : testing::Test {
  FakeClock clock;
  Core core;
  InterfaceUnderTest screen{core};
  ImGuiDriver& driver = screen.driver;
  Ui& ui = screen.ui;

  Demo() {
    core.config.callsign = "YB0XYZ";
    core.config.ssid = 0;
    core.config.lat = -6.2;
    core.config.lon = 106.8;
  }
  // demoTick every tick from now until seconds have passed (inclusive).
  void tickFor(double seconds) {
    for (double t = 0; t <= seconds; t += kTick) {
      ui.demoTick();
      clock.advance(kTick);
    }
  }
  std::vector<std::string> demoLog() const {
    std::vector<std::string> lines;
    for (const Core::LogLine& line : core.logLines)
      if (line.text.rfind("DEMO ", 0) == 0 && line.kind == Core::RxRf) lines.push_back(line.text);
    return lines;
  }
};

TEST_F(Demo, SixtySecondsOfTheCycle) {
  ui.enableDemo();
  tickFor(60);
  // Steps 0 to 5 at 0 to 1.25 s, step k from 6 on at 1.5 + (k - 6) x 2.25 s:
  // step 32 at exactly 60 s.
  EXPECT_EQ(ui.demoStep, 33);
  EXPECT_EQ(core.rfRx, 33);

  const std::vector<std::string> log = demoLog();
  ASSERT_EQ(log.size(), 33u);
  const char* const expected[] = {
      "DEMO DEMO1-1>APZDMO:=0609.30S/10644.40E#Digipeater demo",
      "DEMO DEMO2-1>APZDMO:=0613.80S/10646.20E#Digipeater demo 2",
      "DEMO DEMO3-9>APZDMO:=0610.80S/10650.70E>Mobile demo",
      "DEMO DEMO4-7>APZDMO:=0614.70S/10650.10E[HT demo",
      "DEMO DEMO5-13>APZDMO:=0607.80S/10648.60E_000/000g000t086 Weather demo",
      "DEMO DEMO6>APZDMO:=0615.30S/10643.20E-Home demo",
      "DEMO DEMO6>APZDMO,DEMO1-1*,WIDE2-1:=0615.30S/10643.20E-Home demo",
      "DEMO DEMO4-7>APZDMO:=0614.70S/10650.10E[HT demo",
      "DEMO DEMO5-13>APZDMO,DEMO1-1,DEMO2-1*:=0607.80S/10648.60E_000/000g000t086 Weather demo",
      "DEMO DEMO4-7>APZDMO::YB0XYZ   :Halo! Sinyalmu masuk 59, selamat bergabung.{9",
      // The mobile at (0.02 + e, 0.045 - e), e = 0.02 at step 10.
      "DEMO DEMO3-9>APZDMO,WIDE1-1:=0609.60S/10649.50E>Mobile demo",
  };
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(log[i], expected[i]) << "step " << i;
  EXPECT_EQ(log[19], "DEMO DEMO4-7>APZDMO::YB0XYZ   :73 dan sampai jumpa di udara!{19");
  // e = 0.03 at step 15, 0 at step 20 (back at the start of the diagonal).
  EXPECT_EQ(log[15], "DEMO DEMO3-9>APZDMO,WIDE1-1:=0609.00S/10648.90E>Mobile demo");
  EXPECT_EQ(log[20], "DEMO DEMO3-9>APZDMO,WIDE1-1:=0610.80S/10650.70E>Mobile demo");

  // The stations, each where its last report put it.
  ASSERT_EQ(core.stations.size(), 6u);
  for (const auto& [call, station] : core.stations) {
    EXPECT_TRUE(station.demo) << call;
    EXPECT_TRUE(station.heardRf) << call;
    EXPECT_EQ(station.lastHeardRf, 0) << call;
  }
  const Core::Station& home = core.stations.at("DEMO6");
  EXPECT_NEAR(home.lat, -6.255, 1e-9);
  EXPECT_NEAR(home.lon, 106.72, 1e-9);
  EXPECT_FALSE(home.direct);
  EXPECT_EQ(home.hops, 1u);
  EXPECT_EQ(core.stations.at("DEMO5-13").hops, 2u);
  EXPECT_TRUE(core.stations.at("DEMO4-7").direct);
  EXPECT_EQ(core.stations.at("DEMO4-7").symCode, '[');
  // The mobile's track: the introduction, then steps 10, 15, 20, 25 and 30.
  const Core::Station& mobile = core.stations.at("DEMO3-9");
  EXPECT_TRUE(mobile.direct) << "WIDE1-1 not yet relayed";
  const double track[][2] = {{-6.18, 106.845}, {-6.16, 106.825}, {-6.15, 106.815},
                             {-6.18, 106.845}, {-6.17, 106.835}, {-6.16, 106.825}};
  ASSERT_EQ(mobile.track.size(), std::size(track));
  for (size_t i = 0; i < std::size(track); ++i) {
    EXPECT_NEAR(mobile.track[i].lat, track[i][0], 1e-9) << i;
    EXPECT_NEAR(mobile.track[i].lon, track[i][1], 1e-9) << i;
  }

  // The packet events the map animates: direct, through DEMO1-1, through both.
  ASSERT_EQ(core.packetEvents.size(), 33u);
  struct Event {
    size_t step;
    int kind;
    const char* call;
    std::vector<std::string> digis;
    int hops;
  } events[] = {
      {0, 0, "DEMO1-1", {}, 0},  {6, 1, "DEMO6", {"DEMO1-1"}, 1},
      {7, 0, "DEMO4-7", {}, 0},  {8, 1, "DEMO5-13", {"DEMO1-1", "DEMO2-1"}, 2},
      {10, 0, "DEMO3-9", {}, 0},
  };
  for (const Event& e : events) {
    const Core::PacketEvent& got = core.packetEvents[e.step];
    EXPECT_EQ(got.kind, e.kind) << e.step;
    EXPECT_EQ(got.call, e.call) << e.step;
    EXPECT_EQ(got.digis, e.digis) << e.step;
    EXPECT_EQ(got.hops, e.hops) << e.step;
  }

  // Steps 9, 14, 19, 24 and 29 were messages to the own station: stored,
  // counted unread, never acknowledged on the air.
  ASSERT_EQ(core.messages.size(), 5u);
  EXPECT_EQ(core.unread, 5u);
  for (const Core::Message& m : core.messages) {
    EXPECT_EQ(m.peer, "DEMO4-7");
    EXPECT_FALSE(m.outgoing);
  }
  EXPECT_EQ(core.messages[1].text, "Halo! Sinyalmu masuk 59, selamat bergabung.");
  EXPECT_EQ(core.messages[2].text, "73 dan sampai jumpa di udara!");
  EXPECT_EQ(core.rfTx, 0);
  for (const Core::LogLine& line : core.logLines) EXPECT_NE(line.kind, Core::TxRf) << line.text;
}

TEST_F(Demo, NothingWhileOffAndNothingBeforeItIsDue) {
  tickFor(10);
  EXPECT_TRUE(core.stations.empty());
  ui.enableDemo();
  ui.demoTick();
  ui.demoTick();
  EXPECT_EQ(ui.demoStep, 1) << "the next introduction is 0.15 s away";
  clock.advance(0.15);
  ui.demoTick();
  EXPECT_EQ(ui.demoStep, 2);
}

// Off erases the demo's records in the same call; a station heard for real,
// the messages, the log and the counters stay. On again starts at step 0.
TEST_F(Demo, SwitchingOffRemovesNothingReal) {
  Packet real;
  ASSERT_TRUE(ax25::parseTnc2("YB1ABC>APRS,WIDE1-1:=0612.00S/10648.00E-real station", real));
  core.receive(real, Core::Rf);
  ui.enableDemo();
  tickFor(30);
  const size_t messages = core.messages.size(), logLines = core.logLines.size();
  const int32_t rfRx = core.rfRx;
  ASSERT_EQ(core.stations.size(), 7u);
  ASSERT_GT(messages, 0u);

  ui.disableDemo();
  EXPECT_FALSE(ui.demo);
  ASSERT_EQ(core.stations.size(), 1u);
  EXPECT_EQ(core.stations.begin()->first, "YB1ABC");
  EXPECT_EQ(core.messages.size(), messages);
  EXPECT_EQ(core.logLines.size(), logLines);
  EXPECT_EQ(core.rfRx, rfRx);
  tickFor(10);
  EXPECT_EQ(core.stations.size(), 1u) << "off sends nothing";

  ui.enableDemo();
  EXPECT_EQ(ui.demoStep, 0);
  ui.demoTick();
  EXPECT_EQ(demoLog().back(), "DEMO DEMO1-1>APZDMO:=0609.30S/10644.40E#Digipeater demo");
}

// Offsets past a pole are held at it; past the date line they come round on
// the other side, as any own position report does.
TEST_F(Demo, PositionsAtThePolesAndTheDateLine) {
  struct Case {
    double lat, lon;  // own position
    const char* call;
    double wantLat, wantLon;
  } cases[] = {
      // 89.98 + 0.07 = 90.05 held at 90; 179.99 + 0.01 = 180.00
      {89.98, 179.99, "DEMO5-13", 90, 180},
      // 179.99 + 0.045 = 180.035, that is 179.965 W
      {89.98, 179.99, "DEMO3-9", 90, -179.965},
      // -89.99 - 0.055 held at -90; -179.98 - 0.08 = -180.06, that is 179.94 E
      {-89.99, -179.98, "DEMO6", -90, 179.94},
      // -179.98 + 0.035 = -179.945 stays west
      {-89.99, -179.98, "DEMO4-7", -90, -179.945},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    core.stations.clear();
    core.config.lat = c.lat;
    core.config.lon = c.lon;
    ui.enableDemo();
    for (int i = 0; i < 6; ++i) {
      ui.demoTick();
      clock.advance(0.25);
    }
    ASSERT_EQ(core.stations.count(c.call), 1u);
    const Core::Station& s = core.stations.at(c.call);
    ASSERT_TRUE(s.hasPos);
    EXPECT_NEAR(s.lat, c.wantLat, 1e-9);
    EXPECT_NEAR(s.lon, c.wantLon, 1e-9);
  }
}

TEST(DemoPositionInfo, OwnPositionPlusTheOffsets) {
  Config config;
  config.lat = 51.5;
  config.lon = -0.1;
  // 51.52 N = 51 31.20; -0.1 + 0.045 = 0.055 W = 0 03.30
  EXPECT_EQ(demoPositionInfo(config, 0.02, 0.045, "/>", "Mobile demo"), "=5131.20N/00003.30W>Mobile demo");
}

// Ui::draw runs the generator in the full interface only, and the map
// animates its packets; after the wizard it goes on without catching up on
// the packets it missed.
TEST_F(Demo, PausedWhileTheWizardShowsAndNoCatchingUp) {
  ui.enableDemo();
  core.config.setupDone = false;
  for (int i = 0; i < 40; ++i) {
    driver.frames();
    clock.advance(kTick);
  }
  EXPECT_EQ(ui.demoStep, 0);
  core.config.setupDone = true;
  for (int i = 0; i < 16; ++i) {  // 2 s: the six introductions and step 6
    driver.frames();
    clock.advance(kTick);
  }
  EXPECT_EQ(ui.demoStep, 7);
  EXPECT_EQ(core.stations.size(), 6u);
  EXPECT_TRUE(core.packetEvents.empty()) << "the frames take the events";
  // ... into the map's path animations: the six introductions straight to
  // the own station, then DEMO6 by way of DEMO1-1.
  ASSERT_EQ(ui.map.animations.size(), 7u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(ui.map.animations[i].type, 0) << i;
    EXPECT_EQ(ui.map.animations[i].points.size(), 2u) << i;
  }
  const PacketAnimation& relayed = ui.map.animations[6];
  EXPECT_EQ(relayed.type, 1);
  EXPECT_EQ(relayed.label, "DEMO6");
  EXPECT_EQ(relayed.hops, 1);
  const double way[][2] = {{-6.255, 106.72}, {-6.155, 106.74}, {-6.2, 106.8}};
  ASSERT_EQ(relayed.points.size(), std::size(way));
  for (size_t i = 0; i < std::size(way); ++i) {
    EXPECT_NEAR(relayed.points[i].lat, way[i][0], 1e-9) << i;
    EXPECT_NEAR(relayed.points[i].lon, way[i][1], 1e-9) << i;
  }

  core.config.setupDone = false;
  clock.advance(30);
  driver.frames();
  core.config.setupDone = true;
  driver.frames();
  driver.frames();
  EXPECT_EQ(ui.demoStep, 8) << "one packet, then the next 2.2 s later";
}

}  // namespace
