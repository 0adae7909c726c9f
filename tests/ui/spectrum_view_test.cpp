// The spectrum displays without a window: a tone captured through an ALSA
// file-plugin device found at its bin on the drawn curve, the simulated demo
// signal, when and on which device the capture runs, the status texts, the
// markers and axis labels, and the waterfall's colours worked out by hand.
#include "ui/spectrum_view.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "radio/audio_devices.h"
#include "radio/spectrum.h"
#include "tests/support/alsa_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/ui/interface_under_test.h"
#include "ui/ui.h"
#include "widgets/themes.h"

namespace {

constexpr double kBinHz = 11025.0 / 1024;

// Two capture devices of the test's own; the ALSA configuration says what
// each of them is.
AudioDeviceScan twoInputs() {
  AudioDeviceScan scan;
  scan.inputs.push_back({"skelvo_rx", "test capture"});
  scan.inputs.push_back({"skelvo_rx2", "second capture"});
  return scan;
}

// [SECTION] Colours, worked out by hand from theme 0

TEST(SpectrumColours, LevelsAndTheFiveStopScale) {
  EXPECT_FLOAT_EQ(spectrumLevel(-55, -90, 70), 0.5f);
  EXPECT_FLOAT_EQ(spectrumLevel(-130, -90, 70), 0);
  EXPECT_FLOAT_EQ(spectrumLevel(0, -90, 70), 1);
  const Theme& theme = themeAt(0);
  EXPECT_EQ(waterfallColor(0, theme), 0xff291212u);      // c0
  EXPECT_EQ(waterfallColor(0.25f, theme), 0xff853847u);  // c4
  EXPECT_EQ(waterfallColor(0.5f, theme), 0xff80ff64u);   // c10
  EXPECT_EQ(waterfallColor(0.75f, theme), 0xff40dbffu);  // c9
  EXPECT_EQ(waterfallColor(1, theme), 0xffffffffu);      // white
  // Half-way from c10 (r 0x64, g 0xff, b 0x80) to c9 (r 0xff, g 0xdb, b 0x40):
  // r 177.5, g 237, b 96.
  uint32_t mid = waterfallColor(0.625f, theme);
  EXPECT_NEAR(static_cast<int>(mid & 0xff), 177.5, 0.5);
  EXPECT_EQ((mid >> 8) & 0xff, 237u);
  EXPECT_EQ((mid >> 16) & 0xff, 96u);
  EXPECT_EQ(mid >> 24, 0xffu);
}

TEST(SpectrumColours, NewestAnalysisIsTheTopRow) {
  Spectrum spectrum;
  std::string samples = toneSamples(1200, 11025, 1024.0 / 11025, 16384);
  spectrum.feed(reinterpret_cast<const int16_t*>(samples.data()), 1024);  // one analysis
  std::vector<uint8_t> rgba;
  updateWaterfallPixels(spectrum, 1, -90, 70, themeAt(0), rgba);  // the first picture: every row
  ASSERT_EQ(rgba.size(), 4u * 372 * 200);
  auto pixel = [](const std::vector<uint8_t>& picture, int row, int bin) {
    const uint8_t* p = &picture[4 * (row * 372 + bin)];
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
  };
  // The tone (about -6 dB, above the top of -20 dB) is white in the top row;
  // the older rows hold -120 dB, the lowest stop.
  EXPECT_EQ(pixel(rgba, 0, 111), 0xffffffffu);
  EXPECT_EQ(pixel(rgba, 0, 300), 0xff291212u);
  EXPECT_EQ(pixel(rgba, 1, 111), 0xff291212u);
  EXPECT_EQ(pixel(rgba, 199, 111), 0xff291212u);

  // Three more analyses (a tone of 2200 Hz after silence) coloured on top
  // of that picture give the picture coloured afresh.
  std::string later = std::string(2048, '\0') + toneSamples(2200, 11025, 512.0 / 11025, 16384);
  spectrum.feed(reinterpret_cast<const int16_t*>(later.data()), later.size() / 2);
  ASSERT_EQ(spectrum.frames, 4u);
  updateWaterfallPixels(spectrum, 3, -90, 70, themeAt(0), rgba);
  std::vector<uint8_t> afresh;
  updateWaterfallPixels(spectrum, 200, -90, 70, themeAt(0), afresh);
  EXPECT_EQ(rgba, afresh);
  EXPECT_EQ(pixel(rgba, 3, 111), 0xffffffffu) << "the first analysis, three rows down";
  EXPECT_EQ(pixel(rgba, 0, 204), 0xffffffffu) << "2200 Hz, the newest";
}

// [SECTION] The Ui in frames without a window

struct SpectrumFrames : testing::Test {
  FakeClock clock{999.0};
  Core core;
  AlsaFixture alsa;
  InterfaceUnderTest screen{core, ImVec2(900, 500)};
  ImGuiDriver& driver = screen.driver;
  Ui& ui = screen.ui;

