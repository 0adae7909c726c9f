// The timeline of one packet's path on the map, on an interface clock the
// test sets: heard directly, through two digipeaters, from APRS-IS, and the
// own transmission. The map pane fills an 800 x 600 window at zoom 10 about
// (0, 0); the sender, the digipeaters and the own station sit at pixels
// chosen by hand, and every expected position below is worked out from
// them. The sprites snap to a 3-pixel grid, g(v) = floor(v / 3) x 3.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core.h"
#include "map/map_view.h"
#include "map/tiles.h"
#include "tests/map/drawn_shapes.h"
#include "tests/map/map_pane.h"
#include "tests/support/imgui_driver.h"

namespace {

using Event = Core::PacketEvent;

constexpr double kStart = 100;  // interface clock when the packet is queued

constexpr ImU32 kDirect = 0xff78ff50, kDirectPaper = 0xffc8ffbe;
constexpr ImU32 kIs = 0xffffbe5a, kIsPaper = 0xffffe1be;
constexpr ImU32 kRouteDots = 0x822896ff, kRelayed = 0xff2896ff, kRelayedPaper = 0xff78cdff;
constexpr ImU32 kOwn = 0xff28dcff;

struct PathAnimation : testing::Test {
  Core core;
  Tiles tiles;
  MapView map;
  ImGuiDriver ui{ImVec2(800, 600)};
  std::vector<Core::PacketEvent> pending;  // queued at the start of the next frame, as the interface does

  void SetUp() override {
    paneView(core.config);
    core.config.lat = latAt(301);
    core.config.lon = lonAt(401);
    place("W1AW", 101, 101);
    place("DIGI1", 301, 101);
    place("DIGI2", 501, 101);
    ui.draw = [this] {
      for (const Core::PacketEvent& event : pending) map.addAnimation(core, event);
      pending.clear();
      drawMapPane(map, core, tiles);
    };
  }

  void place(const std::string& key, double x, double y) {
    Core::Station& s = core.stations[key];
    s.call = key;
    s.hasPos = true;
    s.lat = latAt(y);
    s.lon = lonAt(x);
  }

  static Core::PacketEvent event(int kind, std::vector<std::string> digis = {}, int hops = 0) {
    Core::PacketEvent e;
    e.kind = kind;
    e.call = kind == Event::OwnRf ? "YB0OWN" : "W1AW";
    e.digis = std::move(digis);
    e.hops = hops;
    return e;
  }

  void queue(const Core::PacketEvent& e) {
    pending.push_back(e);
    ui.setTime(kStart);
    ui.frames();
  }

  // A frame at this many seconds after the packet was queued.
  void at(double seconds) {
    ui.setTime(kStart + seconds);
    ui.frames();
  }
  // Half a step past step / 12 s: quantised to exactly step / 12.
  void atStep(int step) { at((step + 0.5) / 12); }

