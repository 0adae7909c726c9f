// The 8-bit sounds: the WAV files worked out by hand, the sounds of packet
// events, new messages and the opening played through Ui::draw onto an
// ALSA file-plugin device and compared byte for byte with what was
// synthesised, and the sound panel driven as a person would.
#include "ui/sounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "radio/audio_devices.h"
#include "radio/sound_player.h"
#include "tests/support/alsa_fixture.h"
#include "tests/ui/interface_under_test.h"
#include "ui/ui.h"

namespace {

uint32_t little32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; i--) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

int sampleAt(const std::string& wav, size_t i) { return static_cast<unsigned char>(wav[44 + i]); }

// Low-to-high steps among count samples from first: the cycles of a square wave.
int rises(const std::string& wav, size_t first, size_t count) {
  int n = 0;
  for (size_t i = first + 1; i < first + count; i++)
    n += sampleAt(wav, i - 1) == 108 && sampleAt(wav, i) == 148;
  return n;
}

// [SECTION] Synthesis

TEST(SynthWav, TestSoundIsAStandardWaveFile) {
  const std::string& wav = testSoundWav();
  // 90 ms at 22050 samples per second are 1984 samples (1984.5 cut), four notes.
  ASSERT_EQ(wav.size(), 44u + 4 * 1984);
  EXPECT_EQ(little32(wav, 4), 7972u);
  EXPECT_EQ(little32(wav, 40), 4u * 1984);
  // The same 44 bytes as a PCM WAV header written without the synthesis:
  // mono, 22050 per second, 8 bits.
  EXPECT_EQ(wav.substr(0, 44), pcmWav(wav.substr(44), 22050, 8).substr(0, 44));
  EXPECT_EQ(sampleAt(wav, 0), 108);
}

TEST(SynthWav, SquareWaveFlipsEveryHalfCycle) {
  const int notes[] = {784};
  std::string wav = synthWav(notes, 90);
  // The phase grows by 784 a sample and flips at 11025 and 22050: first
  // reached at samples 15 (11760) and 29 (22736).
  for (int i = 0; i < 15; i++) EXPECT_EQ(sampleAt(wav, i), 108) << i;
  for (int i = 15; i < 29; i++) EXPECT_EQ(sampleAt(wav, i), 148) << i;
  EXPECT_EQ(sampleAt(wav, 29), 108);
  EXPECT_TRUE(synthWav({}, 90).size() == 44 && little32(synthWav({}, 90), 4) == 36);
}

TEST(SynthWav, EveryJingleHasItsNotes) {
  struct Case {
    const char* what;
    const std::string* wav;
    std::vector<int> notes;
    int samplesPerNote;  // ms x 22050 / 1000, cut
  } cases[] = {
      {"heard directly", packetSoundWav(0), {988, 1319}, 1543},                      // 70 ms
      {"through digipeaters", packetSoundWav(1), {523, 659, 784, 1047}, 1212},       // 55 ms
      {"own transmission", packetSoundWav(3), {440, 330}, 1102},                     // 50 ms
      {"new message", &messageJingleWav(), {784, 988, 1175, 1568}, 1984},            // 90 ms
      {"opening", &openingJingleWav(), {392, 523, 659, 784, 659, 784, 1047}, 2425},  // 110 ms
      {"test", &testSoundWav(), {523, 659, 784, 1047}, 1984},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.wav, nullptr);
    ASSERT_EQ(c.wav->size(), 44 + c.notes.size() * c.samplesPerNote);
    for (size_t k = 0; k < c.notes.size(); k++) {
      // Each note starts low, and a square wave of f Hz rises f times a second.
      EXPECT_EQ(sampleAt(*c.wav, k * c.samplesPerNote), 108) << "note " << k;
      double seconds = c.samplesPerNote / 22050.0;
      EXPECT_NEAR(rises(*c.wav, k * c.samplesPerNote, c.samplesPerNote), c.notes[k] * seconds, 1)
          << "note " << k;
    }
  }
  EXPECT_EQ(packetSoundWav(2), nullptr) << "packets from APRS-IS play nothing";
  EXPECT_EQ(packetSoundWav(7), nullptr);
  EXPECT_EQ(&testSoundWav(), &testSoundWav()) << "built once";
}

// [SECTION] Played through Ui::draw and the sound panel

struct Sounds : testing::Test {
  Core core;
  AlsaFixture alsa;
  std::string recording;
  InterfaceUnderTest screen{core};
  ImGuiDriver& driver = screen.driver;
  Ui& ui = screen.ui;
  const TempDir& folder = screen.folder;

