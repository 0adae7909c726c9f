// The settings window as the operator uses it, through Dear ImGui's test
// hooks: tabs, fields and their rules, "Simpan & Terapkan" restarting the
// engine (an APRS-IS server of the test's own on 127.0.0.1 sees the new
// login) and rewriting config.json, "Batal" changing nothing, and the look
// tab acting on the live settings at once.
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/support/fake_clock.h"
#include "tests/support/imgui_driver.h"
#include "tests/support/loopback_peer.h"
#include "tests/ui/interface_under_test.h"
#include "ui/ui.h"
#include "widgets/themes.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) { return split(text, '\n'); }

struct SettingsWindow : InterfaceTest {
  std::string window;

  void SetUp() override {
    setLanguage(1);
    window = trId("Pengaturan", "settings");
    core.config.tnc = kTncNone;
    core.config.callsign = "YB0OLD";
    ui.init();
  }
  ~SettingsWindow() override { core.stop(); }

  // What the top bar does: a fresh copy, then the window.
  void open(int tab) {
    ui.settings = core.config;
    ui.settingsOpen = true;
    ui.settingsTab = tab;
    driver.frames(2);
  }
  bool click(const char* label) { return driver.click(label, window); }
  bool replaceText(const char* label, const std::string& text) { return driver.replace(label, text, window); }
  // The window's close box in the title bar.
  bool clickCloseBox() {
    ImGuiWindow* settingsWindow = ImGui::FindWindowByName(window.c_str());
    if (!settingsWindow) return false;
    ImGuiID id = ImHashStr("#CLOSE", 0, settingsWindow->ID);
    for (const DrawnItem& item : driver.items)
      if (item.id == id) {
        driver.clickAt(item.centre());
        return true;
      }
    return false;
  }
  std::string savedText() {
    std::string text;
    readFile(folder.file("config.json"), text);
    return text;
  }
};

enum Tab { Station = 2, Digipeater = 3, AprsIs = 4, Servers = 5, Look = 6, AvatarTab = 7 };

// [SECTION] Simpan & Terapkan and Batal

