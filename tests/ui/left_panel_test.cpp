// The left pane as a person uses it: the stations newest first with how
// each was heard, selecting one (the map follows), the chat from a double
// click, the selected station's details, and the map settings.
#include <gtest/gtest.h>

#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/tile_sources.h"
#include "tests/ui/interface_under_test.h"
#include "ui/ui.h"
#include "widgets/themes.h"

namespace {

// Fills the engine's station table by hand, draws frames through the driver and checks what the
// left pane drew, then what clicks changed in ui, ui.map and core.config. No packet is received: a
// test adds its records with station(), draws, finds a row by its call and clicks it. The row
// lookups return pointers into the driver's record of the drawn frame, so a test looks a row up
// again after drawing more frames. A record or setting changed between frames shows only once the
// next frame is drawn. The expected texts are the Indonesian ones, as the shared fixture sets that
// language.
struct LeftPanel : InterfaceTest {
  void SetUp() override {
    ui.init();
    core.config.tnc = kTncNone;
    // The distances are measured from here, so the default station at (0, 1) is one degree away
    // along the equator.
    core.config.lat = 0;
    core.config.lon = 0;
  }

  // A station heard on RF at time heard (wall seconds), at lat, lon.
  Core::Station& station(const std::string& call, int64_t heard, double lat = 0, double lon = 1) {
    // Adds the record or takes the one already there. The caller gets a reference, so a test can
    // change a single field of an otherwise plain station, heard directly on RF.
    Core::Station& s = core.stations[call];
    s.call = call;
    s.lastHeard = heard;
    s.heardRf = true;
    s.direct = true;
    s.hasPos = true;
    s.lat = lat;
    s.lon = lon;
    return s;
  }
  // The call as the list shows it, on a row (the map labels stations too).
  const DrawnText* listed(const std::string& call) {
    // The call may also be drawn on the map, so a text counts only if its whole box lies inside a
    // list row. Null means that the list did not draw the call in the last frame, for example
    // because it is scrolled out of view.
    for (const DrawnItem& item : driver.items) {
      if (item.label != "##st") continue;
      for (const DrawnText& text : driver.texts)
        if (text.text == call && text.min.x >= item.min.x && text.max.x <= item.max.x &&
            text.min.y >= item.min.y && text.max.y <= item.max.y)
          return &text;
    }
    return nullptr;
  }
  // The row of a station: the selectable under its call.
  const DrawnItem* row(const std::string& call) {
    const DrawnText* text = listed(call);
    if (!text) return nullptr;
    // listed() has already matched the text to a row in both directions, so the height alone finds
    // that row again.
    for (const DrawnItem& item : driver.items)
      if (item.label == "##st" && text->min.y >= item.min.y && text->max.y <= item.max.y) return &item;
    return nullptr;
  }
  void click(const DrawnItem& item) { driver.clickAt(item.centre()); }
  void doubleClick(const std::string& call) {
    const DrawnItem* item = row(call);
    // A failed ASSERT leaves only this helper, and the calling test goes on to its own checks.
    ASSERT_TRUE(item) << call;
    // Copied because the first click draws frames, which may replace the items the pointer leads
    // into.
    DrawnItem copy = *item;
    click(copy);
    click(copy);
  }
};

TEST_F(LeftPanel, EmptyTableCountsNothing) {
  driver.frames(2);
  EXPECT_TRUE(driver.shows("0 stasiun"));
  EXPECT_FALSE(driver.find("##st"));
}

// The stations are added neither in the order of their times nor in that of the expected list,
// which is not alphabetical either, so only sorting by lastHeard passes. YB2BBB keeps direct set,
// which shows that the missing heardRf alone makes it "IS".
TEST_F(LeftPanel, NewestFirstWithHowEachWasHeard) {
  station("YB1AAA", 1000).direct = false;   // through digipeaters
  station("YB2BBB", 3000).heardRf = false;  // APRS-IS only
  Core::Station& demo = station("DEMO4-7", 2000);
  demo.demo = true;
  station("YB3CCC", 500).hasPos = false;
  driver.frames(2);
  EXPECT_TRUE(driver.shows("4 stasiun"));

  const char* order[] = {"YB2BBB", "DEMO4-7", "YB1AAA", "YB3CCC"};
  // Three neighbouring pairs cover the four rows; a smaller y is higher in the list.
  for (int i = 0; i < 3; ++i) {
    const DrawnText *newer = listed(order[i]), *older = listed(order[i + 1]);
    ASSERT_TRUE(newer && older) << order[i];
    EXPECT_LT(newer->min.y, older->min.y) << order[i];
  }

  // The source and its colour; the demo flag changes the word, not the colour.
  // One degree of longitude on the equator: 12742 / 2 x pi / 180 = 111.19 km.
  EXPECT_EQ(driver.textColor(clockText(3000) + "  111.2 km  IS"), themeColor(kFromIsColor));
  EXPECT_EQ(driver.textColor(clockText(2000) + "  111.2 km  DEMO"), themeColor(kGoodColor));
  EXPECT_EQ(driver.textColor(clockText(1000) + "  111.2 km  RF digi"), themeColor(kDigipeatedColor));
  EXPECT_EQ(driver.textColor(clockText(500) + "  RF direct"), themeColor(kGoodColor))
      << "no distance without a position";
  ASSERT_TRUE(listed("YB1AAA"));
  // Read through listed(), since a search by text alone could find the map's label of the same
  // call.
  EXPECT_EQ(listed("YB1AAA")->glyphs[0].color, themeColor(kTextColor));
}

TEST_F(LeftPanel, NarrowPaneStacksTheInfoLines) {
  station("YB1AAA", 1000);
  // The fixture has already built the driver at 1280 x 800, so the size is changed here, before
  // the first frame.
  ImGui::GetIO().DisplaySize = ImVec2(480, 360);  // a left pane of 168 pixels
  driver.frames(2);
  ImVec2 time, source;
  ASSERT_TRUE(driver.textCentre(clockText(1000), time) && driver.textCentre("RF direct", source));
  // y grows downwards, so the source stands on a line below the time.
  EXPECT_GT(source.y, time.y);
  EXPECT_EQ(driver.textColor("RF direct"), themeColor(kGoodColor));
}

TEST_F(LeftPanel, ClickSelectsAndCentresTheMap) {
  station("YB1AAA", 1000, -7.25, 112.75);
  station("YB3CCC", 500).hasPos = false;
  // On at first, so that the check below proves the click turned it off.
  core.config.navFollow = true;
  core.config.mapZoom = 9;
  driver.frames(2);
  const DrawnItem* item = row("YB1AAA");
  ASSERT_TRUE(item);
  click(*item);
  EXPECT_EQ(ui.map.selected, "YB1AAA");
  EXPECT_FALSE(core.config.navFollow);
  // Exact comparison works: -7.25 and 112.75 have exact binary values and the click takes them
  // over unrounded.
  EXPECT_EQ(core.config.mapLat, -7.25);
  EXPECT_EQ(core.config.mapLon, 112.75);
  EXPECT_EQ(core.config.mapZoom, 9) << "the zoom stays";
  EXPECT_FALSE(ui.chatOpen);
  ASSERT_TRUE(driver.click("Detail"));
  EXPECT_TRUE(driver.shows("-7.25000, 112.75000")) << "the details of the station chosen";
  // Back to the list, as rows can be found only while it is drawn.
  ASSERT_TRUE(driver.click("Stasiun"));

  item = row("YB3CCC");
  ASSERT_TRUE(item);
  click(*item);
  EXPECT_EQ(ui.map.selected, "YB3CCC");
  // The record of YB3CCC still holds latitude 0, so a map that followed it would read 0 here.
  EXPECT_EQ(core.config.mapLat, -7.25) << "no position: the map stays";
}

TEST_F(LeftPanel, SelectionIsHighlightedOnTheMap) {
  station("YB1AAA", 1000, -7.25, 112.75);
  core.config.mapZoom = 5;  // below the zoom at which the map labels every station
  driver.frames(2);
  auto labelledOnTheMap = [&] {
    const DrawnItem* map = nullptr;
    for (const DrawnItem& item : driver.items)
      if (item.label == "##map" && item.window == "##map") map = &item;
    // The list shows the same call, so the text must start at or right of the map's left edge.
    for (const DrawnText& text : driver.texts)
      if (map && text.text == "YB1AAA" && text.min.x >= map->min.x && text.max.y <= map->max.y) return true;
    return false;
  };
  // Without this check a label drawn before the selection would pass the last one.
  EXPECT_FALSE(labelledOnTheMap());
  const DrawnItem* item = row("YB1AAA");
  ASSERT_TRUE(item);
  click(*item);
  EXPECT_TRUE(labelledOnTheMap()) << "the selected station is labelled at any zoom";
}

TEST_F(LeftPanel, DoubleClickOpensTheChatWithStationsOnly) {
  station("YB1AAA", 1000);
  station("RAPAT", 900).kind = 1;  // an object
  driver.frames(2);
  doubleClick("RAPAT");
  EXPECT_EQ(ui.map.selected, "RAPAT");
  EXPECT_FALSE(ui.chatOpen);

  doubleClick("YB1AAA");
  EXPECT_TRUE(ui.chatOpen);
  EXPECT_EQ(ui.chatPeer, "YB1AAA");

  // Closed and cleared, so that only the next double click could open the chat again.
  ui.chatOpen = false;
  ui.chatPeer.clear();
  core.config.mode = kModeDigipeater;
  doubleClick("YB1AAA");
  EXPECT_FALSE(ui.chatOpen) << "no chat for a digipeater only";
}

TEST_F(LeftPanel, ThreeThousandStationsDrawOnlyTheRowsInView) {
  // Each station is heard a second after the one before, so YB2999 heads the list and YB0000 ends
  // it.
  for (int i = 0; i < 3000; ++i) station(format("YB%04d", i), 10000 + i);
  driver.frames(2);
  EXPECT_TRUE(driver.shows("3000 stasiun"));
  EXPECT_TRUE(driver.shows("YB2999"));
  int rows = 0;
  for (const DrawnItem& item : driver.items) rows += item.label == "##st";
  // Loose bounds, as the row count depends on the row height; they only tell a screenful from all
  // 3000.
  EXPECT_GT(rows, 5);
  EXPECT_LT(rows, 40);

  // Scrolled to the end, the oldest station is there.
  const DrawnItem* item = row("YB2999");
  ASSERT_TRUE(item);
  // ImGui scrolls the window under the mouse, so the pointer must be over the list first.
  driver.hover(ImVec2(item->min.x + 10, item->min.y + 10));
  // Far more scrolling than needed; ImGui stops at the end of the list, so the surplus does no
  // harm.
  for (int i = 0; i < 100; ++i) {
    ImGui::GetIO().AddMouseWheelEvent(0, -50);
    driver.frames();
  }
  EXPECT_TRUE(driver.shows("YB0000"));
  EXPECT_FALSE(driver.shows("YB2999"));
}

// [SECTION] Detail

TEST_F(LeftPanel, DetailOfTheSelectedStation) {
  ui.leftTab = 1;
  driver.frames(2);
  EXPECT_TRUE(driver.shows("Pilih stasiun di peta atau daftar."));

  Core::Station& s = station("YB1AAA-9", 1000, 0, 1);
  s.speed = 42.4;
  s.course = 270;
  s.altitude = 125;
  s.packets = 17;
  // A control byte is drawn as a dot, so this path ends in "*." on the screen.
  s.path = "APRS,WIDE1-1*\x01";
  // Both odd bytes become dots, giving "Mobil .. dinas". The space after \x7f also ends the
  // escape, which would otherwise take in the "d".
  s.comment = "Mobil \xff\x7f dinas";
  s.status = "QRV 145.500";
  ui.map.selected = "YB1AAA-9";
  driver.frames(2);
  for (const std::string& line :
       {std::string("YB1AAA-9"), std::string("0.00000, 1.00000"), std::string("Jarak: 111.19 km"),
        std::string("Kecepatan: 42 km/j  Arah: 270"), std::string("Ketinggian: 125 m"),
        "Paket: 17  Terakhir: " + clockText(1000), std::string("Path: APRS,WIDE1-1*."),
        std::string("Mobil .. dinas"), std::string("Status: QRV 145.500")})
    EXPECT_TRUE(driver.shows(line)) << line;
  EXPECT_EQ(driver.textColor("YB1AAA-9"), themeColor(kAccentColor));

  // The window name keeps the search to the left pane.
  ASSERT_TRUE(driver.click("Chat", "##left"));
  EXPECT_TRUE(ui.chatOpen);
  EXPECT_EQ(ui.chatPeer, "YB1AAA-9");
}

TEST_F(LeftPanel, DetailLeavesOutWhatIsUnknown) {
  ui.leftTab = 1;
  Core::Station& object = station("RAPAT", 1000);
  object.kind = 1;
  object.course = -1;
  // Zero is a known speed, so the speed line is still drawn; -1 below means unknown and removes
  // it.
  object.speed = 0;
  ui.map.selected = "RAPAT";
  driver.frames(2);
  EXPECT_TRUE(driver.shows("RAPAT (objek)"));
  EXPECT_TRUE(driver.shows("Arah: -1")) << "a known speed with an unknown course";
  // station() sets no altitude, so the record's default has to count as unknown.
  EXPECT_FALSE(driver.shows("Ketinggian"));
  EXPECT_FALSE(driver.find("Chat", "##left")) << "no chat with an object";

  object.speed = -1;
  driver.frames();
  EXPECT_FALSE(driver.shows("Kecepatan"));

  // The selection still names RAPAT, so the pane has to cope with a call that has no record. The
  // reference object is dead from here on.
  core.stations.clear();  // the record was dropped
  driver.frames();
  EXPECT_TRUE(driver.shows("Pilih stasiun di peta atau daftar."));
}

// [SECTION] Map

TEST_F(LeftPanel, MapSettings) {
  ui.leftTab = 2;
  core.config.mapSource = 99;  // beyond the table: the last row
  driver.frames(2);
  const std::vector<TileSource>& sources = tileSources();
  // The address field belongs to the custom source alone and appears once that is chosen.
  EXPECT_FALSE(driver.find("##url"));

  ImVec2 preview;  // the combo shows the chosen source's name
  ASSERT_TRUE(driver.textCentre(tr(sources.back().name.c_str()), preview));
  driver.clickAt(preview);
  ASSERT_TRUE(driver.click(tr(sources[kCustomSource].name.c_str())));
  EXPECT_EQ(core.config.mapSource, kCustomSource);
  ASSERT_TRUE(driver.type("##url", "http://127.0.0.1:8080/{z}/{x}/{y}.png"));
  EXPECT_EQ(core.config.customUrl, "http://127.0.0.1:8080/{z}/{x}/{y}.png");

  ASSERT_TRUE(driver.click("Offline (cache saja)"));
  EXPECT_TRUE(core.config.offlineOnly);
  ASSERT_TRUE(driver.click("Unduh tile area ini..."));
  EXPECT_TRUE(ui.downloadOpen);
  ASSERT_TRUE(driver.click("Tambah GeoJSON / SHP..."));
  // The pane only raises this flag; no dialog opens within the frame.
  EXPECT_TRUE(ui.wantOpenFile);
  EXPECT_TRUE(driver.shows("atau seret file ke jendela"));

  ui.status = "roads.shp: file tidak bisa dibaca";
  driver.frames();
  EXPECT_EQ(driver.textColor("roads.shp: file tidak bisa dibaca"), themeColor(kBadColor));
}

}  // namespace
