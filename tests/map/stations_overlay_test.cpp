// The stations on the map, driven the way a person uses it: the map pane
// fills an 800 x 600 window, stations sit at pixels worked out by hand, and
// the mouse hovers, clicks and double-clicks them through ImGui's input. What
// is checked is what a person sees: tooltips, labels, boxes, dimming,
// tracks, the own station, and the selection and chat target that follow.
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>

#include "engine/core.h"
#include "map/map_view.h"
#include "map/tiles.h"
#include "tests/map/drawn_shapes.h"
#include "tests/map/map_pane.h"
#include "tests/support/fake_clock.h"
#include "tests/support/imgui_driver.h"

namespace {

constexpr float kSymbol = 26;  // twice the 13-pixel font

constexpr ImU32 kStaleDim = 0x78282828;
constexpr ImU32 kSelection = 0xff3ce6ff;
constexpr ImU32 kTrack = 0xc83c50ff;
constexpr ImU32 kOwnMarker = 0xff28dcff;

struct StationsOnMap : testing::Test {
  FakeClock clock;  // wall clock 1700000000
  Core core;
  Tiles tiles;  // not started: the map shows its grid
  MapView map;
  ImGuiDriver ui{ImVec2(800, 600)};

  void SetUp() override {
    Config& config = core.config;
    paneView(config);
    config.callsign = "YB0OWN";
    config.ssid = 0;
    config.lat = latAt(450);
    config.lon = lonAt(200);
    ui.draw = [this] { drawMapPane(map, core, tiles); };
  }

  Core::Station& add(const std::string& key, double x, double y) {
    Core::Station& s = core.stations[key];
    s.call = key;
    s.hasPos = true;
    s.lat = latAt(y);
    s.lon = lonAt(x);
    s.lastHeard = clock.wall() - 10;
    return s;
  }

