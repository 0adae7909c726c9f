// The spectrum capture on real ALSA devices without sound hardware: a
// file-plugin capture device playing a generated tone, the null device, and
// devices that cannot be opened.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "radio/audio_devices.h"
#include "radio/spectrum.h"
#include "tests/support/alsa_fixture.h"

namespace {

// The one input device of the injected list is the test's own.
AudioDeviceScan rigInput() {
  AudioDeviceScan scan;
  scan.inputs.push_back({"skelvo_rx", "test capture"});
  return scan;
}

struct Capture : ::testing::Test {
  void SetUp() override { setAudioDeviceScanner(rigInput); }
  void TearDown() override { setAudioDeviceScanner(nullptr); }
  AlsaFixture alsa;
};

// Polls like the interface does, frame after frame, until n analyses ran.
bool pollUntil(Spectrum& spectrum, uint64_t frames) {
  for (int frame = 0; frame < 1000 && spectrum.capture && spectrum.frames < frames; frame++) spectrum.poll();
  return spectrum.frames >= frames;
}

TEST_F(Capture, ToneShowsInItsBin) {
  std::string samples = toneSamples(1200, 11025, 1.0, 16384);
  alsa.addCapture("skelvo_rx", samples, 11025);
  ASSERT_TRUE(alsa.install());
  Spectrum spectrum;
  ASSERT_TRUE(spectrum.open(0)) << spectrum.error;
  EXPECT_EQ(spectrum.device, 0);
  EXPECT_TRUE(spectrum.error.empty());
  ASSERT_TRUE(pollUntil(spectrum, 10));
  // Every sample arrived in order: what is pending is the stretch of the
  // file after the windows analysed so far.
  size_t consumed = spectrum.frames * Spectrum::hop;
  ASSERT_LE((consumed + spectrum.pending.size()) * 2, samples.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(spectrum.pending.data()), spectrum.pending.size() * 2),
            samples.substr(consumed * 2, spectrum.pending.size() * 2));
  int loudest = 0;
  for (int j = 1; j < Spectrum::bins; j++)
    if (spectrum.peak[j] > spectrum.peak[loudest]) loudest = j;
  EXPECT_TRUE(loudest == 111 || loudest == 112) << loudest;
  EXPECT_GT(spectrum.peak[loudest], -8);  // half of full scale: about -6 dB less the window's loss
  EXPECT_LT(spectrum.peak[50], -60);
  EXPECT_NEAR(spectrum.levelDb, -6.0, 0.1);
  EXPECT_FALSE(spectrum.clip);
  spectrum.close();
  EXPECT_EQ(spectrum.capture, nullptr);
  // Closing keeps what was analysed.
  EXPECT_GE(spectrum.frames, 10u);
  EXPECT_GT(spectrum.peak[loudest], -8);
}

TEST_F(Capture, DefaultDeviceForNegativeIds) {
  // A WAV file with a full-scale 2200 Hz tone on the default device.
  std::string data = toneSamples(2200, 11025, 1.0, 32767);
  ASSERT_TRUE(writeFile(alsa.dir.file("tone.wav"), pcmWav(data, 11025, 16)));
  ASSERT_TRUE(alsa.addCaptureWav("default", alsa.dir.file("tone.wav")));
  ASSERT_TRUE(alsa.install());
  Spectrum spectrum;
  ASSERT_TRUE(spectrum.open(-1)) << spectrum.error;
  ASSERT_TRUE(pollUntil(spectrum, 5));
  int loudest = 0;
  for (int j = 1; j < Spectrum::bins; j++)
    if (spectrum.row(0)[j] > spectrum.row(0)[loudest]) loudest = j;
  EXPECT_NEAR(loudest, 2200 / (11025.0 / 1024), 1) << loudest;
  EXPECT_TRUE(spectrum.clip);
}

TEST_F(Capture, NullDeviceOpensAndCloses) {
  alsa.config = "pcm.!skelvo_rx { type null }\n";
  ASSERT_TRUE(alsa.install());
  Spectrum spectrum;
  for (int round = 0; round < 3; round++) {
    ASSERT_TRUE(spectrum.open(0)) << spectrum.error;
    ASSERT_NE(spectrum.capture, nullptr);
    spectrum.poll();
    EXPECT_NE(spectrum.capture, nullptr);
    EXPECT_TRUE(spectrum.error.empty());
  }
  ASSERT_TRUE(spectrum.open(0));  // open closes the capture it had first
  spectrum.close();
  spectrum.close();  // closing twice is harmless
  EXPECT_EQ(spectrum.capture, nullptr);
  spectrum.poll();  // nothing to poll
}

TEST_F(Capture, ADeviceThatFailsWhileCapturingIsReportedLost) {
  alsa.config = "pcm.!skelvo_rx { type null }\n";
  ASSERT_TRUE(alsa.install());
  Spectrum spectrum;
  ASSERT_TRUE(spectrum.open(0)) << spectrum.error;
  // The stream stops under the analyser, as it does when the device goes.
  snd_pcm_drop(spectrum.capture->handle);
  spectrum.poll();
  EXPECT_EQ(spectrum.capture, nullptr);
  EXPECT_EQ(spectrum.error, tr("audio input terputus"));
  spectrum.poll();  // closed: nothing more happens
  EXPECT_EQ(spectrum.error, tr("audio input terputus"));
}

TEST_F(Capture, DevicesThatCannotBeOpened) {
  alsa.config = "pcm.!skelvo_rx { type hw card 63 }\n";
  ASSERT_TRUE(alsa.install());
  Spectrum spectrum;
  for (int id : {0, 5}) {  // a device that fails, and an id beyond the list
    EXPECT_FALSE(spectrum.open(id));
    EXPECT_EQ(spectrum.capture, nullptr);
    EXPECT_EQ(spectrum.device, id);
    EXPECT_EQ(spectrum.error.rfind(tr("audio input tidak bisa dibuka"), 0), 0u) << spectrum.error;
  }
  // A later open that works empties the error.
  alsa.config = "pcm.!skelvo_rx { type null }\n";
  ASSERT_TRUE(alsa.install());
  EXPECT_TRUE(spectrum.open(0));
  EXPECT_TRUE(spectrum.error.empty());
}

}  // namespace