  void SetUp() override {
    setLanguage(1);
    setAudioDeviceScanner(twoInputs);
    core.config.tnc = kTncNone;
    core.config.audioIn = 0;
    core.config.specFloor = -90;
    core.config.specRange = 100;  // the top at +10 dB, so a tone peaks below it
    driver.draw = [this] { drawTab(); };
  }
  void TearDown() override { setAudioDeviceScanner(nullptr); }

  // One frame of the interface's audio pump and the bottom pane's tab.
  void drawTab() {
    ui.pumpAudio();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(900, 500));
    ImGui::Begin("spectrum", nullptr, ImGuiWindowFlags_NoDecoration);
    ui.drawSpectrumTab();
    ImGui::End();
  }
  void devices(const std::string& config) {
    alsa.config = config;
    ASSERT_TRUE(alsa.install());
  }

  // The bin under the highest point of the drawn curve (the theme's c10
  // inside the plot, the theme's c1 rectangle).
  int drawnPeakBin() {
    const ImDrawList* list = ImGui::FindWindowByName("spectrum")->DrawList;
    const ImU32 plot = currentTheme().colors[1], curve = currentTheme().colors[10];
    ImVec2 min(1e9f, 1e9f), max(-1e9f, -1e9f);
    for (const ImDrawVert& v : list->VtxBuffer)
      if (v.col == plot) {
        min = ImVec2(std::min(min.x, v.pos.x), std::min(min.y, v.pos.y));
        max = ImVec2(std::max(max.x, v.pos.x), std::max(max.y, v.pos.y));
      }
    float top = 1e9f, x = -1;
    for (const ImDrawVert& v : list->VtxBuffer)
      if (v.col == curve && v.pos.x >= min.x && v.pos.x <= max.x && v.pos.y >= min.y && v.pos.y < top) {
        top = v.pos.y;
        x = v.pos.x;
      }
    return x < 0 ? -1 : static_cast<int>(std::lround((x - min.x) * 371 / (max.x - min.x)));
  }
};

TEST_F(SpectrumFrames, CapturedToneShowsAtItsBin) {
  for (double hz : {1200.0, 2200.0}) {
    SCOPED_TRACE(hz);
    alsa.config.clear();
    alsa.addCapture("skelvo_rx", toneSamples(hz, 11025, 2, 16384), 11025);
    ASSERT_TRUE(alsa.install());
    ui.audioIn.close();
    clock.advance(5);            // a closed capture is opened again 5 s after the last open
    ui.spectrumTabShown = true;  // the bottom pane shows the tab: capture is wanted
    uint64_t start = ui.audioIn.frames;
    for (int frame = 0; frame < 200 && ui.audioIn.frames < start + 10; frame++) driver.frames();
    ASSERT_NE(ui.audioIn.capture, nullptr) << ui.audioIn.error;
    ASSERT_GE(ui.audioIn.frames, start + 10);
    EXPECT_NEAR(drawnPeakBin(), hz / kBinHz, 1);
    EXPECT_TRUE(driver.shows("Level -6 dB")) << "half of full scale";
  }
}

