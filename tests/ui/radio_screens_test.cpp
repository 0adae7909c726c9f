// The radio panels as a person sees them: each drawn in a window under Xvfb
// with the program's fonts, rendered by the OpenGL 3 backend and read back.
// The radio and CAT tabs run on Hamlib's dummy radio, the spectrum and
// waterfall on 1200 and 2200 Hz tones captured from an ALSA file-plugin
// device. Each picture is kept for a reviewer (scripts/screens).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/fonts.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/texture.h"
#include "map/tiles.h"
#include "radio/audio_devices.h"
#include "radio/spectrum.h"
#include "resources/resources.h"
#include "tests/support/alsa_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graphics_session.h"
#include "tests/support/own_port_rigctld.h"
#include "tests/support/temp_dir.h"
#include "ui/avatar.h"
#include "ui/opening.h"
#include "ui/ui.h"
#include "widgets/themes.h"

namespace {

constexpr int kPixelFontResource = 107;
constexpr int kFontSize = 14;
constexpr float kTopHz = 371 * 11025.0f / 1024;

AudioDeviceScan testDevices() {
  AudioDeviceScan scan;
  scan.inputs.push_back({"skelvo_rx", "Radio in"});
  scan.outputs.push_back({"skelvo_speaker", "Test speaker"});
  return scan;
}

// Raw signed 16-bit little-endian samples: tones taking turns, a second
// each, faded in and out over 0.1 s so that no change splatters across the
// band.
std::string tones(std::initializer_list<double> hz, int rounds, double amplitude) {
  const int fade = 1102;
  std::string out;
  for (int round = 0; round < rounds; round++)
    for (double f : hz)
      for (int n = 0; n < 11025; n++) {
        double edge =
            std::min(n, 11024 - n) < fade ? 0.5 - 0.5 * std::cos(M_PI * std::min(n, 11024 - n) / fade) : 1;
        auto s = static_cast<int16_t>(std::lround(edge * amplitude * std::sin(2 * M_PI * f * n / 11025)));
        out += static_cast<char>(s & 0xff);
        out += static_cast<char>((s >> 8) & 0xff);
      }
  return out;
}

struct RadioScreens : testing::Test {
  GraphicsFixture graphics;
  AlsaFixture alsa;
  TempDir folder;
  Core core;
  Tiles tiles;  // not started
  std::optional<Ui> ui;
  std::optional<OwnPortRigctld> rigctld;

  void open(int width, int height) {
    std::string error;
    ASSERT_TRUE(graphics.open(width, height, error)) << error;
    buildFonts(*ImGui::GetIO().Fonts, kFontSize, resourceBytes(kPixelFontResource));
    initAdjustShader();
    setLanguage(1);
    setAudioDeviceScanner(testDevices);
    core.configDir = core.dataDir = folder.path;
    core.config.setupDone = true;
    ui.emplace(core, tiles);
    ui->init();
  }
  void TearDown() override {
    core.rig.stop();
    ui.reset();  // its texture goes while GL is there
    releaseAdjustShader();
    setAudioDeviceScanner(nullptr);
  }

  // One frame with body in a window filling the screen, text wrapped at its edge.
  Picture frame(const std::function<void()>& body) {
    return graphics.session.frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImGui::GetMainViewport()->Size);
      ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
      ImGui::PushTextWrapPos(0);
      body();
      ImGui::PopTextWrapPos();
      ImGui::End();
    });
  }

  // Hamlib's dummy radio on a port of the test's own, answering.
  void startDummyRadio() {
    core.config.rigEnable = true;
    core.config.rigModel = 1;
    core.config.rigFreqMhz = 144.39;
    core.config.rigSetMode = "FM";
    rigctld.emplace();
    ASSERT_NE(rigctld->port, 0) << "rigctld missing: install libhamlib-utils";
    ASSERT_TRUE(core.rig.start(core.config, folder.file("engine"))) << core.rig.error;
    core.rig.port = rigctld->port;
    ASSERT_TRUE(waitReal([&] { return core.rig.responsive() && core.rig.mode == "FM"; }, 30,
                         [&] { core.rig.tick(); }))
        << core.rig.error;
  }

  Picture::Rgb colour(int role) const { return rgbOf(currentTheme().colors[role]); }

  // The spectrum's plot found by its background (c1) in the left half; the
  // waterfall is the panel of the same width 8 pixels to its right.
  struct Plot {
    int top, bottom, panel, waterfall;
  };
  Plot plotOf(const Picture& picture) const {
    int left = picture.width, right = 0, top = picture.height, bottom = 0;
    for (int y = 0; y < picture.height; y++)
      for (int x = 0; x < picture.width / 2; x++)
        if (near(picture.at(x, y), colour(1), 2)) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    return {top, bottom, right - left + 1, right + 1 + 8};
  }
};

TEST_F(RadioScreens, RadioTabOnTheDummyRadio) {
  open(900, 200);
  startDummyRadio();
  Picture picture = frame([&] { ui->drawRadioTab(); });
  keepScreen(picture, "radio-tab.png");
  // The large read-out in the theme's good colour, in the top rows.
  EXPECT_GT(picture.share(0, 0, 450, 40, colour(10), 30), 0.003);
  EXPECT_LT(picture.share(0, 120, 900, 200, colour(10), 30), 0.005) << "nothing green under the buttons";
}

