// The sound-effect voice on real ALSA devices without sound hardware:
// file-plugin outputs that record every byte played, the null device, and
// devices that cannot be opened.
#include "radio/sound_player.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include "common/config.h"
#include "common/util.h"
#include "radio/audio_devices.h"
#include "tests/support/alsa_fixture.h"

namespace {

// A WAV file of 8-bit samples as the sound synthesis makes them.
std::string wavOf(const std::string& samples) { return pcmWav(samples, SoundPlayer::sampleRate, 8); }

// A square wave of note hz, starting low, as the jingles are built.
std::string square(int hz, int count) {
  std::string out;
  for (int i = 0, p = 0; i < count; i++, p += hz) out += static_cast<char>((p / 11025) % 2 ? 148 : 108);
  return out;
}

std::vector<std::string> outputs;
AudioDeviceScan injected() {
  AudioDeviceScan scan;
  for (const std::string& name : outputs) scan.outputs.push_back({name, name});
  return scan;
}

struct Player : ::testing::Test {
  void SetUp() override { use({"skelvo_speaker"}); }
  void TearDown() override {
    closePlayer(player);
    setAudioDeviceScanner(nullptr);
  }
  void use(const std::vector<std::string>& names) {
    outputs = names;
    setAudioDeviceScanner(injected);
  }
  // Polls as the interface would until the whole sound went to the device.
  void playOut() {
    for (int frame = 0; frame < 100 && player && player->written < player->samples.size(); frame++)
      pollPlayer(player);
    ASSERT_TRUE(player);
    ASSERT_EQ(player->written, player->samples.size());
  }
  std::string recorded(const std::string& path) {
    std::string bytes;
    readFile(path, bytes);
    return bytes;
  }
  AlsaFixture alsa;
  Config config;  // the default soundmodem settings: no device is the radio's
  SoundPlayer* player = nullptr;
};

TEST_F(Player, DeviceReceivesTheSamplesAfterTheHeader) {
  std::string path = alsa.dir.file("speaker.raw");
  alsa.addOutput("skelvo_speaker", path);
  ASSERT_TRUE(alsa.install());
  // The opening jingle's length: longer than the device's buffer.
  std::string samples = square(392, 2425) + square(523, 2425) + square(659, 2425) + square(784, 2425) +
                        square(659, 2425) + square(784, 2425) + square(1047, 2425);
  ASSERT_TRUE(playWav(player, config, wavOf(samples)));
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->device, 0);
  EXPECT_EQ(player->name, "skelvo_speaker");
  EXPECT_EQ(player->samples, samples);
  playOut();
  closePlayer(player);
  EXPECT_EQ(player, nullptr);
  EXPECT_EQ(recorded(path), samples);
}

TEST_F(Player, ANewSoundReplacesTheOldOne) {
  std::string path = alsa.dir.file("speaker.raw");
  alsa.addOutput("skelvo_speaker", path);
  ASSERT_TRUE(alsa.install());
  std::string first = square(988, 1543) + square(1319, 1543), second = square(440, 1102) + square(330, 1102);
  ASSERT_TRUE(playWav(player, config, wavOf(first)));
  SoundPlayer* opened = player;
  ASSERT_TRUE(playWav(player, config, wavOf(second)));
  EXPECT_EQ(player, opened);  // the same device stays open
  EXPECT_EQ(player->samples, second);
  playOut();
  closePlayer(player);
  // The second sound reached the device whole, after what was played of the
  // first (this device takes every sample at once, so all of it).
  std::string bytes = recorded(path);
  ASSERT_GE(bytes.size(), second.size());
  EXPECT_EQ(bytes.substr(bytes.size() - second.size()), second);
  EXPECT_LE(bytes.size(), first.size() + second.size());
}

TEST_F(Player, AShortSoundStartsAtOnce) {
  alsa.config = "pcm.!skelvo_speaker { type null }\n";
  ASSERT_TRUE(alsa.install());
  ASSERT_TRUE(playWav(player, config, wavOf(square(1047, 200))));
  // Far less than the device's buffer, and yet not waiting to be started.
  EXPECT_NE(snd_pcm_state(player->handle), SND_PCM_STATE_PREPARED);
}

TEST_F(Player, HeaderOnlyOrNoDeviceClosesThePlayer) {
  alsa.config = "pcm.!skelvo_speaker { type null }\n";
  ASSERT_TRUE(alsa.install());
  ASSERT_TRUE(playWav(player, config, wavOf(square(523, 100))));
  EXPECT_FALSE(playWav(player, config, wavOf("")));  // exactly 44 bytes
  EXPECT_EQ(player, nullptr);
  ASSERT_TRUE(playWav(player, config, wavOf(square(523, 1))));  // 45 bytes
  use({});
  EXPECT_FALSE(playWav(player, config, wavOf(square(523, 100))));
  EXPECT_EQ(player, nullptr);
  closePlayer(player);  // nothing to close
}

TEST_F(Player, ReopensWhenTheChosenDeviceChanges) {
  std::string first = alsa.dir.file("first.raw"), second = alsa.dir.file("second.raw");
  alsa.addOutput("skelvo_speaker", first);
  alsa.addOutput("skelvo_other", second);
  ASSERT_TRUE(alsa.install());
  std::string a = square(784, 500), b = square(988, 700);
  ASSERT_TRUE(playWav(player, config, wavOf(a)));
  use({"skelvo_gone", "skelvo_other"});  // the configured speaker is now device 1
  config.soundDevice = "skelvo_other";
  ASSERT_TRUE(playWav(player, config, wavOf(b)));
  EXPECT_EQ(player->name, "skelvo_other");
  EXPECT_EQ(player->device, 1);
  playOut();
  closePlayer(player);
  EXPECT_EQ(recorded(first), a);
  EXPECT_EQ(recorded(second), b);
}

TEST_F(Player, ADeviceThatCannotBeOpenedPlaysNothing) {
  alsa.config = "pcm.!skelvo_speaker { type hw card 63 }\n";
  ASSERT_TRUE(alsa.install());
  EXPECT_FALSE(playWav(player, config, wavOf(square(523, 100))));
  EXPECT_EQ(player, nullptr);
  pollPlayer(player);
}

TEST_F(Player, TheRadioOutputIsNeverTheSpeaker) {
  alsa.config = "pcm.!skelvo_speaker { type null }\n";
  ASSERT_TRUE(alsa.install());
  config.tnc = kTncSoundmodem;
  config.audioOut = 0;  // the only device is the soundmodem's
  EXPECT_FALSE(playWav(player, config, wavOf(square(523, 100))));
  EXPECT_EQ(player, nullptr);
}

}  // namespace