  void SetUp() override {
    setLanguage(1);
    setAudioDeviceScanner(speakerOnly);
    record("sounds.raw");
    core.config.tnc = kTncNone;  // the speaker is nobody's, and nothing is captured
    core.config.sound = true;
  }
  void TearDown() override {
    closePlayer(ui.player);
    setAudioDeviceScanner(nullptr);
  }
  // The speaker writes what it is given to a new file.
  void record(const std::string& name) {
    closePlayer(ui.player);
    recording = alsa.dir.file(name);
    alsa.config.clear();
    alsa.addOutput("skelvo_speaker", recording);
    ASSERT_TRUE(alsa.install());
  }
  // Everything played since record(), once the device is closed.
  std::string played() {
    closePlayer(ui.player);
    std::string bytes;
    readFile(recording, bytes);
    return bytes;
  }
  static std::string samplesOf(const std::string& wav) { return wav.substr(44); }
};

TEST_F(Sounds, EachPacketEventPlaysTheJingleOfItsKind) {
  for (int kind : {0, 1, 2, 3}) {
    SCOPED_TRACE(kind);
    record(format("kind%d.raw", kind));
    Core::PacketEvent event;
    event.kind = kind;
    event.call = "YB0ABC";
    core.packetEvents.push_back(event);
    driver.frames(2);
    EXPECT_TRUE(core.packetEvents.empty());
    const std::string* wav = packetSoundWav(kind);
    EXPECT_EQ(played(), wav ? samplesOf(*wav) : "");
  }
}

TEST_F(Sounds, ANewMessagePlaysOneJinglePerFrame) {
  core.unread = 2;  // two messages in one frame
  driver.frames(3);
  EXPECT_EQ(played(), samplesOf(messageJingleWav()));
  EXPECT_EQ(ui.lastUnread, 2u);

  record("after.raw");
  core.unread = 1;  // a conversation deleted: no sound, but the count follows
  driver.frames(2);
  EXPECT_EQ(ui.lastUnread, 1u);
  core.unread = 2;
  driver.frames(2);
  EXPECT_EQ(played(), samplesOf(messageJingleWav()));
}

TEST_F(Sounds, WithSoundsOffPacketsAndMessagesAreSilent) {
  core.config.sound = false;
  core.packetEvents.push_back({});
  core.unread = 1;
  driver.frames(3);
  EXPECT_TRUE(core.packetEvents.empty());
  EXPECT_EQ(played(), "");
}

TEST_F(Sounds, TheOpeningJingleIsHandedOverWhole) {
  core.config.splash = true;  // the opening starts with the first frame
  driver.frames(30);
  ASSERT_NE(ui.player, nullptr);
  // 7 notes of 110 ms, more than the device takes at once: each frame hands
  // over the next part.
  EXPECT_EQ(ui.player->written, ui.player->samples.size());
  EXPECT_EQ(played(), samplesOf(openingJingleWav()));
}

struct SoundPanel : Sounds {
  void SetUp() override {
    Sounds::SetUp();
    core.config.sound = false;
    driver.draw = [this] {
      ImGui::Begin("look");
      ui.drawSoundPanel();
      ImGui::End();
    };
  }
  Config saved() {
    Config config;
    EXPECT_TRUE(config.load(folder.file("config.json")));
    return config;
  }
};

TEST_F(SoundPanel, TestSoundPlaysWhateverTheSwitchSays) {
  driver.frames(2);
  EXPECT_TRUE(driver.shows("8-bit sounds"));
  EXPECT_TRUE(driver.shows("Output: Test speaker  [skelvo_speaker]"));
  ASSERT_TRUE(driver.click("Test sound"));
  EXPECT_EQ(played(), samplesOf(testSoundWav()));
}

TEST_F(SoundPanel, SwitchAndSpeakerAreSavedAtOnce) {
  driver.frames(2);
  ASSERT_TRUE(driver.click("Enable sounds"));
  EXPECT_TRUE(core.config.sound);
  EXPECT_TRUE(saved().sound);

  // A combo is opened on the preview it shows.
  ASSERT_TRUE(driver.clickText("Auto"));
  EXPECT_TRUE(driver.find("Auto"));
  ASSERT_TRUE(driver.click("Test speaker  [skelvo_speaker]"));
  EXPECT_EQ(core.config.soundDevice, "skelvo_speaker");
  EXPECT_EQ(saved().soundDevice, "skelvo_speaker");
  EXPECT_TRUE(driver.shows("Test speaker")) << "the preview names the device";

  ASSERT_TRUE(driver.clickText("Test speaker"));
  ASSERT_TRUE(driver.click("Auto"));
  EXPECT_EQ(core.config.soundDevice, "");
  EXPECT_EQ(saved().soundDevice, "");
}

TEST_F(SoundPanel, OnlyTheRadiosDeviceLeavesItSilent) {
  core.config.tnc = kTncSoundmodem;
  core.config.audioOut = 0;  // the soundmodem plays on the one device
  driver.frames(2);
  EXPECT_TRUE(driver.shows("Silent: no speaker other than the radio's audio device."));
  EXPECT_FALSE(driver.shows("Output:"));
  ASSERT_TRUE(driver.click("Test sound"));
  EXPECT_EQ(ui.player, nullptr) << "the button is disabled";
  EXPECT_EQ(played(), "");
}

}  // namespace
