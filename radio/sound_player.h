// The one output voice for the interface's short sound effects: 8-bit
// unsigned mono PCM at 22050 samples per second, taken from a WAV file in
// memory whose 44-byte header is skipped, not read.
//
// The ALSA device is opened non-blocking. A sound longer than the device's
// buffer is handed over in parts: the interface calls pollPlayer once per
// frame. A new sound cuts the one playing; a sound starts as soon as its
// first samples are written.
//
// Interface thread only.
#pragma once

#include <cstddef>
#include <string>

struct Config;
struct _snd_pcm;

struct SoundPlayer {
  static constexpr int sampleRate = 22050;
  static constexpr size_t headerBytes = 44;

  _snd_pcm* handle = nullptr;  // the open device
  std::string samples;         // PCM bytes of the sound being played
  size_t written = 0;          // bytes of samples handed to the device so far
  int device = -1;             // output device id the handle was opened on
  std::string name;            // and its PCM name (ids shift when devices come and go)
};

// Plays wav on the sound-effect device (speakerDevice), opening the player
// on first use and again when the device changes. false when there is no
// device, the WAV holds no samples (it then also closes the player), or the
// device refuses the sound (the player stays open for the next one, unless
// the device was unplugged). Failures are silent.
bool playWav(SoundPlayer*& player, const Config& config, const std::string& wav);
// Hands the device the next part of the sound; nothing when all of it is
// written or there is no player.
void pollPlayer(SoundPlayer* player);
// Stops the sound, closes the device, frees the player and nulls the pointer.
void closePlayer(SoundPlayer*& player);
