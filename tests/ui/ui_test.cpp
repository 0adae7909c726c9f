#include "ui/ui.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/ui/interface_under_test.h"
#include "widgets/themes.h"

namespace {

// [SECTION] Pane layout, worked out by hand from the rules: left pane
// min(0.35 W, 21 F), bottom pane min(0.35 H, 13 F) (spectrum tab on a map
// narrower than 45 F: min(0.55 H, 15 F); profile: min(0.5 H, 21 F)), strip
// floor(min(0.28 (H - B), 7 F)), H = viewport height - top bar, at least 50.

struct Expected {
  float left, bottom, strip;
};

struct LayoutCase {
  const char* what;
  ImVec2 viewport;
  PaneInputs inputs;
  Expected expected;
};

PaneInputs inputs(bool spectrumTab, bool profile, bool strip) {
  PaneInputs in;
  in.spectrumTabShown = spectrumTab;
  in.profileShown = profile;
  in.stripWanted = strip;
  return in;
}

TEST(PaneLayout, SizesFollowViewportAndFont) {
  const float font = 14;
  const LayoutCase cases[] = {
      // H = 776: left 21 x 14 = 294 < 448, bottom 13 x 14 = 182 < 271.6
      {"1280x800", {1280, 800}, inputs(false, false, false), {294, 182, 0}},
      // H = 576: left 0.35 x 800 = 280 < 294
      {"800x600", {800, 600}, inputs(false, false, false), {280, 182, 0}},
      // map 520 < 45 x 14 = 630: bottom min(316.8, 210)
      {"800x600 spectrum tab", {800, 600}, inputs(true, false, true), {280, 210, 0}},
      // map 986 is wide enough: bottom stays 182; the strip never shows with the tab
      {"1280x800 spectrum tab", {1280, 800}, inputs(true, false, true), {294, 182, 0}},
      // profile: min(0.5 x 576, 294) = 288, over the spectrum tab's height
      {"800x600 profile", {800, 600}, inputs(true, true, false), {280, 288, 0}},
      // strip: floor(min(0.28 x (776 - 182) = 166.32, 98))
      {"1280x800 strip", {1280, 800}, inputs(false, false, true), {294, 182, 98}},
      // H = 576 - 182 = 394 above the bottom pane: floor(min(110.32, 98))
      {"800x600 strip", {800, 600}, inputs(false, false, true), {280, 182, 98}},
      // 480 x 360: H = 336, left 168, bottom min(117.6, 182), strip floor(min(61.17, 98))
      {"480x360 strip", {480, 360}, inputs(false, false, true), {168, 117.6f, 61}},
  };
  for (const LayoutCase& c : cases) {
    PaneLayout layout = layoutPanes(ImVec2(0, 0), c.viewport, font, c.inputs);
    const float top = 24, height = c.viewport.y - top, right = c.expected.left;
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(layout.left.pos.x, 0);
    EXPECT_FLOAT_EQ(layout.left.pos.y, top);
    EXPECT_FLOAT_EQ(layout.left.size.x, c.expected.left);
    EXPECT_FLOAT_EQ(layout.left.size.y, height);
    EXPECT_FLOAT_EQ(layout.map.pos.x, right);
    EXPECT_FLOAT_EQ(layout.map.size.x, c.viewport.x - right);
    EXPECT_FLOAT_EQ(layout.map.size.y, height - c.expected.bottom - c.expected.strip);
    EXPECT_FLOAT_EQ(layout.strip.size.y, c.expected.strip);
    EXPECT_FLOAT_EQ(layout.strip.pos.y, top + height - c.expected.bottom - c.expected.strip);
    EXPECT_FLOAT_EQ(layout.bottom.pos.y, top + height - c.expected.bottom);
    EXPECT_FLOAT_EQ(layout.bottom.size.y, c.expected.bottom);
    EXPECT_FLOAT_EQ(layout.bottom.pos.y + layout.bottom.size.y, c.viewport.y) << "down to the window's edge";
  }
}

TEST(PaneLayout, ShortViewportStillGetsFiftyPixels) {
  PaneInputs in;
  in.topBarHeight = 40;
  PaneLayout layout = layoutPanes(ImVec2(100, 10), ImVec2(600, 60), 14, in);
  EXPECT_FLOAT_EQ(layout.left.pos.x, 100);
  EXPECT_FLOAT_EQ(layout.left.pos.y, 50);
  EXPECT_FLOAT_EQ(layout.left.size.y, 50);
  EXPECT_FLOAT_EQ(layout.bottom.size.y, 17.5f);  // 0.35 x 50
}

TEST(OpenFile, TerrainByTheLastFourCharacters) {
  struct Case {
    const char* path;
    bool terrain;
  } cases[] = {
      {"/data/n45.dt1", true}, {"/data/N45.DT1", true}, {"x.Dt0", true},  {"area.DT2", true},
      {"cells.zip", true},     {"CELLS.ZIP", true},     {".zip", false},  {"roads.shp", false},
      {"map.geojson", false},  {"dt1", false},          {"a.dt3", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isTerrainFile(c.path), c.terrain) << '"' << c.path << '"';
}

// [SECTION] The Ui object in frames without a window

struct UiFrames : InterfaceTest {
  void SetUp() override { setLanguage(1); }
  const DrawnItem* pane(const char* name) {
    for (const DrawnItem& item : driver.items)
      if (item.label == name && item.window == name) return &item;
    return nullptr;
  }
};

TEST_F(UiFrames, InitMakesTheStyleSquareAndAppliesTheTheme) {
  core.config.theme = 3;
  core.config.callsign = "YB0XYZ";
  ui.init();
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_EQ(style.WindowRounding, 0);
  EXPECT_EQ(style.FrameRounding, 0);
  EXPECT_EQ(style.TabRounding, 0);
  EXPECT_EQ(style.WindowBorderSize, 2);
  EXPECT_EQ(style.FrameBorderSize, 1);
  EXPECT_STREQ(currentTheme().name, "Amber");
  EXPECT_EQ(ui.settings, core.config);
}

TEST_F(UiFrames, FullInterfaceLaysOutThePanes) {
  Core::PacketEvent event;
  event.call = "YB0ABC";
  core.packetEvents.push_back(event);
  core.packetEvents.push_back(event);
  driver.frames(2);
  EXPECT_TRUE(core.packetEvents.empty()) << "every frame takes the packet events";
  EXPECT_FALSE(ui.openingActive);
  const DrawnItem* left = pane("##left");
  const DrawnItem* map = pane("##map");
  const DrawnItem* bottom = pane("##bottom");
  ASSERT_TRUE(left && map && bottom);
  // The built-in test font is 13 px: the left pane is 21 x 13 = 273 wide,
  // below a top bar of one row of buttons 13 + 2 x 3 high in 8 pixels of
  // padding above and below.
  EXPECT_FLOAT_EQ(left->min.y, 35);
  EXPECT_FLOAT_EQ(left->max.x, 273);
  EXPECT_FLOAT_EQ(map->min.x, 273);
  EXPECT_FLOAT_EQ(map->max.x, 1280);
  EXPECT_FLOAT_EQ(map->max.y, bottom->min.y);
  EXPECT_FLOAT_EQ(bottom->max.y, 800);
}

TEST_F(UiFrames, PacketEventsBecomeMapAnimations) {
  Core::Station& heard = core.stations["YB0ABC"];
  heard.call = "YB0ABC";
  heard.hasPos = true;
  Core::PacketEvent event;
  event.call = "YB0ABC";
  core.packetEvents.push_back(event);
  event.call = "NOWHERE";  // a station without a position flies nowhere
  core.packetEvents.push_back(event);
  event.kind = Core::PacketEvent::OwnRf;
  core.packetEvents.push_back(event);
  driver.frames();
  EXPECT_TRUE(core.packetEvents.empty());
  ASSERT_EQ(ui.map.animations.size(), 2u);
  EXPECT_EQ(ui.map.animations[0].label, "YB0ABC");
  EXPECT_EQ(ui.map.animations[1].label, "TX");
}

TEST_F(UiFrames, DemoLeavesRoomForTheSpectrumStrip) {
  ui.demo = true;
  driver.frames(2);
  // With the 13 px test font: strip floor(min(0.28 x (776 - 169), 7 x 13)).
  ASSERT_TRUE(pane("##map") && pane("##bottom"));
  EXPECT_FLOAT_EQ(pane("##bottom")->min.y - pane("##map")->max.y, 91);
  core.config.mapSpectrum = false;
  driver.frames(2);
  EXPECT_FLOAT_EQ(pane("##bottom")->min.y, pane("##map")->max.y);
}

TEST_F(UiFrames, BeforeTheFirstRunIsDoneOnlyTheWizardRuns) {
  core.config.setupDone = false;
  core.packetEvents.push_back({});
  driver.frames(2);
  EXPECT_FALSE(pane("##left"));
  EXPECT_FALSE(pane("##map"));
  EXPECT_FALSE(pane("##bottom"));
  EXPECT_EQ(core.packetEvents.size(), 1u) << "packet events wait for the full interface";
}

TEST_F(UiFrames, ElevationModeTurnsTheBottomPaneToTheProfileOnce) {
  setLanguage(0);
  driver.frames(2);
  ASSERT_TRUE(driver.click("ELEVASI"));
  // Without DTED data the interface is asked for a file, and the bottom
  // pane shows the elevation panel.
  EXPECT_TRUE(ui.wantOpenFile);
  EXPECT_FALSE(ui.map.pickDted);
  EXPECT_EQ(ui.bottomTab, kElevationTab);
  EXPECT_TRUE(driver.shows("Pilih file DTED dulu"));
  const float shortPane = pane("##bottom")->max.y - pane("##bottom")->min.y;

  // With both points picked the pane grows to min(0.5 x 776, 21 x 13).
  ui.map.terrain.pointCount = 2;
  driver.frames(2);
  EXPECT_FLOAT_EQ(pane("##bottom")->max.y - pane("##bottom")->min.y, 273);
  EXPECT_LT(shortPane, 273);

  // The user may turn to another tab while the mode lasts.
  ui.bottomTab = 0;
  driver.frames(2);
  EXPECT_EQ(ui.bottomTab, 0);
  EXPECT_FALSE(driver.shows("Pilih file DTED dulu"));
  // Leaving and entering again turns to the profile again; leaving with the
  // profile's tab shown falls back to the first tab.
  ASSERT_TRUE(driver.click("Tutup elevasi"));
  ASSERT_TRUE(driver.click("ELEVASI"));
  EXPECT_EQ(ui.bottomTab, kElevationTab);
  ASSERT_TRUE(driver.click("Tutup elevasi"));
  EXPECT_EQ(ui.bottomTab, 0);
}

TEST_F(UiFrames, OpenFileClearsTheLastError) {
  ui.status = "file tidak bisa dibaca";
  ui.openFile("/nowhere/roads.geojson");
  EXPECT_EQ(ui.status, "");
}

TEST_F(UiFrames, SaveConfigWritesTheLiveSettings) {
  core.config.callsign = "YB0XYZ";
  core.config.theme = 5;
  ASSERT_TRUE(ui.saveConfig());
  Config loaded;
  ASSERT_TRUE(loaded.load(folder.file("config.json")));
  EXPECT_EQ(loaded, core.config);
  EXPECT_TRUE(core.logLines.empty());
}

TEST_F(UiFrames, FailedSaveIsAnErrorLineOfTheEventLog) {
  core.configDir = folder.file("missing/folder");
  EXPECT_FALSE(ui.saveConfig());
  ASSERT_EQ(core.logLines.size(), 1u);
  EXPECT_EQ(core.logLines.back().kind, Core::Error);
  EXPECT_NE(core.logLines.back().text.find(folder.file("missing/folder/config.json")), std::string::npos)
      << core.logLines.back().text;
}

}  // namespace
