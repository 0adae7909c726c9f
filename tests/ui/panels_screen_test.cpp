// The panels as a person sees them: the whole interface drawn by the
// OpenGL 3 backend under Xvfb with the program's fonts, in Indonesian,
// English and Japanese (with the pixel font at 20 pixels): the station list
// and a station's details, a chat conversation, the top bar with its links
// off, connecting and connected (to loopback peers), and the bottom panel's
// packet log, engine console and statistics. Each picture is checked for
// what a fault would break and kept for a reviewer when SKELVO_SCREENS is
// set (scripts/screens does).
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <string>

#include "app/fonts.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/texture.h"
#include "map/tile_sources.h"
#include "map/tiles.h"
#include "resources/resources.h"
#include "tests/engine/linked_engine.h"
#include "tests/support/graphics_session.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/temp_dir.h"
#include "ui/ui.h"
#include "widgets/themes.h"

namespace {

constexpr int kWidth = 1280, kHeight = 800;
constexpr int kPixelFontResource = 107;  // DotGothic16

struct Language {
  int index;
  const char* name;
  int fontSize;
};
constexpr Language kLanguages[] = {{0, "id", 14}, {1, "en", 14}, {2, "ja", 20}};
void PrintTo(const Language& language, std::ostream* out) { *out << language.name; }

// What the station has heard: stations of every kind around Jakarta, a
// conversation and a bulletin, the packet log, Dire Wolf's console output
// and the counters.
void fillStation(Core& core) {
  const int64_t now = wallSeconds();  // the map dims stations not heard for an hour
  struct Heard {
    const char* call;
    double lat, lon;
    bool rf, direct, demo;
    int kind;
    const char* symbol;  // table and code
    const char* comment;
  } heard[] = {
      {"YB0ABC-9", -6.17, 106.83, true, true, false, 0, "/>", "Mobil dinas 73"},
      {"YC1XYZ", -6.30, 106.70, true, false, false, 0, "/-", "QTH Depok"},
      {"YB2DEF-7", -6.25, 106.95, false, false, false, 0, "/[", "HT di Bekasi"},
      {"RAPAT", -6.19, 106.82, true, true, false, 1, "\\!", "Kopdar malam ini"},
      {"YD1GHI-1", -6.40, 106.80, true, true, false, 0, "/#", "Digipeater Cibinong"},
      {"DEMO4-7", -6.24, 106.85, true, true, true, 0, "/[", "HT demo"},
      {"JA1ZZZ", -6.10, 106.90, false, false, false, 0, "/_", "IS gateway"},
  };
  int64_t time = now;
  for (const Heard& h : heard) {
    Core::Station& s = core.stations[h.call];
    s.call = h.call;
    s.kind = static_cast<uint8_t>(h.kind);
    s.hasPos = true;
    s.lat = h.lat;
    s.lon = h.lon;
    s.heardRf = h.rf;
    s.heardIs = !h.rf;
    s.direct = h.direct;
    s.demo = h.demo;
    s.symTable = h.symbol[0];
    s.symCode = h.symbol[1];
    s.comment = h.comment;
    s.lastHeard = time;
    s.packets = 3 + static_cast<uint32_t>(now - time) / 40;
    s.path = "APRS,WIDE1-1,WIDE2-1";
    time -= 95;
  }
  Core::Station& mobile = core.stations["YB0ABC-9"];
  mobile.speed = 46;
  mobile.course = 135;
  mobile.altitude = 12;
  mobile.status = "QRV 144.390";
  mobile.path = "APDR16,YD1GHI-1*,WIDE2-1";

  auto message = [&](const char* peer, const char* text, bool outgoing, bool acked, bool failed, int sends) {
    Core::Message m;
    m.time = now - 300 + static_cast<int64_t>(core.messages.size()) * 40;
    m.peer = peer;
    m.text = text;
    m.outgoing = outgoing;
    m.acked = acked;
    m.failed = failed;
    m.sends = sends;
    core.messages.push_back(m);
  };
  message("YB0ABC-9", "Selamat sore, sinyal masuk 59", false, false, false, 0);
  message("YB0ABC-9", "Terima kasih! Di sini juga 59, QTH Menteng", true, true, false, 1);
  message("YB0ABC-9", "Sampai jumpa di kopdar nanti malam", true, false, false, 2);
  message("YC1XYZ", "Tes pesan", true, false, true, 4);
  message("BULETIN", "YD1GHI-1: Digipeater Cibinong kembali normal", false, false, false, 0);
  message("YB0ABC-9", "Siap, 73!", false, false, false, 0);

  const std::pair<int, std::string> log[] = {
      {Core::Info, tr("TNC (KISS) terhubung")},
      {Core::RxRf, "RF YB0ABC-9>APDR16,YD1GHI-1*,WIDE2-1:=0610.20S/10649.80E>Mobil dinas 73"},
      {Core::RxIs, "IS JA1ZZZ>APRS,TCPIP*,qAC,T2TOKYO:!0606.00S/10654.00E&IS gateway"},
      {Core::Digi, "DIGI YC1XYZ>APRS,YB0ME-7*,WIDE2-1:>QTH Depok"},
      {Core::TxRf, "TX-RF YB0ME-7>APZSKV,WIDE1-1,WIDE2-1::YB0ABC-9 :Sampai jumpa di kopdar nanti malam{3"},
      {Core::TxIs, "BEACON-IS YB0ME-7>APZSKV,TCPIP*:=0612.00S/10649.00E[APRS Skelvo"},
      {Core::Error, tr("Beacon tidak terkirim (cek TX aktif, TNC, atau login APRS-IS)")},
  };
  for (int round = 0; round < 4; ++round)
    for (const auto& [kind, text] : log)
      core.logLines.push_back({now - 600 + round * 120 + kind * 10, kind, text});
  const char* console[] = {
      "Dire Wolf version 1.6",
      "Audio device for both receive and transmit: default  (channel 0)",
      "Channel 0: 1200 baud, AFSK 1200 & 2200 Hz, A+, 44100 sample rate.",
      "Virtual KISS TNC is available on /dev/pts/3",
      "[rigctld] Opened rig model 1, 'Dummy'",
      "YB0ABC-9 audio level = 48(12/9)   [NONE]   |||||____",
      "[0.3] YB0ABC-9>APDR16,YD1GHI-1*,WIDE2-1:=0610.20S/10649.80E>Mobil dinas 73",
  };
  for (const char* line : console) core.console.push_back(line);
  core.rfRx = 1284;
  core.rfTx = 37;
  core.isRx = 20511;
  core.isTx = 112;
  core.digipeated = 96;
  core.gatedToIs = 803;
  core.gatedToRf = 4;
}

// One language per test, as in one run of the program.
struct PanelsScreen : testing::TestWithParam<Language> {
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(graphics.open(kWidth, kHeight, error)) << error;
    pixelFont = resourceBytes(kPixelFontResource);
    ASSERT_FALSE(pixelFont.empty()) << "the pixel font is not embedded";
    station.core.configDir = station.core.dataDir = folder.path;
    station.core.config.setupDone = true;
    station.core.config.splash = false;
    station.core.config.tnc = kTncNone;
    station.core.config.mapSource = kNoTilesSource;
    station.core.config.lat = -6.2;
    station.core.config.lon = 106.8166;
    speak(GetParam());
    initAdjustShader();  // GL textures for the symbol sheets, as the program sets up
    ASSERT_TRUE(adjustShaderReady());
    ui.init();
    fillStation(station.core);
  }
  void TearDown() override {
    releaseAdjustShader();
    setLanguage(0);
  }

