/*
 * Turns 16-bit audio samples into waterfall rows in dB, a decaying peak curve and an input level.
 * poll reads the device and hands each block to feed, which cuts overlapping windows out of
 * pending and has analyse process them; row then finds a result by its age from the frames
 * counter. poll does nothing until open has succeeded, while feed works without a device.
 */
#include "radio/spectrum.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "common/translate.h"
#include "common/util.h"
#include "radio/audio_devices.h"
#include "radio/fft.h"

namespace {

constexpr float kFloorDb = -120.0f;
// 20 * log10(1e-6) is -120, so digital silence gives kFloorDb instead of minus infinity.
constexpr float kFloor = 1e-6f;  // inside every logarithm: -120 dB
constexpr int kClipLevel = 32699;

float decibels(float ratio) { return 20.0f * std::log10(std::max(kFloor, ratio)); }

// Capture parameters: the fixed format and a buffer of `periods` reads.
// Returns an ALSA error code.
int configure(snd_pcm_t* pcm) {
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  int err = snd_pcm_hw_params_any(pcm, hw);
  if (err >= 0) err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (err >= 0) err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16);
  if (err >= 0) err = snd_pcm_hw_params_set_channels(pcm, hw, 1);
  // The rate must match exactly, because the bin frequencies follow from it; period and buffer
  // sizes below may be rounded by the device.
  if (err >= 0) err = snd_pcm_hw_params_set_rate(pcm, hw, Spectrum::sampleRate, 0);
  snd_pcm_uframes_t period = Spectrum::periodFrames;
  snd_pcm_uframes_t buffer = Spectrum::periodFrames * Spectrum::periods;
  if (err >= 0) err = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
  if (err >= 0) err = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
  if (err >= 0) err = snd_pcm_hw_params(pcm, hw);
  return err;
}

// After an overrun or a suspend: prepared again (or resumed) and running.
bool restart(snd_pcm_t* pcm, int err) {
  if (snd_pcm_recover(pcm, err, 1) < 0) return false;
  // Recovery from an overrun leaves the stream prepared but not running, so it is started here; a
  // resumed stream needs no start.
  return snd_pcm_state(pcm) != SND_PCM_STATE_PREPARED || snd_pcm_start(pcm) >= 0;
}

}  // namespace

// Everything starts at the floor, so rows not yet written read as silence.
Spectrum::Spectrum()
    : peak(bins, kFloorDb), waterfall(static_cast<size_t>(rows) * bins, kFloorDb), window(fftSize) {
  for (int i = 0; i < fftSize; i++)
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (fftSize - 1)));
}

bool Spectrum::open(int deviceId) {
  close();
  device = deviceId;
  error.clear();
  std::string name = inputDeviceName(deviceId);
  if (name.empty()) {
    error = std::string(tr("audio input tidak bisa dibuka")) + format(" (#%d)", deviceId);
    return false;
  }
  snd_pcm_t* pcm = nullptr;
  int err = snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  if (err >= 0) err = configure(pcm);
  if (err >= 0) err = snd_pcm_start(pcm);
  if (err < 0) {
    // pcm is still null when the open itself failed, but set when a later step did.
    if (pcm) snd_pcm_close(pcm);
    error = std::string(tr("audio input tidak bisa dibuka")) + " (" + name + ": " + snd_strerror(err) + ")";
    return false;
  }
  capture = new Capture;
  capture->handle = pcm;
  capture->buffer.resize(periodFrames);
  return true;
}

void Spectrum::close() {
  if (!capture) return;
  snd_pcm_drop(capture->handle);
  snd_pcm_close(capture->handle);
  delete capture;
  capture = nullptr;
}

void Spectrum::poll() {
  // The failure path closes the capture without returning, and the test of capture then ends the
  // loop.
  for (int i = 0; capture && i < periods; i++) {
    snd_pcm_sframes_t got = snd_pcm_readi(capture->handle, capture->buffer.data(), periodFrames);
    if (got > 0) {
      feed(capture->buffer.data(), static_cast<size_t>(got));
      continue;
    }
    if (got == 0 || got == -EAGAIN) return;
    // An overrun (frames too slow) or a suspend: start again and go on.
    if ((got == -EPIPE || got == -ESTRPIPE) && restart(capture->handle, static_cast<int>(got))) continue;
    close();
    error = tr("audio input terputus");
  }
}

void Spectrum::feed(const int16_t* samples, size_t count) {
  pending.insert(pending.end(), samples, samples + count);
  size_t start = 0;
  // With reads of 512 samples, the first only fills pending. The second makes 1024, giving one
  // analysis and start = 512; the 512 samples left become the first half of the next window.
  while (pending.size() - start >= static_cast<size_t>(fftSize)) {
    analyse(pending.data() + start);
    start += hop;
  }
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(start));
}

void Spectrum::analyse(const int16_t* s) {
  int largest = 0;
  // Widened to int, since the magnitude of -32768 does not fit in 16 bits. A largest value of
  // 16384 gives about -6 dB.
  for (int i = 0; i < fftSize; i++) largest = std::max(largest, std::abs(static_cast<int>(s[i])));
  levelDb = decibels(largest / 32768.0f);
  clip = largest > kClipLevel;

  std::vector<std::complex<float>> x(fftSize);
  for (int i = 0; i < fftSize; i++) x[i] = {s[i] / 32768.0f * window[i], 0.0f};
  fftRadix2(x.data(), fftSize);

  float* out = &waterfall[static_cast<size_t>(frames % rows) * bins];
  for (int j = 0; j < bins; j++) {
    // In an unscaled transform a full-scale sine centred on a bin reaches about 1024 / 2, halved
    // again by the Hann window's mean of 0.5: dividing by 256 puts it near 0 dB.
    float v = decibels(std::abs(x[j]) / 256.0f);
    out[j] = v;
    // Rises at once and falls by 30 % of the gap per analysis: a peak of -20 with a new value of
    // -60 becomes -32.
    peak[j] = v > peak[j] ? v : 0.7f * peak[j] + 0.3f * v;
  }
  frames++;
}

const float* Spectrum::row(int age) const {
  // Brings any age into 0 to rows - 1, negative ones too: -1 becomes 199.
  int back = ((age % rows) + rows) % rows;
  // frames already counts the newest row, hence the - 1; rows is added first so that the unsigned
  // sum cannot wrap below zero. With frames = 203 and age 0, 402 % 200 gives row 2, written by
  // analysis 202.
  size_t index = (frames % rows + rows - back + rows - 1) % rows;
  return &waterfall[index * bins];
}
