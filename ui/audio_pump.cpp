// Ui::pumpAudio: whether the radio's input is captured for the spectrum
// displays this frame, on which device, and the simulated signal of demo
// mode in its place.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/util.h"
#include "engine/core.h"
#include "ui/ui.h"

namespace {

constexpr double kCaptureRetrySeconds = 5;

// The demo signal: a 1.6 s burst every 3 s of the two AFSK tones taking
// turns nine times a second, over noise.
constexpr int kFirstDemoSamples = 220;  // silence before the first real block
constexpr double kMaxDemoSeconds = 0.2;
constexpr double kBurstPeriod = 3, kBurstLength = 1.6;
constexpr double kBurstAmplitude = 7000;
constexpr double kTurnsPerSecond = 9;
constexpr double kMarkHz = 1200, kSpaceHz = 2200;
constexpr double kTwoPi = 6.283185307;

// The noise generator's state lives as long as the process.
uint32_t demoNoise = 1;

int16_t nextNoise() {
  demoNoise = demoNoise * 1103515245u + 12345u;
  return static_cast<int16_t>(((demoNoise >> 16) & 0xffff) % 600 - 300);
}

}  // namespace

void Ui::pumpAudio() {
  const double now = nowSeconds();
  if (demo) {
    audioIn.close();
    std::vector<int16_t> block;
    if (lastDemoAudio == 0) {
      block.assign(kFirstDemoSamples, 0);
    } else {
      double seconds = std::clamp(now - lastDemoAudio, 0.0, kMaxDemoSeconds);
      block.resize(static_cast<size_t>(seconds * Spectrum::sampleRate));
      double amplitude = std::fmod(now, kBurstPeriod) < kBurstLength ? kBurstAmplitude : 0;
      double hz = static_cast<int64_t>(kTurnsPerSecond * now) % 2 ? kMarkHz : kSpaceHz;
      for (int16_t& sample : block) {
        demoTonePhase += kTwoPi * hz / Spectrum::sampleRate;
        sample = static_cast<int16_t>(nextNoise() + std::sin(demoTonePhase) * amplitude);
      }
    }
    lastDemoAudio = now;
    if (!block.empty()) audioIn.feed(block.data(), block.size());
    return;
  }

  const Config& config = core->config;
  bool wanted = spectrumTabShown || (config.tnc == kTncSoundmodem && core->modem.child.running());
  if (!wanted) {
    audioIn.close();
    return;
  }
  // The device Dire Wolf's configuration names for its input: the listed
  // one, or ALSA's default for -1.
  const int device = config.audioIn >= 0 ? config.audioIn : -1;
  if (audioIn.capture && audioIn.device != device) {
    audioIn.close();
    nextCaptureTry = 0;
  }
  if (!audioIn.capture && now >= nextCaptureTry) {
    // A device that fails is tried again 5 s later; its error stays shown.
    nextCaptureTry = now + kCaptureRetrySeconds;
    audioIn.open(device);
  }
  audioIn.poll();
}
