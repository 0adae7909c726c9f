// The top bar as a person uses it: every button and menu command through
// the interface driver, what it set, opened or saved; the status texts and
// their colours for the link states, from a real engine on loopback peers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/engine/linked_engine.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/interface_under_test.h"
#include "ui/ui.h"
#include "widgets/themes.h"

namespace {

// Fixture for a real engine with the whole interface drawn over it. Members are initialised in
// declaration order, so station must come before core, which refers into it, and core before
// screen, which is built on it.
struct TopBar : testing::Test {
  LinkedEngine station{"YB0ABC", 7};
  Core& core = station.core;
  InterfaceUnderTest screen{core};
  ImGuiDriver& driver = screen.driver;
  Ui& ui = screen.ui;
  const TempDir& folder = screen.folder;
  bool openingSeen = false;  // openingActive at the end of a frame

  void SetUp() override {
    ui.init();
    // Every frame the driver runs draws the complete interface. The flag is ORed in and not
    // cleared, so a test still sees an opening that was active in an earlier frame.
    driver.draw = [this] {
      ui.draw();
      openingSeen |= ui.openingActive;
    };
    // The driver finds items and texts among what was drawn, so something must be drawn before a
    // test's first click.
    driver.frames(2);
  }
  // The theme is shared by the whole process, and a test that picks another one would otherwise
  // pass its colours on to the next test.
  void TearDown() override { applyTheme(0); }