TEST_F(RadioScreens, CatTabWithALiveDummyRadio) {
  open(760, 620);
  startDummyRadio();
  ui->settings = core.config;
  frame([&] { ui->drawCatTab(ui->settings); });
  ASSERT_TRUE(waitReal([&] { return !ui->rigModelsTask.valid(); }, 20,
                       [&] {
                         core.rig.tick();
                         frame([&] { ui->drawCatTab(ui->settings); });
                       }));
  Picture picture;
  for (int i = 0; i < 3; i++) picture = frame([&] { ui->drawCatTab(ui->settings); });
  keepScreen(picture, "cat-tab.png");
  // "Connected: 144.3900 MHz FM" in the good colour under the fields.
  EXPECT_GT(picture.share(0, 240, 760, 290, colour(10), 30), 0.001);
}

TEST_F(RadioScreens, ModeAndRadioTab) {
  open(760, 520);
  ui->settings.pttType = kPttCat;  // CAT push-to-talk without CAT control: the red note
  Picture picture;
  for (int i = 0; i < 2; i++) picture = frame([&] { ui->drawModeRadioTab(ui->settings); });
  keepScreen(picture, "mode-radio-tab.png");
  EXPECT_GT(picture.share(0, 150, 760, 170, colour(12), 30), 0.003);
}

TEST_F(RadioScreens, SoundPanel) {
  open(640, 200);
  Picture picture;
  for (int i = 0; i < 2; i++) picture = frame([&] { ui->drawSoundPanel(); });
  keepScreen(picture, "sound-panel.png");
  EXPECT_GT(picture.share(0, 0, 640, 120, colour(7), 40), 0.002) << "its texts";
}

// The waterfall of the alternating tones: bright columns at 1200 and
// 2200 Hz, the theme's lowest colour elsewhere; a theme change recolours the
// whole picture at once.
TEST_F(RadioScreens, SpectrumAndWaterfallOfTheTwoTones) {
  const int width = 1000, height = 260;
  open(width, height);
  alsa.addCapture("skelvo_rx", tones({1200, 2200}, 6, 12000), 11025);
  ASSERT_TRUE(alsa.install());
  core.config.audioIn = 0;
  ui->spectrumTabShown = true;
  auto tab = [&] {
    ui->pumpAudio();
    ui->drawSpectrumTab();
  };
  Picture picture;
  for (int i = 0; i < 200 && ui->audioIn.frames < 210; i++) picture = frame(tab);
  ASSERT_GE(ui->audioIn.frames, 210u) << ui->audioIn.error;
  picture = frame(tab);
  keepScreen(picture, "spectrum-1200-2200.png");

  const Plot plot = plotOf(picture);
  ASSERT_GT(plot.panel, 200);
  const int top = plot.top, bottom = plot.bottom, panel = plot.panel, waterfall = plot.waterfall;
  auto column = [&](float hz) { return waterfall + static_cast<int>(hz / kTopHz * panel); };
  auto lit = [&](float hz) {
    int x = column(hz);
    return 1 - picture.share(x - 1, top + 10, x + 2, bottom - 2, colour(0), 6);
  };
  EXPECT_GT(lit(1200), 0.3) << "half the rows hold 1200 Hz";
  EXPECT_GT(lit(2200), 0.3);
  EXPECT_LT(lit(3300), 0.05);
  EXPECT_LT(lit(600), 0.05);

  core.config.theme = 6;
  applyTheme(6);
  picture = frame(tab);
  keepScreen(picture, "spectrum-green-hacker.png");
  int x = column(3300);
  EXPECT_GT(picture.share(x - 1, top + 10, x + 2, bottom - 2, rgbOf(0xff000800), 6), 0.95);

  // The picture follows every change of the scale, however small: here one
  // that a sum of the three values would not tell apart at theme 6.
  core.config.specRange = 70.25f;
  frame(tab);
  EXPECT_EQ(ui->waterfallKey.range, 70.25f);
  EXPECT_EQ(ui->waterfallKey.theme, 6);
}

