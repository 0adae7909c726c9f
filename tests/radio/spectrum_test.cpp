// Spectrum analysis on synthetic samples fed directly: the FFT against a
// direct transform, windows and hops, levels, clipping, peak hold and the
// waterfall ring. No sound device is involved.
#include "radio/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "radio/fft.h"

namespace {

std::vector<int16_t> sine(double hz, double amplitude, int count, double phase = 0) {
  std::vector<int16_t> out(count);
  for (int i = 0; i < count; i++)
    out[i] = static_cast<int16_t>(
        std::lround(amplitude * std::sin(phase + 2 * M_PI * hz * i / Spectrum::sampleRate)));
  return out;
}

int loudestBin(const float* values) {
  int best = 0;
  for (int j = 1; j < Spectrum::bins; j++)
    if (values[j] > values[best]) best = j;
  return best;
}

TEST(Fft, MatchesDirectTransformInDoublePrecision) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (int n : {2, 8, 64, 1024}) {
    std::vector<std::complex<float>> x(n);
    for (auto& v : x) v = {value(random), value(random)};
    std::vector<std::complex<float>> fast = x;
    fftRadix2(fast.data(), n);
    double worst = 0;
    for (int k = 0; k < n; k++) {
      std::complex<double> sum = 0;
      for (int i = 0; i < n; i++)
        sum += std::complex<double>(x[i]) * std::polar(1.0, -2 * M_PI * static_cast<double>(k) * i / n);
      worst = std::max(worst, std::abs(sum - std::complex<double>(fast[k])));
    }
    // Random values of magnitude up to sqrt(2): bins of about sqrt(n).
    EXPECT_LT(worst, 2e-5 * n) << "n = " << n;
  }
}

TEST(Spectrum, StartsEmpty) {
  Spectrum spectrum;
  EXPECT_EQ(spectrum.capture, nullptr);
  EXPECT_EQ(spectrum.device, -1);
  EXPECT_EQ(spectrum.frames, 0u);
  EXPECT_EQ(spectrum.levelDb, -120);
  EXPECT_FALSE(spectrum.clip);
  ASSERT_EQ(spectrum.peak.size(), 372u);
  ASSERT_EQ(spectrum.waterfall.size(), 200u * 372u);
  for (float v : spectrum.waterfall) ASSERT_EQ(v, -120);
  for (float v : spectrum.peak) ASSERT_EQ(v, -120);
  ASSERT_EQ(spectrum.window.size(), 1024u);
  EXPECT_EQ(spectrum.window[0], 0);
  EXPECT_NEAR(spectrum.window[1023], 0, 1e-7);
  for (int i = 0; i < 512; i++) ASSERT_FLOAT_EQ(spectrum.window[i], spectrum.window[1023 - i]);
  EXPECT_GT(spectrum.window[511], 0.99999f);
}

TEST(Spectrum, AnalysesEveryHopOfFullWindows) {
  struct Case {
    std::vector<int> feeds;  // sample counts fed one after the other
    uint64_t frames;
    size_t pending;
  };
  const Case cases[] = {
      {{1023}, 0, 1023},      {{1023, 1}, 1, 512},   {{4096}, 7, 512},
      {{1024, 511}, 1, 1023}, {{1024, 512}, 2, 512}, {{100, 100, 824, 3000}, 6, 952},
  };
  for (const Case& c : cases) {
    Spectrum spectrum;
    std::vector<int16_t> all;
    for (int count : c.feeds) {
      std::vector<int16_t> block(count);
      for (auto& s : block) s = static_cast<int16_t>(all.size() + (&s - block.data()));
      spectrum.feed(block.data(), block.size());
      all.insert(all.end(), block.begin(), block.end());
    }
    EXPECT_EQ(spectrum.frames, c.frames);
    ASSERT_EQ(spectrum.pending.size(), c.pending);
    // What is left is the tail of what went in, in order.
    EXPECT_TRUE(std::equal(spectrum.pending.begin(), spectrum.pending.end(), all.end() - c.pending));
  }
}

TEST(Spectrum, WindowsStartEveryHop) {
  // Sample values rise by 1 per sample: the last window of 4096 samples
  // starts at 3072, so its largest magnitude is 4095.
  Spectrum spectrum;
  std::vector<int16_t> ramp(4096);
  for (int i = 0; i < 4096; i++) ramp[i] = static_cast<int16_t>(i);
  spectrum.feed(ramp.data(), ramp.size());
  EXPECT_EQ(spectrum.frames, 7u);
  EXPECT_NEAR(spectrum.levelDb, 20 * std::log10(4095 / 32768.0), 1e-4);
}

TEST(Spectrum, SilenceReadsTheFloor) {
  Spectrum spectrum;
  std::vector<int16_t> silence(1024, 0);
  spectrum.feed(silence.data(), silence.size());
  EXPECT_EQ(spectrum.levelDb, -120);
  EXPECT_FALSE(spectrum.clip);
  for (int j = 0; j < Spectrum::bins; j++) ASSERT_EQ(spectrum.row(0)[j], -120) << j;
}