  // The label of the station at pixel p: its text at (p.x + S/2 + 2, p.y - 7).
  static bool stationLabelAt(ImVec2 p) { return labelBoxAt(ImVec2(p.x + kSymbol / 2 + 2, p.y - 7)); }
};

TEST_F(StationsOnMap, HoverShowsTheLaterStationsTooltip) {
  // Own station at (0, 0) here; two stations 0.1 and 0.105 degrees east of
  // it overlap (3.6 pixels apart at zoom 10, symbols 26 pixels wide).
  core.config.lat = core.config.lon = 0;
  Core::Station& a = core.stations["A1AAA"];
  a.call = "A1AAA", a.hasPos = true, a.lon = 0.1, a.lastHeard = clock.wall();
  Core::Station& b = core.stations["B2BBB"];
  b.call = "B2BBB", b.hasPos = true, b.lon = 0.105, b.demo = true, b.lastHeard = clock.wall();
  b.comment = std::string("Net tonight\x01", 12);
  // 0.1 degrees = 0.1 / 360 x 262144 = 72.82 pixels east of the middle.
  ui.hover(ImVec2(472.8f, 300));
  // The canvas lets the map's own buttons take the pointer, so it counts as
  // hovered a frame later; a new tooltip is measured in its first frame.
  ui.frames(3);
  EXPECT_TRUE(ui.shows("B2BBB [DEMO]"));
  // 0.105 degrees of the equator: 0.105 x pi / 180 x 6371 km.
  EXPECT_TRUE(ui.shows("11.68 km | "));
  EXPECT_TRUE(ui.shows("Net tonight."));
  EXPECT_FALSE(ui.shows("A1AAA [DEMO]"));
  EXPECT_FALSE(ui.shows("11.12 km"));

  // The tooltip goes with the pointer; nothing was selected by hovering.
  ui.hover(ImVec2(600, 500));
  EXPECT_FALSE(ui.shows("11.68 km"));
  EXPECT_TRUE(map.selected.empty());
}

TEST_F(StationsOnMap, ClickSelectsAndDoubleClickAsksForAChat) {
  add("W1AW", 500, 200);
  add("OBJECT1", 300, 400).kind = 1;
  ui.frames();

  ui.clickAt(ImVec2(500, 200));
  EXPECT_EQ(map.selected, "W1AW");
  EXPECT_TRUE(map.chatTarget.empty()) << "one click opens no chat";
  ui.frames();
  EXPECT_GT(verticesOf(kSelection, ImVec2(480, 180), ImVec2(520, 220)).count, 0)
      << "the selected station is boxed";
  EXPECT_EQ(verticesOf(kSelection, ImVec2(280, 380), ImVec2(320, 420)).count, 0);

  // A click on the empty map keeps the selection.
  ui.clickAt(ImVec2(650, 500));
  EXPECT_EQ(map.selected, "W1AW");

  ui.clickAt(ImVec2(500, 200));
  ui.clickAt(ImVec2(500, 200));
  EXPECT_EQ(map.chatTarget, "W1AW");

  // An object is selected by a double click too, but there is no one to chat with.
  map.chatTarget.clear();
  ui.clickAt(ImVec2(300, 400));
  ui.clickAt(ImVec2(300, 400));
  EXPECT_EQ(map.selected, "OBJECT1");
  EXPECT_TRUE(map.chatTarget.empty());
}

TEST_F(StationsOnMap, LabelsFromZoomNineOrWhenSelected) {
  struct Case {
    double zoom;
    bool labels;
    bool unselectedLabelled, selectedLabelled;
  };
  const Case cases[] = {
      {8.99, true, false, true},
      {9.0, true, true, true},
      {12, true, true, true},
      {12, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " labels " << c.labels);
    core.stations.clear();
    core.config.mapZoom = c.zoom;
    core.config.labels = c.labels;
    // Stations at the canvas middle stay there whatever the zoom.
    core.config.mapLat = 10, core.config.mapLon = 20;
    Core::Station& plain = core.stations["PLAIN"];
    plain.call = "PLAIN", plain.hasPos = true, plain.lat = 10, plain.lon = 20, plain.lastHeard = clock.wall();
    map.selected = "CHOSEN";
    Core::Station& chosen = core.stations["CHOSEN"];
    chosen = plain;
    chosen.call = "CHOSEN";
    core.config.lat = 9.99, core.config.lon = 19.98;
    ui.frames();
    EXPECT_EQ(ui.shows("PLAIN"), c.unselectedLabelled);
    EXPECT_EQ(ui.shows("CHOSEN"), c.selectedLabelled);
    EXPECT_TRUE(ui.shows("YB0OWN")) << "the own station is always labelled";
  }
}

TEST_F(StationsOnMap, LabelSitsBesideTheSymbol) {
  add("W1AW", 500.5, 200.25);
  ui.frames();
  EXPECT_TRUE(stationLabelAt(ImVec2(500.5f, 200.25f)));
  ImVec2 centre;
  ASSERT_TRUE(ui.textCentre("W1AW", centre));
  EXPECT_GT(centre.x, 500.5f + kSymbol / 2 + 2);
  EXPECT_NEAR(centre.y, 200.25f - 7 + ImGui::GetFontSize() / 2, 3);
}

TEST_F(StationsOnMap, StaleStationsAreDimmedAfterAnHour) {
  add("FRESH", 300, 200).lastHeard = clock.wall() - 3600;
  add("STALE", 500, 200).lastHeard = clock.wall() - 3601;
  ui.frames();
  EXPECT_FALSE(filledRect(ImVec2(300 - 13, 200 - 13), ImVec2(300 + 13, 200 + 13), kStaleDim));
  EXPECT_TRUE(filledRect(ImVec2(500 - 13, 200 - 13), ImVec2(500 + 13, 200 + 13), kStaleDim));
}

TEST_F(StationsOnMap, TracksOfMovingOrSelectedStations) {
  auto withTrack = [&](const std::string& key, double x, double speed, int points) {
    Core::Station& s = add(key, x, 300);
    s.speed = speed;
    for (int i = 0; i < points; ++i) s.track.push_back({latAt(100 + 40 * i), lonAt(x)});
  };
  withTrack("MOVING", 100, 30, 3);
  withTrack("PARKED", 250, 0, 3);
  withTrack("NOSPEED", 350, -1, 3);
  withTrack("SELECTED", 450, 0, 3);
  withTrack("ONEPOINT", 550, 30, 1);
  map.selected = "SELECTED";
  ui.frames();
  auto trackNear = [&](float x) {
    return verticesOf(kTrack, ImVec2(x - 4, 90), ImVec2(x + 4, 190)).count > 0;
  };
  EXPECT_TRUE(trackNear(100));
  EXPECT_FALSE(trackNear(250));
  EXPECT_FALSE(trackNear(350));
  EXPECT_TRUE(trackNear(450));
  EXPECT_FALSE(trackNear(550));

  core.config.showTracks = false;
  ui.frames();
  EXPECT_EQ(verticesOf(kTrack).count, 0);
}

TEST_F(StationsOnMap, TrackAcrossTheCanvasOfAStationOffIt) {
  // The station is far west of the canvas, its track crosses it.
  Core::Station& s = add("FARAWAY", -2000, 300);
  s.speed = 50;
  s.track = {{latAt(300), lonAt(-2000)}, {latAt(300), lonAt(1200)}, {latAt(300), lonAt(-2000)}};
  ui.frames();
  VertexBox track = verticesOf(kTrack);
  EXPECT_GT(track.count, 0);
  EXPECT_LT(track.min.x, 0);
  EXPECT_GT(track.max.x, 800);
  EXPECT_FALSE(ui.shows("FARAWAY"));

  // A track wholly off the canvas costs no vertices.
  s.track = {{latAt(300), lonAt(-2000)}, {latAt(200), lonAt(-1500)}, {latAt(300), lonAt(-1000)}};
  s.packets += 1;
  ui.frames();
  EXPECT_EQ(verticesOf(kTrack).count, 0);
}

TEST_F(StationsOnMap, StationsThatMoveComeAndGo) {
  // What the map keeps from frame to frame follows the table: a station
  // that moved, one added between two others, one removed, a track that
  // grew, and a new zoom.
  add("ALPHA", 350, 300).speed = 20;
  core.stations["ALPHA"].track = {{latAt(300), lonAt(350)}, {latAt(300), lonAt(380)}};
  add("CHARLIE", 500, 300);
  add("DELTA", 600, 300);
  ui.frames();
  ASSERT_TRUE(stationLabelAt(ImVec2(500, 300)));

  core.stations["ALPHA"].track.push_back({latAt(250), lonAt(380)});
  core.stations["ALPHA"].packets += 1;  // as the packet that moved it
  add("BRAVO", 300, 100);
  add("CHARLIE", 520, 320);
  core.stations.erase("DELTA");
  ui.frames();
  EXPECT_TRUE(stationLabelAt(ImVec2(300, 100)));
  EXPECT_TRUE(stationLabelAt(ImVec2(520, 320)));
  EXPECT_FALSE(stationLabelAt(ImVec2(500, 300)));
  EXPECT_FALSE(ui.shows("DELTA"));
  // The 2-pixel line and its smoothing reach up to 3 pixels beyond its points.
  VertexBox track = verticesOf(kTrack);
  EXPECT_NEAR(track.min.y, 250, 3) << "the track reaches its new point";
  EXPECT_NEAR(track.max.x, 380, 3);

  // One zoom step more: the track doubles about the canvas middle.
  core.config.mapZoom = 11;
  ui.frames();
  track = verticesOf(kTrack);
  EXPECT_NEAR(track.min.x, 400 - 2 * 50, 3);
  EXPECT_NEAR(track.max.x, 400 - 2 * 20, 3);
  EXPECT_NEAR(track.min.y, 300 - 2 * 50, 3);
}

TEST_F(StationsOnMap, DeferredDrawingNeedsOnlyTheCopy) {
  // As the program runs it: the frame copies under Core::mutex, and draws
  // the stations after letting go of it, while the engine may already be
  // changing the table. What is drawn is what was copied, under what the
  // frame drew after the stations (here a packet's envelope).
  add("W1AW", 500, 200).lastHeard = clock.wall() - 7200;  // dimmed
  core.config.lat = latAt(200);
  core.config.lon = lonAt(420);
  Core::PacketEvent heard;
  heard.call = "W1AW";
  ui.frames();
  ui.setTime(50);
  map.addAnimation(core, heard);
  map.deferStations = true;
  ui.draw = [this] {
    {
      std::lock_guard<std::mutex> lock(core.mutex);
      drawMapPane(map, core, tiles);
    }
    std::lock_guard<std::mutex> engine(core.mutex);  // the engine holds it now
    core.stations.clear();
    core.config.mapZoom = 3;
    map.finishStations();
  };
  ui.setTime(50.05);
  ui.frames();
  EXPECT_TRUE(stationLabelAt(ImVec2(500, 200)));
  EXPECT_TRUE(filledRect(ImVec2(500 - 13, 200 - 13), ImVec2(500 + 13, 200 + 13), kStaleDim));
  EXPECT_TRUE(ui.shows("W1AW"));
  // Drawing order is the order of the index buffer: the dimming square
  // comes before the envelope's paper.
  const ImDrawList* list = nullptr;
  for (const ImDrawList* l : ImGui::GetDrawData()->CmdLists)
    if (verticesOf(kStaleDim).count > 0 && l->VtxBuffer.Size > 100) list = l;
  ASSERT_TRUE(list);
  auto firstIndexOf = [&](ImU32 colour) {
    for (const ImDrawCmd& cmd : list->CmdBuffer)
      for (unsigned i = 0; i < cmd.ElemCount; ++i)
        if (list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]].col == colour)
          return static_cast<long>(cmd.IdxOffset + i);
    return -1L;
  };
  const long dim = firstIndexOf(kStaleDim), paper = firstIndexOf(0xffc8ffbe);
  ASSERT_GE(dim, 0);
  ASSERT_GE(paper, 0);
  EXPECT_LT(dim, paper);
}