  // The language and the font the program would use for it.
  void speak(const Language& language) {
    setLanguage(language.index);
    station.core.config.language = language.index;
    buildFonts(*ImGui::GetIO().Fonts, language.fontSize, pixelFont);
    ImGui_ImplOpenGL3_DestroyDeviceObjects();  // made again, with the new atlas, by the next frame
    // A character without a glyph would be drawn as the fallback; a glyph
    // no scene draws stands in for it, so that every use can be counted.
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    font->FallbackGlyph = font->FindGlyphNoFallback('~');
  }

  // A few frames of the interface (the windows settle, the top bar is
  // measured); the last one read back. Missing glyphs are counted.
  Picture frames(int count = 4) {
    Picture picture;
    for (int i = 0; i < count; ++i) {
      picture = graphics.session.frame([&] { ui.draw(); });
      missingGlyphs += countFallbackGlyphs();
    }
    return picture;
  }
  int countFallbackGlyphs() const {
    const ImFontGlyph* fallback = ImGui::GetIO().Fonts->Fonts[0]->FallbackGlyph;
    int n = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l)
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
        n += v.uv.x == fallback->U0 && v.uv.y == fallback->V0;
    return n;
  }

  // Pixels of a rectangle in a theme colour.
  static double pixels(const Picture& picture, ImVec2 min, ImVec2 max, ThemeRole role) {
    return (max.x - min.x) * (max.y - min.y) *
           picture.share(static_cast<int>(min.x), static_cast<int>(min.y), static_cast<int>(max.x),
                         static_cast<int>(max.y), rgbOf(themeColor(role)), 24);
  }
  void keep(const Picture& picture, const char* scene) {
    keepScreen(picture, format("panels-%s-%s.png", GetParam().name, scene));
  }
  PaneLayout panes() const {
    PaneInputs inputs;
    inputs.topBarHeight = ui.topBarHeight;
    return layoutPanes(ImVec2(0, 0), ImVec2(kWidth, kHeight), ImGui::GetFontSize(), inputs);
  }

  GraphicsFixture graphics;
  TempDir folder;
  LinkedEngine station{"YB0ME", 7};
  Tiles tiles;  // not started, and no tile source: the map shows its grid
  Ui ui{station.core, tiles};
  std::string_view pixelFont;
  int missingGlyphs = 0;
};

