// Spectrum analyser of the radio's received audio: spectrum with peak hold,
// waterfall rows, input level and clipping, for the displays under the map
// and in the bottom panel.
//
// Captures 11025 samples per second, mono, signed 16 bit from an ALSA PCM
// opened non-blocking; the owner polls it once per frame and no callback or
// thread of its own touches the device. Every 512 new samples the last 1024
// are analysed: Hann window, 1024-point FFT, 372 bins kept (0 to about
// 3994 Hz, 10.77 Hz per bin). In demo mode the owner feeds synthetic samples
// through feed instead of capturing.
//
// Interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct _snd_pcm;

struct Spectrum {
  static constexpr int sampleRate = 11025;
  static constexpr int fftSize = 1024;
  static constexpr int hop = 512;           // new samples per analysis (50 % overlap)
  static constexpr int bins = 372;          // bin j is at j * 11025 / 1024 Hz
  static constexpr int rows = 200;          // waterfall rows, about 9.3 s
  static constexpr int periodFrames = 512;  // samples taken from the device per read
  static constexpr int periods = 8;         // device buffer: 8 reads, about 0.37 s of slack

  // The open device.
  struct Capture {
    _snd_pcm* handle = nullptr;
    std::vector<int16_t> buffer;  // one read of periodFrames samples
  };

  Spectrum();
  ~Spectrum() { close(); }
  Spectrum(const Spectrum&) = delete;
  Spectrum& operator=(const Spectrum&) = delete;

  // Closes an open capture, then opens the input device id of the settings
  // (negative: ALSA's "default"). false leaves the capture closed and error
  // set; success empties error.
  bool open(int deviceId);
  // Stops and frees the capture; the analysis state stays.
  void close();
  // Feeds every sample the device has ready (at most periods reads). An
  // overrun is recovered and capture goes on; a device that fails otherwise
  // (unplugged) closes the capture with "audio input terputus".
  void poll();
  // Appends samples and analyses as often as full windows allow; afterwards
  // fewer than fftSize samples are pending.
  void feed(const int16_t* samples, size_t count);
  // The bins dB values of the waterfall row written age analyses ago
  // (0 = newest, rows - 1 = oldest kept).
  const float* row(int age) const;

  std::string error;           // empty or the translated capture error
  Capture* capture = nullptr;  // null while closed
  int device = -1;             // device id given to the last open

  // Analysis state, kept across open and close.
  std::vector<int16_t> pending;  // samples not yet consumed
  std::vector<float> peak;       // bins dB values, peak hold
  std::vector<float> waterfall;  // rows x bins dB values; analysis n writes row n % rows
  std::vector<float> window;     // fftSize Hann weights
  uint64_t frames = 0;           // analyses since construction
  float levelDb = -120;          // peak level of the last analysed window, dBFS
  bool clip = false;             // the last analysed window held a magnitude above 32699

 private:
  // Analyses the fftSize samples at s.
  void analyse(const int16_t* s);
};