TEST_F(SettingsWindow, SaveAndApplyRestartsTheEngineAndRewritesTheFile) {
  LoopbackListener server;
  ASSERT_GT(server.port, 0);
  core.config.isEnable = true;
  core.config.isHost = "127.0.0.1";
  core.config.isPort = server.port;
  core.config.isFilter = "r/1/2/3";
  ASSERT_TRUE(ui.saveConfig());
  const std::string before = savedText();
  const Config old = core.config;
  auto tick = [this] { core.tick(); };
  auto login = [&](const std::string& line) {
    return waitReal(
        [&] {
          server.receive();
          return server.received.find(line) != std::string::npos;
        },
        10, tick);
  };
  core.start();
  ASSERT_TRUE(waitReal([&] { return server.accept(0.01); }, 10, tick));
  ASSERT_TRUE(login("user YB0OLD-7 pass -1 vers AprsSkelvo 1.0 filter r/1/2/3\r\n")) << server.received;

  // The window: a new callsign typed in lower case, a filter, a theme.
  open(Station);
  ASSERT_TRUE(replaceText(tr("Callsign"), "yb0new"));
  ASSERT_TRUE(click(tr("APRS-IS / iGate")));
  ASSERT_TRUE(replaceText(tr("Filter"), "b/YB0*"));
  ASSERT_TRUE(click("look"));
  ASSERT_TRUE(driver.clickText("Default"));  // the theme combo
  ASSERT_TRUE(driver.click("Amber"));
  EXPECT_EQ(core.config.callsign, "YB0OLD") << "the copy is edited, not the live settings";
  ASSERT_TRUE(click(tr("Simpan & Terapkan")));
  EXPECT_FALSE(ui.settingsOpen);

  // The engine restarted with them: the old link closed, a new login.
  EXPECT_TRUE(waitReal([&] { return server.peerClosed(); }, 10, tick));
  ASSERT_TRUE(waitReal([&] { return server.accept(0.01); }, 10, tick));
  server.received.clear();
  EXPECT_TRUE(login("user YB0NEW-7 pass -1 vers AprsSkelvo 1.0 filter b/YB0*\r\n")) << server.received;
  EXPECT_STREQ(currentTheme().name, "Amber");

  // config.json rewritten, private, with exactly those three lines changed.
  struct stat info {};
  ASSERT_EQ(stat(folder.file("config.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::vector<std::string> was = linesOf(before), now = linesOf(savedText());
  ASSERT_EQ(now.size(), was.size());
  std::vector<std::string> changed;
  for (size_t i = 0; i < now.size(); ++i)
    if (now[i] != was[i]) changed.push_back(trim(now[i]));
  EXPECT_EQ(changed, (std::vector<std::string>{"\"callsign\": \"YB0NEW\",", "\"isFilter\": \"b/YB0*\",",
                                               "\"theme\": 3,"}));
  Config expected = old;
  expected.callsign = "YB0NEW";
  expected.isFilter = "b/YB0*";
  expected.theme = 3;
  EXPECT_EQ(core.config, expected);
}

TEST_F(SettingsWindow, CancelChangesNothing) {
  const Config old = core.config;
  open(Station);
  ASSERT_TRUE(replaceText(tr("Callsign"), "yb0new"));
  ASSERT_TRUE(click(tr("Digipeater")));
  ASSERT_TRUE(click(tr("Fill-in saja (hanya WIDE1-1)")));
  EXPECT_TRUE(ui.settings.digiFillIn);
  ASSERT_TRUE(click(tr("Batal")));
  EXPECT_FALSE(ui.settingsOpen);
  EXPECT_EQ(core.config, old);
  EXPECT_EQ(savedText(), "") << "no file written";

  // The next opening starts from the live settings again.
  open(Station);
  EXPECT_EQ(ui.settings.callsign, "YB0OLD");
  EXPECT_FALSE(ui.settings.digiFillIn);
}

TEST_F(SettingsWindow, CloseBoxIsCancelToo) {
  const Config old = core.config;
  open(Station);
  ASSERT_TRUE(replaceText(tr("Latitude"), "12.5"));
  ASSERT_TRUE(clickCloseBox());
  EXPECT_FALSE(ui.settingsOpen);
  EXPECT_EQ(core.config, old);
  EXPECT_FALSE(ui.positionTyped) << "a typed position is dropped with the copy";
}

TEST_F(SettingsWindow, ThemeChosenThenCancelStaysChosen) {
  open(Look);
  ASSERT_TRUE(driver.clickText("Default"));  // the theme combo
  ASSERT_TRUE(driver.click("Dracula"));
  EXPECT_EQ(core.config.theme, 2);
  ASSERT_TRUE(click(tr("Batal")));
  EXPECT_EQ(core.config.theme, 2);
  Config saved;
  ASSERT_TRUE(saved.load(folder.file("config.json")));
  EXPECT_EQ(saved.theme, 2) << "saved when chosen";
  EXPECT_EQ(saved.callsign, "YB0OLD");
}

// What the map, the menus and the look tab change while the window is open
// survives "Simpan & Terapkan"; the window's own edits go in.
TEST_F(SettingsWindow, ApplyKeepsWhatIsEditedDirectly) {
  open(Station);
  core.config.mapLat = 1.5;  // the map moved
  core.config.mapZoom = 7;
  core.config.lat = -7.25;  // "Jadikan posisi stasiun saya" on the map
  core.config.lon = 112.75;
  core.config.layers = {"/data/roads.shp"};
  core.config.sound = true;
  core.config.language = 2;
  ui.settings.callsign = "  yb0xyz ";  // as a hand-edited file may hold it
  ui.settings.ssid = 9;
  ui.applySettings();
  EXPECT_EQ(core.config.mapLat, 1.5);
  EXPECT_EQ(core.config.mapZoom, 7);
  EXPECT_EQ(core.config.lat, -7.25);
  EXPECT_EQ(core.config.lon, 112.75);
  EXPECT_EQ(core.config.layers, std::vector<std::string>{"/data/roads.shp"});
  EXPECT_TRUE(core.config.sound);
  EXPECT_EQ(core.config.language, 2);
  EXPECT_EQ(ui.settings.language, 2);
  EXPECT_EQ(core.config.callsign, "YB0XYZ");
  EXPECT_EQ(core.config.ssid, 9);
}

TEST_F(SettingsWindow, TypedPositionWinsOverTheLiveOne) {
  open(Station);
  core.config.lat = -7.25;
  ASSERT_TRUE(replaceText(tr("Latitude"), "-6.5"));
  ASSERT_TRUE(click(tr("Simpan & Terapkan")));
  EXPECT_EQ(core.config.lat, -6.5);
  EXPECT_FALSE(ui.positionTyped);
}

// [SECTION] Field rules of the station tab

TEST_F(SettingsWindow, StationFieldRules) {
  struct Case {
    const char* field;
    const char* typed;
    const char* stored;
  } cases[] = {
      {"Callsign", "yb0abcd", "YB0ABC"},  // six characters, upper case
      {"Callsign",
       "yb 0/x-\xc3\xa9"
       "1",
       "YB0X-1"},                                 // letters, digits and "-" only
      {"Kode simbol (tabel+kode)", "x", "/["},    // too short
      {"Kode simbol (tabel+kode)", "/bq", "/b"},  // cut to two
      {"Kode simbol (tabel+kode)", "\\k", "\\k"},
      {"Kode simbol (tabel+kode)", "\xc3\xa9", "/["},  // not ASCII
      {"Kode simbol (tabel+kode)", " a", "/["},        // a blank is no symbol
      {"Path", "wide1-1", "WIDE1-1"},
  };
  open(Station);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(replaceText(tr(c.field), c.typed));
    std::string stored = std::string(c.field) == "Callsign" ? ui.settings.callsign
                         : std::string(c.field) == "Path"   ? ui.settings.path
                                                            : ui.settings.symbol;
    EXPECT_EQ(stored, c.stored);
  }
  ASSERT_TRUE(replaceText(tr("Latitude"), "123"));
  EXPECT_EQ(ui.settings.lat, 90) << "held in range in the same frame";
  ASSERT_TRUE(replaceText(tr("Longitude"), "-200"));
  EXPECT_EQ(ui.settings.lon, -180);
}

TEST_F(SettingsWindow, SymbolButtonsPickTheirSymbols) {
  open(Station);
  std::vector<DrawnItem> buttons;  // copies: every frame replaces the items
  for (const DrawnItem& item : driver.items)
    if (item.label == "##s") buttons.push_back(item);
  ASSERT_EQ(buttons.size(), 15u);
  const DrawnItem& boat = buttons[8];
  driver.clickAt(boat.centre());
  EXPECT_EQ(ui.settings.symbol, "/s");
  EXPECT_TRUE(driver.shows(tr("Kapal"))) << "the tooltip names it";
  const DrawnItem& iGate = buttons[6];
  driver.clickAt(iGate.centre());
  EXPECT_EQ(ui.settings.symbol, "I&");
}

// [SECTION] APRS-IS and servers tabs

TEST_F(SettingsWindow, PasscodeWarning) {
  const char* warning = tr("Passcode tidak cocok/kosong: koneksi hanya terima.");
  struct Case {
    const char* callsign;
    int passcode;
    bool warned;
  } cases[] = {
      // YB0ABC's passcode is 22690 (the APRS-IS hash, worked out apart).
      {"YB0ABC", 22690, false}, {"YB0ABC", 123, true}, {"YB0ABC", -1, true},
      {"N0CALL", 123, false},   {"AB", 123, false},
  };
  for (const Case& c : cases) {
    core.config.callsign = c.callsign;
    core.config.passcode = c.passcode;
    open(AprsIs);
    EXPECT_EQ(driver.shows(warning), c.warned) << c.callsign << " " << c.passcode;
  }
}

TEST_F(SettingsWindow, LanWarningAndPortsInRange) {
  const char* warning = tr("Tanpa password: siapa pun di jaringan bisa transmit lewat radio anda.");
  open(Servers);
  EXPECT_FALSE(driver.shows(warning));
  ASSERT_TRUE(click(tr("Izinkan akses dari LAN")));
  EXPECT_TRUE(ui.settings.allowLan);
  EXPECT_TRUE(driver.shows(warning));
  ASSERT_TRUE(replaceText(tr("Port KISS server"), "70000"));
  EXPECT_EQ(ui.settings.kissServerPort, 65535);
}

TEST_F(SettingsWindow, FillInDisablesTheHopLimit) {
  open(Digipeater);
  ASSERT_TRUE(replaceText(tr("Alias tambahan (pisah koma)"), "city,gate"));
  EXPECT_EQ(ui.settings.digiAliases, "CITY,GATE");
  ASSERT_TRUE(click(tr("Fill-in saja (hanya WIDE1-1)")));
  const int before = ui.settings.digiMaxN;
  ASSERT_TRUE(driver.click(tr("Maks WIDEn-N"), window, ImGuiMod_Ctrl));  // ctrl+click would type a value
  ImGui::GetIO().AddInputCharactersUTF8("5");
  driver.press(ImGuiKey_Enter);
  EXPECT_EQ(ui.settings.digiMaxN, before) << "disabled while fill-in is on";
}

// [SECTION] Look tab

TEST_F(SettingsWindow, LanguageChosenIsSavedAtOnce) {
  open(Look);
  ASSERT_TRUE(driver.clickText("English"));  // the language combo
  ASSERT_TRUE(driver.click(languageName(2)));
  EXPECT_EQ(core.config.language, 2);
  EXPECT_EQ(ui.settings.language, 2);
  EXPECT_EQ(language(), 2);
  Config saved;
  ASSERT_TRUE(saved.load(folder.file("config.json")));
  EXPECT_EQ(saved.language, 2);
  setLanguage(1);
}

TEST_F(SettingsWindow, FontSizeAndOpening) {
  core.config.fontSize = 20;
  open(Look);
  ASSERT_TRUE(click(tr("Otomatis")));
  EXPECT_EQ(core.config.fontSize, 0);
  Config saved;
  ASSERT_TRUE(saved.load(folder.file("config.json")));
  EXPECT_EQ(saved.fontSize, 0);

  // Only the window, so that nothing plays the opening the button asks for.
  driver.draw = [this] { ui.drawSettings(); };
  core.config.splash = false;
  ui.openingActive = false;
  ASSERT_TRUE(click(tr("Putar opening sekarang")));
  EXPECT_TRUE(core.config.splash);
  EXPECT_TRUE(ui.openingActive);
  EXPECT_EQ(ui.openingStart, -1);
  EXPECT_FALSE(ui.settingsOpen);
}

TEST_F(SettingsWindow, MapLightingPresets) {
  open(Look);
  ASSERT_TRUE(click(tr("Mode malam")));
  EXPECT_FLOAT_EQ(core.config.mapBrightness, -0.3f);
  EXPECT_FLOAT_EQ(core.config.mapContrast, 0.9f);
  EXPECT_FLOAT_EQ(core.config.mapSaturation, 0.6f);
  ASSERT_TRUE(click(tr("Reset")));
  EXPECT_FLOAT_EQ(core.config.mapBrightness, 0);
  EXPECT_FLOAT_EQ(core.config.mapContrast, 1);
  EXPECT_FLOAT_EQ(core.config.mapSaturation, 1);
}

// [SECTION] Avatar tab and layout

TEST_F(SettingsWindow, AvatarTabEditsTheCopy) {
  open(AvatarTab);
  ASSERT_TRUE(driver.clickText(tr("Sneakers")));  // the shoes combo
  ASSERT_TRUE(driver.click(tr("Boots")));
  EXPECT_EQ(ui.settings.avatar_shoes, 1);
  EXPECT_EQ(core.config.avatar_shoes, 0) << "applied only with Simpan & Terapkan";
  ASSERT_TRUE(click(tr("Simpan & Terapkan")));
  EXPECT_EQ(core.config.avatar_shoes, 1);
}

TEST_F(SettingsWindow, EveryTabHasItsButton) {
  open(0);
  for (const char* name : {"Mode & Radio", "Radio CAT", "Stasiun saya", "Digipeater", "APRS-IS / iGate",
                           "Server KISS/AGW", "Tampilan###look", "Avatar"})
    EXPECT_TRUE(driver.find(tr(name), window)) << name;
}

TEST(SettingsWindowNarrow, FooterButtonsWrap) {
  Core core;
  InterfaceUnderTest screen{core, ImVec2(150, 400)};
  Ui& ui = screen.ui;
  ImGuiDriver& driver = screen.driver;
  ui.init();
  ui.settings = core.config;
  ui.settingsOpen = true;
  driver.frames(3);
  const DrawnItem* save = driver.find(tr("Simpan & Terapkan"));
  const DrawnItem* cancel = driver.find(tr("Batal"));
  ASSERT_TRUE(save && cancel);
  EXPECT_GE(cancel->min.y, save->max.y) << "below, not beside";
  EXPECT_LE(cancel->max.y, 400) << "both rows inside the window";
}

}  // namespace