TEST_F(SpectrumFrames, TheDemoSignalTakesThePlaceOfTheCapture) {
  devices("pcm.!skelvo_rx { type null }\n");
  ui.spectrumTabShown = true;
  ui.demo = true;
  driver.frames();
  EXPECT_EQ(ui.audioIn.capture, nullptr) << "no capture in demo mode";
  EXPECT_EQ(ui.audioIn.pending.size(), 220u) << "silence first";
  EXPECT_EQ(ui.audioIn.frames, 0u);
  EXPECT_TRUE(driver.shows("DEMO (simulated signal)"));
  // A frame a whole second later feeds 0.2 s: 2205 samples. 2425 pending
  // give windows at 0, 512 and 1024, and leave 2425 - 3 x 512 = 889.
  clock.advance(1.0);
  driver.frames();
  EXPECT_EQ(ui.audioIn.frames, 3u);
  EXPECT_EQ(ui.audioIn.pending.size(), 889u);

  ui.demo = false;
  driver.frames();
  ASSERT_NE(ui.audioIn.capture, nullptr);
  ui.demo = true;
  driver.frames();
  EXPECT_EQ(ui.audioIn.capture, nullptr) << "closed when demo mode comes on";
}

TEST_F(SpectrumFrames, DemoBurstsAlternateTheTwoTones) {
  ui.demo = true;
  driver.frames();  // the first block, at 999.0
  // Nine turns a second: 1200 Hz while the whole part of 9 x now is odd.
  // Blocks 2/9 s apart at 999 + (2.5 + 2k) / 9 s are all odd, at
  // 999 + (1.5 + 2k) / 9 s all even; all inside the 1.6 s burst from 999.
  struct Case {
    double hz, offset;
  } cases[] = {{1200, 2.5}, {2200, 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    clock.advance(999 + c.offset / 9 - clock.now());
    for (int k = 0; k < 6; k++) {
      driver.frames();
      clock.advance(2.0 / 9);
    }
    int loudest = 0;
    for (int j = 1; j < Spectrum::bins; j++)
      if (ui.audioIn.row(0)[j] > ui.audioIn.row(0)[loudest]) loudest = j;
    EXPECT_NEAR(loudest, c.hz / kBinHz, 1);
    // 7000 of tone and at most 300 of noise: about -13 dB.
    EXPECT_NEAR(ui.audioIn.levelDb, 20 * std::log10(7000.0 / 32768), 0.5);
  }
  // From 1.6 s to 3 s of each period only the noise: at most 300 of 32768.
  clock.advance(1000.8 - clock.now());
  for (int k = 0; k < 6; k++) {
    driver.frames();
    clock.advance(0.2);
  }
  EXPECT_LE(ui.audioIn.levelDb, 20 * std::log10(300.0 / 32768) + 1e-3);
}

TEST_F(SpectrumFrames, AFailingDeviceIsTriedEveryFiveSeconds) {
  devices("pcm.!skelvo_rx { type hw card 63 }\n");
  ui.spectrumTabShown = true;
  driver.frames();
  EXPECT_EQ(ui.audioIn.capture, nullptr);
  EXPECT_EQ(ui.audioIn.error.rfind(tr("audio input tidak bisa dibuka"), 0), 0u) << ui.audioIn.error;
  EXPECT_TRUE(driver.shows(ui.audioIn.error)) << "the error stays shown meanwhile";
  ui.audioIn.error.clear();  // an open would set it again
  clock.advance(4.9);
  driver.frames();
  EXPECT_EQ(ui.audioIn.error, "") << "not tried again within 5 s";
  EXPECT_TRUE(driver.shows("Audio not running yet"));
  clock.advance(0.1);
  driver.frames();
  EXPECT_NE(ui.audioIn.error, "");
}

TEST_F(SpectrumFrames, AnotherDeviceIsOpenedInTheSameFrame) {
  devices("pcm.!skelvo_rx { type null }\npcm.!skelvo_rx2 { type null }\n");
  ui.spectrumTabShown = true;
  driver.frames();
  ASSERT_NE(ui.audioIn.capture, nullptr);
  EXPECT_EQ(ui.audioIn.device, 0);
  core.config.audioIn = 1;
  ui.pumpAudio();  // one frame's pump
  EXPECT_NE(ui.audioIn.capture, nullptr);
  EXPECT_EQ(ui.audioIn.device, 1);
}

TEST_F(SpectrumFrames, WhenTheCaptureRunsAndOnWhichDevice) {
  devices("pcm.!default { type null }\npcm.!skelvo_rx { type null }\n");
  // The soundmodem's input is ALSA's default when audioIn is -1, whatever
  // audioOut names: the display shows what Dire Wolf hears.
  core.config.audioIn = -1;
  core.config.audioOut = 2;
  ui.spectrumTabShown = true;
  driver.frames();
  ASSERT_NE(ui.audioIn.capture, nullptr);
  EXPECT_EQ(ui.audioIn.device, -1);
  // Neither the tab nor a running soundmodem: closed.
  ui.spectrumTabShown = false;
  ui.pumpAudio();
  EXPECT_EQ(ui.audioIn.capture, nullptr);
  core.config.tnc = kTncSoundmodem;  // the soundmodem selected but Dire Wolf not running
  ui.pumpAudio();
  EXPECT_EQ(ui.audioIn.capture, nullptr);
}

TEST_F(SpectrumFrames, ClippingIsShownInTheTabAndTheStrip) {
  // Full scale, negative: a magnitude of 32768.
  std::string loud;
  for (int i = 0; i < 11025 * 10; i++) loud += std::string("\x00\x80", 2);  // -32768, little-endian
  alsa.addCapture("skelvo_rx", loud, 11025);
  ASSERT_TRUE(alsa.install());
  ui.spectrumTabShown = true;
  driver.frames(2);
  ASSERT_NE(ui.audioIn.capture, nullptr);
  EXPECT_TRUE(driver.shows("Level 0 dB  CLIPPING!"));

  driver.draw = [this] { ui.drawSpectrumStrip(ImVec2(10, 10), ImVec2(600, 90)); };
  driver.frames();
  EXPECT_TRUE(driver.shows("CLIPPING!"));
  ui.audioIn.close();
  driver.frames();
  EXPECT_TRUE(driver.shows("Audio not running yet"));
  ui.demo = true;
  driver.frames();
  EXPECT_FALSE(driver.shows("Audio not running yet")) << "nothing over the demo";
}

TEST_F(SpectrumFrames, ToneMarkersAndAxisLabels) {
  struct Case {
    int baud;
    float width;  // of the window: panels of (width - 16 - 8) / 2
    std::vector<const char*> shown, hidden;
  } cases[] = {
      // 900: panels of 438 px, over 24 font sizes (312): every 500 Hz
      {1200, 900, {"1200", "2200", "500", "3500"}, {"1600", "4000"}},
      {300, 900, {"1600", "1800", "1000"}, {"1200", "2200"}},
      {9600, 900, {"2500"}, {"1200", "2200", "1600", "1800"}},
      // 300: panels of 138 px, under 12 font sizes (156): every 2000 Hz
      {1200, 300, {"0", "2000"}, {"1000", "500", "3000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    core.config.modemBaud = c.baud;
    driver.draw = [this, &c] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(c.width, 300));
      ImGui::Begin("spectrum", nullptr, ImGuiWindowFlags_NoDecoration);
      ui.drawSpectrum(5 * ImGui::GetFontSize());
      ImGui::End();
    };
    driver.frames(2);
    for (const char* text : c.shown) EXPECT_TRUE(driver.shows(text)) << text;
    for (const char* text : c.hidden) EXPECT_FALSE(driver.shows(text)) << text;
  }
}

}  // namespace