// A plot of 100 pixels shows the newest 100 waterfall rows one to a pixel;
// the picture changes when an analysis arrives (its row alone is coloured)
// or the scale changes (every row is), and only then.
TEST_F(RadioScreens, WaterfallShowsTheNewestRowsAndIsRebuiltOnChange) {
  const int width = 600, height = 160;
  open(width, height);
  auto draw = [&] {
    const float plot = 100;  // the child's height less the label row
    ImGui::BeginChild("spectrum", ImVec2(width - 40, plot + ImGui::GetFontSize() + 2));
    ui->drawSpectrum(0);
    ImGui::EndChild();
  };
  // 150 analyses of a 2200 Hz tone at half scale, then 101 of silence: the
  // newest 100 rows are silent (the 101st is the one whose window still
  // held half tone), the 100 older ones hold the tone.
  std::vector<int16_t> samples;
  for (int n = 0; n < Spectrum::fftSize + 149 * Spectrum::hop; n++)
    samples.push_back(static_cast<int16_t>(std::lround(16384 * std::sin(2 * M_PI * 2200 * n / 11025))));
  samples.resize(samples.size() + 101 * Spectrum::hop, 0);
  ui->audioIn.feed(samples.data(), samples.size());
  ASSERT_EQ(ui->audioIn.frames, 251u);
  Picture picture = frame(draw);
  keepScreen(picture, "waterfall-newest-100-rows.png");

  const Plot plot = plotOf(picture);
  ASSERT_GT(plot.panel, 200);
  // The curve's lowest row softens the edge under the plot: its rows are
  // counted from the top.
  const int top = plot.top, bottom = top + 99, panel = plot.panel, waterfall = plot.waterfall;
  const int x2200 = waterfall + static_cast<int>(2200 / kTopHz * panel);
  // Under the tone marker's tick, 6 pixels from the top.
  auto dark = [&](const Picture& p, int x) {
    return p.share(x - 1, top + 6, x + 2, bottom + 1, colour(0), 6);
  };
  EXPECT_GT(dark(picture, x2200), 0.99) << "only the silent rows, none of the older tone";

  // The same analyses with other values: the picture stays as it is.
  std::fill(ui->audioIn.waterfall.begin(), ui->audioIn.waterfall.end(), 0.0f);
  picture = frame(draw);
  EXPECT_GT(dark(picture, x2200), 0.99) << "not rebuilt without a new analysis";
  // A new floor recolours it: 0 dB is now white everywhere.
  core.config.specFloor = -91;
  picture = frame(draw);
  EXPECT_TRUE(near(picture.at(x2200, top + 50), Picture::Rgb{255, 255, 255}, 2));
  EXPECT_TRUE(near(picture.at(waterfall + panel / 10, top + 50), Picture::Rgb{255, 255, 255}, 2));
  // A new analysis is coloured alone, in the top row; the rows coloured
  // before move down as they are.
  std::fill(ui->audioIn.waterfall.begin(), ui->audioIn.waterfall.end(), -120.0f);
  std::vector<int16_t> silence(Spectrum::hop, 0);
  ui->audioIn.feed(silence.data(), silence.size());
  picture = frame(draw);
  const int x400 = waterfall + static_cast<int>(400 / kTopHz * panel);
  EXPECT_TRUE(near(picture.at(x400, top), colour(0), 6));
  EXPECT_TRUE(near(picture.at(x400, top + 1), Picture::Rgb{255, 255, 255}, 2));
  EXPECT_TRUE(near(picture.at(x400, bottom), Picture::Rgb{255, 255, 255}, 2));
}

TEST_F(RadioScreens, SpectrumStripUnderTheMap) {
  open(900, 110);
  alsa.addCapture("skelvo_rx", tones({1200, 2200}, 6, 12000), 11025);
  ASSERT_TRUE(alsa.install());
  core.config.audioIn = 0;
  ui->spectrumTabShown = true;  // only to have it captured
  Picture picture;
  for (int i = 0; i < 200 && ui->audioIn.frames < 120; i++)
    picture = graphics.session.frame([&] {
      ui->pumpAudio();
      ui->drawSpectrumStrip(ImVec2(0, 0), ImVec2(900, 110));
    });
  keepScreen(picture, "spectrum-strip.png");
  EXPECT_GT(picture.share(0, 0, 450, 110, colour(1), 2), 0.5) << "the plot fills the strip's left half";
}

// Three moments of the opening: the title starting as the character walks
// in, the title whole with the character on its way, the full scene with
// the bar filled and the prompt lit.
TEST_F(RadioScreens, OpeningAtThreeMoments) {
  open(1280, 800);
  const Avatar avatar = avatarOf(core.config);
  struct Moment {
    double t;
    const char* name;
    bool lastLetter, barFull;
  } moments[] = {{0.6, "opening-0.6s.png", false, false},
                 {2.0, "opening-2.0s.png", true, false},
                 {5.6, "opening-5.6s.png", true, true}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.t);
    Picture picture = graphics.session.frame([&] { drawSplash(m.t, avatar); });
    keepScreen(picture, m.name);
    EXPECT_GT(picture.share(0, 0, 1280, 100, colour(0), 2), 0.95) << "the sky, with a few stars";
    EXPECT_GT(picture.share(0, 620, 1280, 680, colour(1), 2), 0.99) << "the ground";
    // The title's cells are 15 pixels from x 152.5, its top row at 160: the
    // middle of the top row of "A", and of the final "O".
    EXPECT_TRUE(near(picture.at(152 + 15 * 2 + 7, 167), colour(9), 2));
    EXPECT_EQ(near(picture.at(152 + 15 * 62 + 7, 167), colour(9), 2), m.lastLetter);
    // The last of the bar's 24 segments (688 to 713 high).
    EXPECT_EQ(near(picture.at(384 + 512 * 47 / 48, 700), colour(10), 2), m.barFull);
  }
}

}  // namespace