TEST_F(StationsOnMap, CullingMarginAndTheOwnStation) {
  add("INSIDE", 800 + 39, 300);
  add("OUTSIDE", 800 + 41, 300);
  add("ABOVE", 400, -41);
  core.config.lat = latAt(-2000);  // the own station far off the canvas
  ui.frames();
  // Text beyond the canvas is clipped as it is drawn; the label boxes tell.
  EXPECT_TRUE(stationLabelAt(ImVec2(800 + 39, 300)));
  EXPECT_FALSE(stationLabelAt(ImVec2(800 + 41, 300)));
  EXPECT_FALSE(stationLabelAt(ImVec2(400, -41)));
  EXPECT_TRUE(stationLabelAt(ImVec2(200, -2000))) << "the own station";
}

TEST_F(StationsOnMap, OwnStationIsNeverListedTwiceDimmedOrHovered) {
  // The table holds the own station too, long unheard; it is drawn once, as
  // the own station.
  add("YB0OWN", 200, 450).lastHeard = clock.wall() - 7200;
  ui.hover(ImVec2(200, 450));
  ui.frames(3);
  EXPECT_FALSE(filledRect(ImVec2(200 - 13, 450 - 13), ImVec2(200 + 13, 450 + 13), kStaleDim));
  EXPECT_FALSE(ui.shows(" km | "));
  int labels = 0;
  for (const DrawnText& text : ui.texts) labels += text.text == "YB0OWN";
  EXPECT_EQ(labels, 1);
}

TEST_F(StationsOnMap, OwnMarkerBobsEveryThirdOfASecond) {
  // The marker's top is S + b above the own station, b = 3 in every other
  // third of a second of the interface clock.
  auto markerTop = [&](double seconds) {
    ui.setTime(seconds);
    ui.frames();
    return verticesOf(kOwnMarker, ImVec2(190, 400), ImVec2(210, 450)).min.y;
  };
  float still = markerTop(10.1);   // floor(30.3) = 30: even
  float raised = markerTop(10.4);  // floor(31.2) = 31: odd
  EXPECT_NEAR(still - raised, 3, 0.01);
  EXPECT_NEAR(still, 450 - kSymbol, 1);
  EXPECT_NEAR(markerTop(10.7), still, 0.01);  // floor(32.1) = 32
}

}  // namespace
