// ALSA sound devices for tests on machines without sound hardware.
//
// An AlsaFixture writes an ALSA configuration into a temporary folder and
// points ALSA_CONFIG_PATH at the system's alsa.conf followed by that file,
// so this process and every child started afterwards (Dire Wolf, aplay,
// arecord) open its devices by name. ALSA notices the changed variable at
// its next open; the destructor restores the previous value.
//
//   AlsaFixture alsa;
//   alsa.addCapture("radio_rx", samples, 11025);            // raw S16_LE mono
//   alsa.addCaptureWav("modem_rx", dir.file("packets.wav"));  // e.g. from gen_packets
//   alsa.addOutput("speaker", alsa.dir.file("out.raw"));      // bytes as played
//   ASSERT_TRUE(alsa.install());
//
// The devices are ALSA file plugins over the null device, so they run
// without real-time pacing: a capture device delivers the file's samples as
// fast as the program reads them, then silence; an output device takes
// everything at once. Open them in the file's own format (signed 16-bit
// little-endian, the rate and channel count given) - the devices accept any
// format without complaint, and ALSA's format and rate converters lose
// samples over an unpaced device, so there is no converter in front.
// A device may be named "default": it then replaces ALSA's default device.
// Further devices can be written into config directly before install.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

// A PCM WAV file holding samples (raw little-endian frames) of channels
// channels of bits bits at rate: for addCaptureWav, for sounds to play, and
// for what an output device recorded.
std::string pcmWav(const std::string& samples, int rate, int bits, int channels = 1);
// Raw signed 16-bit little-endian mono samples of a sine of hz at rate,
// seconds long, of the given peak amplitude, starting at phase 0.
std::string toneSamples(double hz, int rate, double seconds, double amplitude);

struct AlsaFixture {
  AlsaFixture() = default;
  ~AlsaFixture();
  AlsaFixture(const AlsaFixture&) = delete;
  AlsaFixture& operator=(const AlsaFixture&) = delete;

  // Capture device name playing samples: raw signed 16-bit little-endian
  // frames of channels channels at rate, followed by silenceSeconds of
  // silence (after the end a reader sees its own last buffer again, so the
  // silence keeps that quiet).
  void addCapture(const std::string& name, const std::string& samples, int rate, int channels = 1,
                  double silenceSeconds = 2.0);
  // The same from a 16-bit PCM WAV file (its rate and channels); false when
  // it is not one.
  bool addCaptureWav(const std::string& name, const std::string& wavPath, double silenceSeconds = 2.0);
  // Output device name writing what the program plays to path: the bytes as
  // written, or for a path ending in ".wav" a WAV file whose header gives the
  // format the program opened.
  void addOutput(const std::string& name, const std::string& path);
  // ALSA's "default" both ways, as a soundmodem under test uses it: capture
  // reads the FIFO made at fifoPath, playback writes to playedPath. Returns
  // a descriptor that holds the FIFO open for writing (the caller closes
  // it), so the reader waits until the test writes audio; -1 on failure.
  int addDefaultOnFifo(const std::string& fifoPath, const std::string& playedPath);
  // Writes the configuration and sets ALSA_CONFIG_PATH; false when the file
  // cannot be written. May be called again after config changed.
  bool install();

  TempDir dir;             // the configurations and the capture files
  std::string config;      // the configuration text so far
  std::string configPath;  // the file written by the last install
  bool installed = false;
  bool hadPrevious = false;  // ALSA_CONFIG_PATH before install, restored at the end
  std::string previous;
  int captures = 0;
  int installs = 0;
};
