// The opening screen without a window: when it shows and when it ends (never
// before 0.3 s, at the first key or click after that, by itself after 7 s),
// its jingle, and the scene's geometry worked out by hand for the pixel
// unit, the walking character, the title, the bar and the prompt, each in
// the current theme's colours.
#include "ui/opening.h"

#include <gtest/gtest.h>

#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "radio/audio_devices.h"
#include "radio/sound_player.h"
#include "tests/map/drawn_shapes.h"
#include "tests/support/alsa_fixture.h"
#include "tests/ui/interface_under_test.h"
#include "ui/avatar.h"
#include "ui/sounds.h"
#include "ui/ui.h"
#include "widgets/themes.h"

namespace {

// [SECTION] In the interface's frames

struct Opening : testing::Test {
  Core core;
  AlsaFixture alsa;
  InterfaceUnderTest screen{core};
  ImGuiDriver& driver = screen.driver;
  Ui& ui = screen.ui;

  void SetUp() override {
    setLanguage(1);
    setAudioDeviceScanner(speakerOnly);
    alsa.config = "pcm.!skelvo_speaker { type null }\n";
    ASSERT_TRUE(alsa.install());
    core.config.splash = true;  // the opening shows
    core.config.tnc = kTncNone;
    applyTheme(0);
  }
  void TearDown() override {
    closePlayer(ui.player);
    setAudioDeviceScanner(nullptr);
  }
  double elapsed() const { return ImGui::GetTime() - ui.openingStart; }
  bool splashDrawn() const {
    for (const DrawnItem& item : driver.items)
      if (item.window == "##splash") return true;
    return false;
  }
  // Frames until the opening has run for seconds.
  void runTo(double seconds) {
    while (elapsed() < seconds - 1e-6) driver.frames();
  }
  // Presses a key for one frame and lets it go in the next.
  void keyFrame(ImGuiKey key) {
    ImGui::GetIO().AddKeyEvent(key, true);
    driver.frames();
  }
  void release(ImGuiKey key) {
    ImGui::GetIO().AddKeyEvent(key, false);
    driver.frames();
  }
  bool jinglePlayed() const { return ui.player && ui.player->samples == openingJingleWav().substr(44); }
};

TEST_F(Opening, SwitchedOffNoFrameOfItAndNoJingle) {
  core.config.splash = false;
  core.config.sound = true;
  driver.frames();
  EXPECT_FALSE(ui.openingActive);
  EXPECT_FALSE(splashDrawn());
  EXPECT_EQ(ui.player, nullptr);
}

TEST_F(Opening, StartsWithItsJingleWhenSoundsAreOn) {
  core.config.sound = true;
  core.packetEvents.push_back({});
  driver.frames();
  EXPECT_TRUE(splashDrawn());
  EXPECT_DOUBLE_EQ(elapsed(), 0);
  EXPECT_TRUE(jinglePlayed());
  EXPECT_EQ(core.packetEvents.size(), 1u) << "nothing else runs under the opening";
}

TEST_F(Opening, AKeyEndsItOnlyAfterThreeTenths) {
  driver.frames();
  EXPECT_EQ(ui.player, nullptr) << "silent with the sounds off";
  runTo(0.2);
  keyFrame(ImGuiKey_Space);
  release(ImGuiKey_Space);
  EXPECT_TRUE(ui.openingActive) << "too early";
  runTo(0.5);
  keyFrame(ImGuiKey_Enter);
  EXPECT_FALSE(ui.openingActive) << "ended in the frame of the key";
  release(ImGuiKey_Enter);
  EXPECT_FALSE(splashDrawn());
  EXPECT_TRUE(driver.find("##left")) << "the interface from the next frame";
}

TEST_F(Opening, AClickEndsItToo) {
  driver.frames();
  runTo(0.5);
  driver.clickAt(ImVec2(640, 400));
  EXPECT_FALSE(ui.openingActive);
}

TEST_F(Opening, WithoutInputItEndsAfterSevenSeconds) {
  driver.frames();
  runTo(6.95);
  EXPECT_TRUE(ui.openingActive);
  runTo(7.05);
  EXPECT_FALSE(ui.openingActive);
}

TEST_F(Opening, ReplayStartsFromTheBeginningWithTheJingle) {
  core.config.sound = true;
  driver.frames();
  runTo(0.5);
  keyFrame(ImGuiKey_Space);
  release(ImGuiKey_Space);
  ASSERT_FALSE(ui.openingActive);
  closePlayer(ui.player);
  // What "Putar opening" sets.
  ui.openingActive = true;
  ui.openingStart = -1;
  driver.frames();
  EXPECT_TRUE(splashDrawn());
  EXPECT_DOUBLE_EQ(elapsed(), 0);
  EXPECT_TRUE(jinglePlayed());
}

TEST_F(Opening, TurningTheSettingOffEndsARunningOpening) {
  driver.frames(3);
  core.config.splash = false;
  driver.frames();
  EXPECT_FALSE(ui.openingActive);
  EXPECT_FALSE(splashDrawn());
}

// [SECTION] The scene at chosen moments

// One frame of drawSplash at t on a viewport of its own.
struct Scene {
  explicit Scene(ImVec2 size, int theme = 0) : driver(size) { applyTheme(theme); }
  bool at(double t, const Avatar& avatar = avatarOf(Config())) {
    bool ended = false;
    driver.draw = [&] { ended = drawSplash(t, avatar); };
    driver.frames();
    return ended;
  }
  ImGuiDriver driver;
};

ImU32 role(int index) { return currentTheme().colors[index]; }

TEST(SplashScene, PixelUnitFollowsTheViewport) {
  // Star 1 is dim (c8) and lit at first: an l x l square at (0.919 W, 0.571 x 0.65 H).
  struct Case {
    float w, h, unit;
  } cases[] = {{480, 360, 2}, {1280, 800, 5}, {1920, 1080, 7}, {200, 100, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    Scene scene(ImVec2(c.w, c.h));
    scene.at(0);
    EXPECT_TRUE(filledSquare(ImVec2(0.919f * c.w, 0.571f * c.h * 0.65f), c.unit, role(8)));
  }
}

TEST(SplashScene, TheCharacterWalksInAndStands) {
  Scene scene(ImVec2(1280, 800));
  // The unit is 5 pixels, the figure's 1.6 x 5 = 8; standing, its left edge
  // is at 0.16 x 1280 = 204.8 and its left hand (skin, from cell 2) starts
  // 16 pixels further; its 24 cells end on the horizon at 608, so its top
  // is at 416 and its head (skin, from cell 2) at 432.
  const Avatar avatar = avatarOf(Config());
  const ImU32 skin = skinColors[avatar.skin];
  scene.at(1.0, avatar);
  float walking = verticesOf(skin).min.x;
  scene.at(1.5, avatar);
  EXPECT_GT(verticesOf(skin).min.x, walking + 50);
  for (double t : {2.3, 3.0, 6.0}) {
    scene.at(t, avatar);
    EXPECT_NEAR(verticesOf(skin).min.x, 220.8, 0.01) << t;
    EXPECT_NEAR(verticesOf(skin).min.y, 432, 0.01) << t;
  }
}

TEST(SplashScene, TitleLettersOneAnEighthOfASecond) {
  Scene scene(ImVec2(1280, 800));
  // Cells of 15 pixels; the title is 65 cells wide from 640 - 487.5, its top
  // row at 160. "A" lights columns 1 to 3 of its top row, "P" (6 cells on)
  // column 0.
  const ImVec2 a(152.5f + 15, 160), p(152.5f + 6 * 15, 160);
  scene.at(0.5);
  EXPECT_FALSE(filledSquare(a, 15, role(9))) << "nothing before 0.525 s";
  scene.at(0.6);
  EXPECT_TRUE(filledSquare(a, 15, role(9)));
  EXPECT_FALSE(filledSquare(p, 15, role(9)));
  scene.at(0.8);
  EXPECT_TRUE(filledSquare(p, 15, role(9)));
  EXPECT_TRUE(filledSquare(ImVec2(p.x + 7.5f, p.y + 7.5f), 15, IM_COL32(0, 0, 0, 200))) << "its shadow";
}

TEST(SplashScene, BarFillsInFourSecondsThenThePromptBlinks) {
  Scene scene(ImVec2(1280, 800));
  // The bar: 512 pixels from 384, 24 segments of 21.33, from 688 to 713.
  auto segment = [](int i) {
    return std::make_pair(ImVec2(384 + i * 512.0f / 24 + 1, 688),
                          ImVec2(384 + (i + 1) * 512.0f / 24 - 1, 713));
  };
  scene.at(1.7);
  EXPECT_FALSE(scene.driver.shows("Client . Digipeater . iGate . Soundmodem")) << "no subtitle before 1.8 s";
  scene.at(2.0);
  EXPECT_TRUE(filledRect(segment(11).first, segment(11).second, role(10), 0.05f));
  EXPECT_TRUE(filledRect(segment(12).first, segment(12).second, role(2), 0.05f));
  EXPECT_TRUE(scene.driver.shows("LOADING..."));
  EXPECT_TRUE(scene.driver.shows("Client . Digipeater . iGate . Soundmodem"));
  scene.at(3.9);
  EXPECT_TRUE(scene.driver.shows("LOADING..."));
  scene.at(4.1);
  EXPECT_TRUE(filledRect(segment(23).first, segment(23).second, role(10), 0.05f));
  EXPECT_FALSE(scene.driver.shows("LOADING..."));
  EXPECT_FALSE(scene.driver.shows("PRESS ANY KEY")) << "the even half-second";
  scene.at(4.6);
  EXPECT_TRUE(scene.driver.shows("PRESS ANY KEY"));
}

TEST(SplashScene, EveryColourComesFromTheTheme) {
  for (int theme : {0, 3}) {
    SCOPED_TRACE(theme);
    Scene scene(ImVec2(1280, 800), theme);
    scene.at(5.0);
    EXPECT_TRUE(filledRect(ImVec2(0, 0), ImVec2(1280, 800), role(0))) << "the sky";
    EXPECT_TRUE(filledRect(ImVec2(0, 608), ImVec2(1280, 800), role(1))) << "the ground";
    EXPECT_TRUE(filledRect(ImVec2(0, 608), ImVec2(1280, 613), role(3))) << "its edge";
    EXPECT_TRUE(filledSquare(ImVec2(0.919f * 1280, 0.571f * 800 * 0.65f), 5, role(8))) << "a star";
    EXPECT_GT(verticesOf(role(10)).count, 0) << "waves and bar";
  }
}

}  // namespace