  // Opens a menu of the bar and chooses an item of it (through a submenu
  // when given).
  bool choose(const char* menu, const char* item, const char* submenu = nullptr) {
    // Gives up at the first click that fails, so a false result can mean a missing menu, submenu
    // or item.
    if (!driver.click(menu)) return false;
    if (submenu && !driver.click(submenu)) return false;
    return driver.click(item);
  }
  // A text on the bar (the map labels the own station too), and its colour.
  const DrawnText* barText(const std::string& text) {
    // Takes the first run that contains the text and whose bottom edge lies within the bar's
    // height. That height is the one of the latest frame, so it follows a bar that has wrapped.
    for (const DrawnText& run : driver.texts)
      if (run.text.find(text) != std::string::npos && run.max.y <= ui.topBarHeight) return &run;
    return nullptr;
  }
  // Colour of the first glyph at or after the place where the text starts in its run, since a run
  // may hold more than the text asked for. A missing text gives 0, which equals no opaque theme
  // colour, so a comparison with one fails.
  ImU32 barColor(const std::string& text) {
    const DrawnText* run = barText(text);
    if (!run) return 0;
    size_t at = run->text.find(text);
    for (const DrawnText::Glyph& glyph : run->glyphs)
      if (glyph.offset >= at) return glyph.color;
    return 0;
  }
  // Reads the file from disk afresh, so a test can tell a setting that was saved from one that
  // only changed in core.config.
  Config saved() {
    Config loaded;
    EXPECT_TRUE(loaded.load(folder.file("config.json")));
    return loaded;
  }
};

TEST_F(TopBar, FileMenuCommands) {
  struct Case {
    const char* item;
    bool Ui::*flag;
  } cases[] = {
      {"Buka GeoJSON / SHP...", &Ui::wantOpenFile},
      {"Unduh tile area ini...", &Ui::downloadOpen},
      {"Keluar", &Ui::wantQuit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Cleared first, so that a true flag afterwards can only come from this click.
    ui.*c.flag = false;
    ASSERT_TRUE(choose("File", c.item));
    EXPECT_TRUE(ui.*c.flag);
    EXPECT_FALSE(driver.find(c.item)) << "the menu closed";
  }
}

TEST_F(TopBar, DataFolderOpensInTheFileManager) {
  TempDir record;
  ProgramDir programs;
  // A substitute xdg-open that writes one argument per line. It writes to a temporary name and
  // renames it, so the waiting test cannot read a half-written file.
  ASSERT_TRUE(programs.add("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.file("args.tmp") +
                                           "'\nmv '" + record.file("args.tmp") + "' '" + record.file("args") +
                                           "'\n"));
  ASSERT_TRUE(choose("File", "Folder data"));
  std::string args;
  ASSERT_TRUE(waitReal([&] { return readFile(record.file("args"), args); }));
  // One line and nothing more: the folder was passed as a single argument.
  EXPECT_EQ(args, folder.path + "\n");
}

TEST_F(TopBar, ButtonsOpenTheirWindows) {
  // Changed after init, so a settings copy taken earlier would differ from core.config here.
  core.config.comment = "edited live";
  ASSERT_TRUE(driver.click("Pengaturan"));
  EXPECT_TRUE(ui.settingsOpen);
  EXPECT_EQ(ui.settings, core.config) << "the window edits a fresh copy";

  ASSERT_TRUE(driver.click("Tentang"));
  EXPECT_TRUE(ui.aboutOpen);

  ASSERT_TRUE(driver.click("Chat"));
  EXPECT_TRUE(ui.chatOpen);
  EXPECT_TRUE(driver.find("CHAT SKELVO"));
  // The window name restricts the search to the bar, because the chat window is now open as well.
  ASSERT_TRUE(driver.click("Chat", "##top"));
  EXPECT_FALSE(ui.chatOpen) << "the button toggles the window";
}

TEST_F(TopBar, ChatButtonCountsUnreadAndRestsInDigipeaterMode) {
  core.unread = 3;
  driver.frames();
  EXPECT_TRUE(driver.shows("Chat (3)"));
  const DrawnItem* counted = driver.find("chat");
  core.unread = 0;
  driver.frames();
  const DrawnItem* plain = driver.find("chat");
  ASSERT_TRUE(counted && plain);
  EXPECT_EQ(counted->id, plain->id) << "the count keeps the button's identity";

  core.config.mode = kModeDigipeater;
  driver.frames();
  // The click itself still succeeds on the resting button; what counts is that the window stays
  // closed.
  ASSERT_TRUE(driver.click("Chat"));
  EXPECT_FALSE(ui.chatOpen);
}

TEST_F(TopBar, BeaconGoesOutOnTheRadio) {
  core.config.callsign = "YB0ABC";
  ASSERT_TRUE(station.up(true, false));
  ASSERT_TRUE(driver.click("Beacon sekarang"));
  ASSERT_TRUE(station.waitRf(0));
  // With a start position of 0, rfind tests for a prefix: the sender, destination and path are
  // fixed, while the text after the colon is left open.
  EXPECT_EQ(station.onAir()[0].rfind("YB0ABC-7>APZSKV,WIDE1-1,WIDE2-1:", 0), 0u) << station.onAir()[0];
}

TEST_F(TopBar, BeaconWithoutAnyRouteSaysWhy) {
  // No TNC and no APRS-IS leaves the beacon nowhere to go, and exactly one error line must say so.
  core.config.tnc = kTncNone;
  core.config.isEnable = false;
  ASSERT_TRUE(driver.click("Beacon sekarang"));
  EXPECT_EQ(loggedLines(core, "Beacon tidak terkirim (cek TX aktif, TNC, atau login APRS-IS)", Core::Error),
            1);
}

TEST_F(TopBar, SoundmodemButtonStartsAndStopsDireWolf) {
  core.config.tnc = kTncNone;
  driver.frames();
  EXPECT_FALSE(driver.find("modem")) << "only with the soundmodem as the radio link";

  ProgramDir programs;
  // The exec replaces the shell with sleep, so the child the engine holds is the sleeping process
  // itself, and stopping it leaves no second process behind.
  ASSERT_TRUE(programs.add("direwolf", "#!/bin/sh\nexec sleep 30\n"));
  core.config.tnc = kTncSoundmodem;
  driver.frames();
  ASSERT_TRUE(driver.click("Start modem"));
  EXPECT_TRUE(core.modem.child.running());
  EXPECT_TRUE(driver.shows("Stop modem"));
  ASSERT_TRUE(driver.click("Stop modem"));
  EXPECT_FALSE(core.modem.child.running());
  EXPECT_TRUE(driver.shows("Start modem"));
}

TEST_F(TopBar, ViewMenuSwitchesLiveSettings) {
  struct Case {
    const char* item;
    bool Config::*setting;
  } cases[] = {
      {"Animasi 8-bit", &Config::animations},
      {"Suara 8-bit", &Config::sound},
      {"Label callsign", &Config::labels},
      {"Jejak gerak", &Config::showTracks},
      {"Spektrum di bawah peta", &Config::mapSpectrum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Compared with its own earlier value, so the test does not depend on the defaults.
    bool before = core.config.*c.setting;
    ASSERT_TRUE(choose("Tampilan", c.item));
    EXPECT_EQ(core.config.*c.setting, !before);
  }
  EXPECT_EQ(saved().mapSpectrum, core.config.mapSpectrum) << "the spectrum switch is saved at once";
}

TEST_F(TopBar, SoundItemExplainsWhereItPlays) {
  ASSERT_TRUE(driver.click("Tampilan"));
  const DrawnItem* item = driver.find("Suara 8-bit");
  ASSERT_TRUE(item);
  // Hovering without clicking keeps the menu open while the tooltip appears.
  driver.hover(item->centre());
  driver.frames(2);
  EXPECT_TRUE(driver.shows("Diputar di speaker, bukan di perangkat audio radio."));
}

TEST_F(TopBar, ThemeAndLanguageApplyAndSave) {
  ASSERT_TRUE(choose("Tampilan", "Amber", "Tema"));
  EXPECT_EQ(core.config.theme, 3);
  EXPECT_STREQ(currentTheme().name, "Amber");
  EXPECT_EQ(saved().theme, 3);

  ASSERT_TRUE(choose("Tampilan", "English", "Language / 言語"));
  EXPECT_EQ(core.config.language, 1);
  // The settings window's own copy has to follow, or it would disagree with the live language.
  EXPECT_EQ(ui.settings.language, 1);
  EXPECT_EQ(saved().language, 1);
  EXPECT_TRUE(driver.shows("Settings")) << "the bar speaks English from the next frame";
}

TEST_F(TopBar, SpectrumItemOpensTheSpectrumTab) {
  core.config.tnc = kTncSoundmodem;  // Dire Wolf not running, no demo: nothing to show
  driver.frames();
  ASSERT_TRUE(choose("Tampilan", "Spektrum & waterfall"));
  EXPECT_NE(ui.bottomTab, 2);
  driver.clickAt(ImVec2(800, 400));  // the disabled item left the menu open
  ASSERT_FALSE(driver.find("Spektrum & waterfall"));

  core.config.tnc = kTncKissTcp;
  driver.frames();
  ASSERT_TRUE(choose("Tampilan", "Spektrum & waterfall"));
  EXPECT_EQ(ui.bottomTab, 2);
  EXPECT_TRUE(ui.spectrumTabShown);
}

TEST_F(TopBar, PlayOpeningStartsItAgain) {
  // A marker later than the clock's present time: a restart replaces it with a smaller value. This
  // works only while the interface clock is below 12.
  ui.openingStart = 12;
  ASSERT_TRUE(choose("Tampilan", "Putar opening"));
  EXPECT_TRUE(core.config.splash);
  EXPECT_TRUE(openingSeen);
  EXPECT_LT(ui.openingStart, 12) << "the opening started again from the interface clock's now";
  bool opening = false;
  for (const DrawnItem& item : driver.items) opening |= item.window == "##splash";
  EXPECT_TRUE(opening);
  EXPECT_FALSE(driver.find("Tampilan")) << "the opening takes the whole window";
}

TEST_F(TopBar, DemoModeOffRemovesOnlyTheDemoStations) {
  ASSERT_TRUE(choose("Tampilan", "Mode demo (paket simulasi)"));
  EXPECT_TRUE(ui.demo);
  // The generator starts at once: the first station comes with the next frame.
  EXPECT_GE(ui.demoStep, 1);
  EXPECT_EQ(core.stations.count("DEMO1-1"), 1u);

  core.stations["DEMO4-7"].demo = true;
  core.stations["YB1XYZ"].heardRf = true;
  // Puts the generator past its introductions, so that a low step after the next start proves a
  // reset.
  ui.demoStep = 9;
  ASSERT_TRUE(choose("Tampilan", "Mode demo (paket simulasi)"));
  EXPECT_FALSE(ui.demo);
  EXPECT_EQ(core.stations.count("DEMO4-7"), 0u);
  EXPECT_EQ(core.stations.count("YB1XYZ"), 1u);

  ASSERT_TRUE(choose("Tampilan", "Mode demo (paket simulasi)"));
  // An upper bound and not 0, because the frames drawn while choosing the item already advance the
  // generator.
  EXPECT_LT(ui.demoStep, 6) << "a new start begins again with the introductions";
}

// [SECTION] Status texts

TEST_F(TopBar, StatusTextsWithEveryLinkOff) {
  core.config.tnc = kTncNone;
  core.config.isEnable = false;
  core.config.mode = kModeClientDigi;
  core.config.ssid = 0;
  driver.frames(2);
  // With no link up, every status text has the accent colour, even TX ON.
  for (const char* text : {"YB0ABC", "CLIENT+DIGI", "RF mati", "APRS-IS mati", "TX ON"})
    EXPECT_EQ(barColor(text), themeColor(kAccentColor)) << text;
  EXPECT_FALSE(driver.shows("YB0ABC-")) << "no SSID 0";
  const DrawnItem* about = driver.find("Tentang");
  const DrawnText* last = barText("TX ON");
  ASSERT_TRUE(about && last);
  // The window is 1280 wide, so with a font size of 13 the last text ends at about 1267, give or
  // take 2 pixels.
  EXPECT_NEAR(last->max.x, 1280 - ImGui::GetFontSize(), 2)
      << "the texts end one font size from the right edge";
  EXPECT_LT(last->min.y, about->max.y) << "on the buttons' line";
}

TEST_F(TopBar, StatusTextsWhileConnectingAndConnected) {
  ASSERT_TRUE(station.up(true, false));
  core.config.isEnable = true;  // a server that never answers: still connecting
  core.config.txEnable = false;
  driver.frames(2);
  // The TNC link alone is enough for the good colour: APRS-IS is still connecting and transmission
  // is off, yet all the texts have it.
  for (const char* text : {"TNC OK", "APRS-IS menghubungkan...", "TX OFF", "YB0ABC-7", "CLIENT"})
    EXPECT_EQ(barColor(text), themeColor(kGoodColor)) << text;

  station.tnc.closeConnection();
  // With the listener closed too, the engine cannot reconnect and bring the link up again before
  // the text is checked.
  station.tnc.closeListener();
  ASSERT_TRUE(station.until([&] { return !core.rfLinkUp(); }));
  driver.frames();
  EXPECT_EQ(barColor("TNC belum konek"), themeColor(kAccentColor));
}

TEST_F(TopBar, NarrowWindowWrapsAndThePanesStartBelow) {
  // The smallest window: the texts no longer fit beside the buttons.
  ImGui::GetIO().DisplaySize = ImVec2(480, 360);
  // Gives the new size time to reach the layout before positions are measured.
  driver.frames(3);
  const DrawnItem* about = driver.find("Tentang");
  const DrawnText* id = barText("YB0ABC-7");
  ASSERT_TRUE(about && id);
  EXPECT_GT(id->min.y, about->max.y);
  const DrawnItem* left = nullptr;
  for (const DrawnItem& item : driver.items)
    if (item.label == "##left") left = &item;
  ASSERT_TRUE(left);
  EXPECT_FLOAT_EQ(left->min.y, ui.topBarHeight) << "the panes start below the taller bar";

  // Narrower still (a large font), the buttons wrap too.
  ImGui::GetIO().DisplaySize = ImVec2(300, 360);
  driver.frames(3);
  const DrawnItem* file = driver.find("File");
  // Looked up again, as its position must come from the narrower layout.
  about = driver.find("Tentang");
  ASSERT_TRUE(file && about);
  EXPECT_GT(about->min.y, file->max.y);
}

}  // namespace