TEST_P(PanelsScreen, StationListAndDetails) {
  ui.map.selected = "YB0ABC-9";
  Picture list = frames();
  keep(list, "stations");
  PaneLayout layout = panes();
  const ImVec2 leftMax(layout.left.pos.x + layout.left.size.x, layout.left.pos.y + layout.left.size.y);
  // Each source in its colour, the calls in the text colour.
  for (ThemeRole role : {kGoodColor, kDigipeatedColor, kFromIsColor, kTextColor})
    EXPECT_GT(pixels(list, layout.left.pos, leftMax, role), 20) << role;

  ui.leftTab = 1;
  Picture detail = frames();
  keep(detail, "detail");
  EXPECT_GT(pixels(detail, layout.left.pos, leftMax, kAccentColor), 20) << "the title";
  EXPECT_GT(pixels(detail, layout.left.pos, leftMax, kTextColor), 400);
  EXPECT_EQ(missingGlyphs, 0);
}

TEST_P(PanelsScreen, ChatConversation) {
  ui.openChat("YB0ABC-9");
  frames(2);
  ui.dialogStart = ImGui::GetTime() - 60;  // the last message has typed itself out
  Picture chat = frames();
  keep(chat, "chat");
  const float font = ImGui::GetFontSize();
  const ImVec2 centre(kWidth / 2.0f, kHeight / 2.0f);
  const ImVec2 min(centre.x - 24 * font, centre.y - 16 * font),
      max(centre.x + 24 * font, centre.y + 16 * font);
  EXPECT_GT(pixels(chat, min, max, kDialogFillColor), 20000) << "the dialog box";
  EXPECT_GT(pixels(chat, min, max, kGoodColor), 20) << "received messages";
  EXPECT_GT(pixels(chat, min, max, kAccentColor), 20) << "sent messages";
  EXPECT_EQ(missingGlyphs, 0);
}

TEST_P(PanelsScreen, TopBarInEachLinkState) {
  Config& config = station.core.config;
  // The status texts in the colour of the radio link's state, none in the other.
  auto bar = [&](const char* scene, ThemeRole color, ThemeRole other) {
    Picture picture = frames();
    keep(picture, scene);
    const ImVec2 min(kWidth / 2.0f, 0), max(kWidth, ui.topBarHeight);
    EXPECT_GT(pixels(picture, min, max, color), 20) << scene;
    EXPECT_LT(pixels(picture, min, max, other), 5) << scene;
  };
  // Off: no radio link, APRS-IS off.
  bar("topbar-off", kAccentColor, kGoodColor);
  // Connecting: a TNC and a server that refuse.
  RefusedPort refused;
  ASSERT_NE(refused.port, 0);
  config.tnc = kTncKissTcp;
  config.kissPort = config.isPort = refused.port;
  config.isEnable = true;
  station.core.start();
  bar("topbar-connecting", kAccentColor, kGoodColor);
  // Connected: the TNC and the APRS-IS server of the test.
  ASSERT_TRUE(station.up(true, true));
  bar("topbar-connected", kGoodColor, kAccentColor);
  EXPECT_EQ(missingGlyphs, 0);
}

TEST_P(PanelsScreen, BottomPanelTabs) {
  // The statistics show a server that could not listen.
  LoopbackListener holder;
  station.core.config.agwServer = true;
  station.core.config.agwServerPort = holder.port;
  station.core.start();
  ASSERT_FALSE(station.core.agwServer.error.empty());
  const struct {
    int tab;
    const char* scene;
    ThemeRole color;  // a colour the view shows
  } tabs[] = {{0, "bottom-packets", kFromIsColor},
              {1, "bottom-soundmodem", kTextColor},
              {4, "bottom-statistics", kBadColor}};
  for (const auto& tab : tabs) {
    ui.bottomTab = tab.tab;
    Picture picture = frames();
    keep(picture, tab.scene);
    PaneLayout layout = panes();
    const ImVec2 max(layout.bottom.pos.x + layout.bottom.size.x, layout.bottom.pos.y + layout.bottom.size.y);
    EXPECT_GT(pixels(picture, layout.bottom.pos, max, tab.color), 20) << tab.scene;
  }
  EXPECT_EQ(missingGlyphs, 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, PanelsScreen, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<Language>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