TEST(Spectrum, LevelAndClipping) {
  struct Case {
    int16_t sample;
    float levelDb;
    bool clip;
  };
  const Case cases[] = {
      {-32768, 0.0f, true},
      {32767, static_cast<float>(20 * std::log10(32767 / 32768.0)), true},
      {32700, static_cast<float>(20 * std::log10(32700 / 32768.0)), true},
      {32699, static_cast<float>(20 * std::log10(32699 / 32768.0)), false},
      {-3277, static_cast<float>(20 * std::log10(3277 / 32768.0)), false},
  };
  for (const Case& c : cases) {
    Spectrum spectrum;
    std::vector<int16_t> window(1024, 0);
    window[700] = c.sample;
    spectrum.feed(window.data(), window.size());
    EXPECT_NEAR(spectrum.levelDb, c.levelDb, 1e-4) << c.sample;
    EXPECT_EQ(spectrum.clip, c.clip) << c.sample;
  }
}

TEST(Spectrum, FullScaleSineReadsZeroDecibels) {
  // At a bin's centre the Hann window leaves the full-scale sine at 0 dB.
  Spectrum spectrum;
  std::vector<int16_t> centred = sine(100 * 11025.0 / 1024, 32767, 1024);
  spectrum.feed(centred.data(), centred.size());
  EXPECT_NEAR(spectrum.row(0)[100], 0, 0.05);
  EXPECT_EQ(loudestBin(spectrum.row(0)), 100);

  // 1200 Hz lies between bins 111 and 112 (at 111.46): each reads 0 dB less
  // the Hann window's loss at its distance d from the tone,
  // sin(pi d) / (pi d (1 - d^2)).
  Spectrum tone;
  std::vector<int16_t> afsk = sine(1200, 32767, 1024, 0.3);
  tone.feed(afsk.data(), afsk.size());
  for (int j : {111, 112}) {
    double d = std::abs(j - 1200 / (11025.0 / 1024));
    double loss = 20 * std::log10(std::sin(M_PI * d) / (M_PI * d * (1 - d * d)));
    EXPECT_NEAR(tone.row(0)[j], loss, 0.1) << j;
    EXPECT_GT(tone.row(0)[j], -1.7) << j;
  }
  int loudest = loudestBin(tone.row(0));
  EXPECT_TRUE(loudest == 111 || loudest == 112) << loudest;
  EXPECT_LT(tone.row(0)[150], -60);
}

TEST(Spectrum, PeakHoldRisesAtOnce) {
  Spectrum spectrum;
  // One tenth of full scale at bin 80 reads -20 dB; the peak takes it from
  // -120 in one analysis.
  std::vector<int16_t> input = sine(80 * 11025.0 / 1024, 3276.8, 1024);
  ASSERT_EQ(spectrum.peak[80], -120);
  spectrum.feed(input.data(), input.size());
  EXPECT_NEAR(spectrum.peak[80], -20, 0.05);
}

TEST(Spectrum, PeakFallsFromMinusTwentyToMinusFifty) {
  Spectrum spectrum;
  for (float& p : spectrum.peak) p = -20;
  std::vector<int16_t> silence(1024, 0);
  spectrum.feed(silence.data(), silence.size());
  EXPECT_FLOAT_EQ(spectrum.peak[80], -50);
}

TEST(Spectrum, WaterfallRowsRunFromNewestToOldest) {
  Spectrum spectrum;
  EXPECT_EQ(spectrum.row(0), &spectrum.waterfall[199 * 372]);
  std::vector<int16_t> block(512, 0);
  // Each analysis gets its own loudness, so each row can be told apart.
  std::vector<int16_t> first = sine(80 * 11025.0 / 1024, 1000, 1024);
  spectrum.feed(first.data(), first.size());
  EXPECT_EQ(spectrum.row(0), &spectrum.waterfall[0]);
  EXPECT_EQ(spectrum.row(1), &spectrum.waterfall[199 * 372]);
  EXPECT_EQ(spectrum.row(200), spectrum.row(0));
  EXPECT_EQ(spectrum.row(-1), spectrum.row(199));
  for (int n = 1; n <= 200; n++) spectrum.feed(block.data(), block.size());
  ASSERT_EQ(spectrum.frames, 201u);
  EXPECT_EQ(spectrum.row(0), &spectrum.waterfall[0]);      // analysis 200 wrote row 0
  EXPECT_EQ(spectrum.row(199), &spectrum.waterfall[372]);  // analysis 1, the oldest kept
  // The first analysis' row is gone; the silent rows read the floor.
  EXPECT_EQ(spectrum.row(5)[80], -120);
}

}  // namespace