  // The envelope's paper spans its cells 1 to 9 across and 1 to 5 down
  // from the top-left cell (g(x) - 16, g(y) - 10): its middle is g(E) + 0.5.
  static bool envelopeAt(ImVec2 gridPoint, ImU32 paper) {
    VertexBox box = verticesOf(paper);
    return box.count > 0 && nearPoint(box.centre(), ImVec2(gridPoint.x + 0.5f, gridPoint.y + 0.5f), 0.01f);
  }
  // Still running at alive seconds, gone at gone seconds.
  void expectEndsBetween(double alive, double gone) {
    at(alive);
    EXPECT_EQ(map.animations.size(), 1u) << "at " << alive << " s";
    at(gone);
    EXPECT_TRUE(map.animations.empty()) << "at " << gone << " s";
  }
};

TEST_F(PathAnimation, HeardDirectly) {
  queue(event(Event::Direct));
  ASSERT_EQ(map.animations.size(), 1u);
  EXPECT_DOUBLE_EQ(map.animations[0].duration, 1.6);

  // t = 0.5: p = 0.3125, travel L = 1.35 p = 0.421875, so the envelope is at
  // (101, 101) + (300, 200) x L = (227.5625, 185.375), on the grid (225, 183).
  atStep(6);
  EXPECT_TRUE(envelopeAt(ImVec2(225, 183), kDirectPaper));
  // The first trail square at L - 0.04: (215.5625, 177.375), 7 pixels.
  EXPECT_TRUE(filledSquare(ImVec2(213, 177), 7, kDirect));
  // Rings of radius 37.5, 24 and 10.5 about the sender; the first one's dot
  // at angle 0: g(101 + 37.5), g(101).
  EXPECT_TRUE(filledSquare(ImVec2(138, 99), 4, kDirect));
  EXPECT_TRUE(ui.shows("DIRECT!"));
  EXPECT_TRUE(labelBoxAt(ImVec2(101 - 24, 101 - 40 - 18 * 0.3125f)));

  // t = 1.25: arrived (L reaches 1 at 1.6 / 1.35 = 1.19 s); the burst grows
  // with progress (1.35 x 0.78125 - 1) / 0.35 = 0.15625, its dots 6 pixels
  // wide at 26 x 0.15625 + 6 = 10.0625 from the own station (401, 301).
  atStep(15);
  EXPECT_EQ(verticesOf(kDirectPaper).count, 0) << "the envelope has landed";
  EXPECT_TRUE(filledSquare(ImVec2(411, 300), 6, kDirect));
  EXPECT_TRUE(ui.shows("DIRECT!"));

  // Quantised time 19/12 = 1.583 s is still within 1.6 s; 20/12 is past it.
  expectEndsBetween(1.66, 1.67);
  EXPECT_FALSE(ui.shows("DIRECT!"));
}

TEST_F(PathAnimation, ThroughTwoDigipeaters) {
  // A digipeater the table does not know is left out of the path: sender,
  // DIGI1, DIGI2, own station, 0.9 x 3 + 0.6 = 3.3 s. The caption keeps the
  // event's hop count.
  queue(event(Event::ViaDigi, {"DIGI1", "NOWHERE", "DIGI2"}, 3));
  ASSERT_EQ(map.animations.size(), 1u);
  EXPECT_EQ(map.animations[0].points.size(), 4u);
  EXPECT_DOUBLE_EQ(map.animations[0].duration, 3.3);

  // t = 0.75: hop 0 at d = 0.75 / 0.9 = 0.8333, on an arc 55 sin(pi d) =
  // 27.5 pixels high: (101 + 200 d, 101 - 27.5) = (267.67, 73.5).
  atStep(9);
  EXPECT_TRUE(envelopeAt(ImVec2(267, 72), kRelayedPaper));
  EXPECT_TRUE(filledSquare(ImVec2(99, 99), 3, kRouteDots)) << "the dotted route starts at the sender";
  EXPECT_TRUE(ui.shows("W1AW via 3 digi"));
  EXPECT_TRUE(labelBoxAt(ImVec2(101 - 20, 101 + 18)));
  EXPECT_FALSE(ui.shows("+HOP!"));

  // t = 1.0: T = 1.111, hop 1 at d = 0.111: (301 + 200 d, 101 - 55 sin(pi d))
  // = (323.22, 82.19). DIGI1 was reached 0.111 hops ago: its burst at
  // progress 0.159 has its first dot at g(301 + 10.13), g(101), and "+HOP!"
  // rises 25 x 0.111 above 40 pixels over it.
  atStep(12);
  EXPECT_TRUE(envelopeAt(ImVec2(321, 81), kRelayedPaper));
  EXPECT_TRUE(filledSquare(ImVec2(309, 99), 6, kRelayed));
  EXPECT_TRUE(ui.shows("+HOP!"));
  EXPECT_TRUE(labelBoxAt(ImVec2(301 - 18, 101 - 40 - 25 * (1.0f / 0.9f - 1))));

  // t = 2.75: T = 3.056, arrived: no envelope, the burst at the own station
  // at progress 1.5 x 0.056 = 0.0833, first dot at g(401 + 8.17), g(301).
  atStep(33);
  EXPECT_EQ(verticesOf(kRelayedPaper).count, 0);
  EXPECT_TRUE(filledSquare(ImVec2(408, 300), 6, kRelayed));
  EXPECT_TRUE(ui.shows("W1AW via 3 digi"));

  expectEndsBetween(3.32, 3.34);  // quantised 3.25 and 3.333
}

TEST_F(PathAnimation, FromAprsIs) {
  queue(event(Event::FromIs));
  ASSERT_EQ(map.animations.size(), 1u);
  EXPECT_DOUBLE_EQ(map.animations[0].duration, 0.9);
  // t = 0.5: p = 0.5556, L = 0.75: (101 + 225, 101 + 150) = (326, 251).
  atStep(6);
  EXPECT_TRUE(envelopeAt(ImVec2(324, 249), kIsPaper));
  EXPECT_EQ(verticesOf(kDirect).count, 0) << "no rings";
  EXPECT_FALSE(ui.shows("DIRECT!"));
  expectEndsBetween(0.91, 0.92);  // quantised 0.833 and 0.917
}

TEST_F(PathAnimation, OwnTransmission) {
  queue(event(Event::OwnRf));
  ASSERT_EQ(map.animations.size(), 1u);
  EXPECT_EQ(map.animations[0].label, "TX");
  EXPECT_EQ(map.animations[0].points.size(), 1u);
  EXPECT_DOUBLE_EQ(map.animations[0].duration, 1.4);
  // t = 0.5: rings of 45, 27 and 9 pixels about the own station; the first
  // one's dot at angle 0: g(401 + 45), g(301). "TX!" 50 + 12 x 0.357 above.
  atStep(6);
  EXPECT_TRUE(filledSquare(ImVec2(444, 300), 4, kOwn));
  EXPECT_TRUE(ui.shows("TX!"));
  EXPECT_TRUE(labelBoxAt(ImVec2(401 - 8, 301 - 50 - 12 * (0.5f / 1.4f))));
  // t = 1/12: only the first ring has a radius, 7.5 pixels; nothing yet 20
  // to 44 pixels east of the own station.
  atStep(1);
  EXPECT_GT(verticesOf(kOwn, ImVec2(401, 290), ImVec2(415, 312)).count, 0);
  EXPECT_EQ(verticesOf(kOwn, ImVec2(421, 290), ImVec2(445, 312)).count, 0);
}

TEST_F(PathAnimation, FollowsTheMapWhenItMoves) {
  queue(event(Event::Direct));
  core.config.mapLon = lonAt(430);  // the map moves 30 pixels west
  atStep(6);
  EXPECT_TRUE(envelopeAt(ImVec2(195, 183), kDirectPaper));
}

TEST_F(PathAnimation, WhatIsNotQueued) {
  core.stations["QUIET"] = {};  // heard, but never with a position
  Core::PacketEvent quiet = event(Event::Direct);
  quiet.call = "QUIET";
  queue(quiet);
  Core::PacketEvent stranger = event(Event::Direct);
  stranger.call = "STRANGER";
  queue(stranger);
  EXPECT_TRUE(map.animations.empty());

  // Switched off: no new ones, while a running one goes on.
  queue(event(Event::Direct));
  core.config.animations = false;
  queue(event(Event::Direct));
  EXPECT_EQ(map.animations.size(), 1u);
}

TEST_F(PathAnimation, QueueLimits) {
  for (int i = 0; i < 9; ++i) queue(event(Event::Direct));
  ASSERT_EQ(map.animations.size(), 9u);
  queue(event(Event::FromIs));
  EXPECT_EQ(map.animations.size(), 9u) << "no APRS-IS packet while more than 8 run";
  queue(event(Event::ViaDigi, {"DIGI1"}));
  EXPECT_EQ(map.animations.size(), 10u);
  while (map.animations.size() < 32) queue(event(Event::Direct));
  queue(event(Event::OwnRf));
  EXPECT_EQ(map.animations.size(), 32u) << "no other packet while more than 31 run";
}

}  // namespace
