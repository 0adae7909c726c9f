/*
 * Synthesizes the interface's sound effects as complete WAV files in memory, so no sound files are
 * needed. Each effect is a short note list that synthWav turns into a mono 8-bit square wave. The
 * result is a function-local static, built on the first request and reused, so returned references
 * and pointers stay valid until the program ends. Packet events pick their effect by kind and hand
 * it to playWav.
 */
#include "ui/sounds.h"

#include <cstdint>

#include "engine/core.h"
#include "radio/sound_player.h"
#include "ui/ui.h"

namespace {

constexpr int kLow = 108, kHigh = 148;  // 128 -/+ 20
constexpr int kHalfCycle = 11025;       // the phase step between two flips, in Hz x samples

// Appends the lowest bytes of value, least significant first, as WAV headers require: 36 in 4
// bytes becomes 24 00 00 00 in hex.
void putLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

std::string synthWav(std::span<const int> notes, int msPerNote) {
  const int perNote = msPerNote * SoundPlayer::sampleRate / 1000;
  const uint32_t dataBytes = static_cast<uint32_t>(notes.size()) * static_cast<uint32_t>(perNote);
  std::string wav;
  wav.reserve(SoundPlayer::headerBytes + dataBytes);
  wav += "RIFF";
  // The RIFF length leaves out its own first 8 bytes: 44 header bytes - 8 = 36, plus the samples.
  putLittle(wav, 36 + dataBytes, 4);
  wav += "WAVEfmt ";
  putLittle(wav, 16, 4);                       // format block length
  putLittle(wav, 1, 2);                        // PCM
  putLittle(wav, 1, 2);                        // mono
  putLittle(wav, SoundPlayer::sampleRate, 4);  // samples per second
  putLittle(wav, SoundPlayer::sampleRate, 4);  // bytes per second
  putLittle(wav, 1, 2);                        // block alignment
  putLittle(wav, 8, 2);                        // bits per sample
  wav += "data";
  putLittle(wav, dataBytes, 4);
  for (int hz : notes) {
    // Phase grows by hz per sample and the level flips at each multiple of 11025: 440 Hz flips
    // about every 25 samples. Each note restarts at phase 0, on the low level.
    for (int i = 0, phase = 0; i < perNote; i++, phase += hz)
      wav += static_cast<char>((phase / kHalfCycle) % 2 ? kHigh : kLow);
  }
  return wav;
}

const std::string& messageJingleWav() {
  static const int notes[] = {784, 988, 1175, 1568};
  static const std::string wav = synthWav(notes, 90);
  return wav;
}

const std::string& openingJingleWav() {
  static const int notes[] = {392, 523, 659, 784, 659, 784, 1047};
  static const std::string wav = synthWav(notes, 110);
  return wav;
}

const std::string& testSoundWav() {
  static const int notes[] = {523, 659, 784, 1047};
  static const std::string wav = synthWav(notes, 90);
  return wav;
}

// Null means the kind has no sound; playEventSound then stays silent.
const std::string* packetSoundWav(int eventKind) {
  switch (eventKind) {
    case Core::PacketEvent::Direct: {
      static const int notes[] = {988, 1319};
      static const std::string wav = synthWav(notes, 70);
      return &wav;
    }
    case Core::PacketEvent::ViaDigi: {
      static const int notes[] = {523, 659, 784, 1047};
      static const std::string wav = synthWav(notes, 55);
      return &wav;
    }
    case Core::PacketEvent::OwnRf: {
      static const int notes[] = {440, 330};
      static const std::string wav = synthWav(notes, 50);
      return &wav;
    }
    default:
      return nullptr;
  }
}

void Ui::playEventSound(const Core::PacketEvent& event) {
  if (const std::string* wav = packetSoundWav(event.kind)) playWav(player, core->config, *wav);
}
