/*
 * Builds sample data in memory and collects ALSA device definitions as text in config, which
 * install writes to a file and names in ALSA_CONFIG_PATH. Capture data goes to disk as soon as a
 * device is added, but ALSA can find the device only after a later install. A WAV source is
 * unpacked first and then takes the same path as raw samples. The destructor undoes the
 * environment change with the value saved by the first install.
 */
#include "tests/support/alsa_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/util.h"

namespace {

// ALSA's own configuration, loaded before the fixture's file.
const char* systemConfig() {
  static const char* candidates[] = {"/usr/share/alsa/alsa.conf", "/etc/alsa/alsa.conf"};
  for (const char* path : candidates)
    if (FILE* file = fopen(path, "r")) {
      fclose(file);
      return path;
    }
  // With neither file readable the first path is still returned, so install has a name to put in
  // front of its own file.
  return candidates[0];
}

// Goes from the last byte down, so the first byte ends up lowest: 44 AC 00 00 gives 0xAC44, 44100.
// The caller checks that at + count lies within bytes.
uint32_t little(const std::string& bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; i--) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A quoted string of the configuration syntax.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string littleBytes(uint32_t value, int count) {
  std::string out;
  for (int i = 0; i < count; i++) out += static_cast<char>((value >> (8 * i)) & 0xff);
  return out;
}

}  // namespace

std::string pcmWav(const std::string& samples, int rate, int bits, int channels) {
  uint32_t block = static_cast<uint32_t>(channels * bits / 8), size = static_cast<uint32_t>(samples.size());
  // 36 is the 44-byte header less the "RIFF" tag and the size field itself. For 16-bit mono at
  // 11025 the block is 2 and the byte rate 22050.
  return "RIFF" + littleBytes(36 + size, 4) + "WAVEfmt " + littleBytes(16, 4) + littleBytes(1, 2) +
         littleBytes(static_cast<uint32_t>(channels), 2) + littleBytes(static_cast<uint32_t>(rate), 4) +
         littleBytes(static_cast<uint32_t>(rate) * block, 4) + littleBytes(block, 2) +
         littleBytes(static_cast<uint32_t>(bits), 2) + "data" + littleBytes(size, 4) + samples;
}

std::string toneSamples(double hz, int rate, double seconds, double amplitude) {
  std::string out;
  for (int i = 0; i < static_cast<int>(seconds * rate); i++) {
    // The amplitude has to stay within 32767, the largest value an int16_t holds.
    auto s = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    out += static_cast<char>(s & 0xff);
    out += static_cast<char>((s >> 8) & 0xff);
  }
  return out;
}

AlsaFixture::~AlsaFixture() {
  if (!installed) return;
  if (hadPrevious)
    setenv("ALSA_CONFIG_PATH", previous.c_str(), 1);
  else
    unsetenv("ALSA_CONFIG_PATH");
}

void AlsaFixture::addCapture(const std::string& name, const std::string& samples, int rate, int channels,
                             double silenceSeconds) {
  std::string path = dir.file(format("capture%d.raw", captures++));
  size_t frameBytes = 2 * static_cast<size_t>(channels);
  std::string data = samples;
  // Cut to whole frames before the silence is added, or the channels would be shifted from there
  // on: 10 bytes of stereo, 4 to a frame, become 8.
  data.resize(data.size() / frameBytes * frameBytes);
  data.append(static_cast<size_t>(silenceSeconds * rate) * frameBytes, '\0');
  writeFile(path, data);
  // The "!" replaces an existing definition of the same name instead of merging with it.
  config += "pcm.!" + name + " {\n  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n  infile " +
            quoted(path) + "\n  format \"raw\"\n}\n";
}

bool AlsaFixture::addCaptureWav(const std::string& name, const std::string& wavPath, double silenceSeconds) {
  std::string wav;
  if (!readFile(wavPath, wav) || wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 ||
      wav.compare(8, 4, "WAVE") != 0)
    return false;
  int rate = 0, channels = 0, bits = 0;
  for (size_t at = 12; at + 8 <= wav.size();) {
    std::string id = wav.substr(at, 4);
    size_t size = little(wav, at + 4, 4), body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= wav.size()) {
      if (little(wav, body, 2) != 1) return false;  // PCM only
      channels = static_cast<int>(little(wav, body + 2, 2));
      rate = static_cast<int>(little(wav, body + 4, 4));
      bits = static_cast<int>(little(wav, body + 14, 2));
    } else if (id == "data") {
      // The format chunk must come before the data; otherwise channels and rate are still 0 and
      // the file is refused.
      if (bits != 16 || channels < 1 || rate < 1) return false;
      // A data size larger than the file is cut to the bytes present.
      addCapture(name, wav.substr(body, std::min(size, wav.size() - body)), rate, channels, silenceSeconds);
      return true;
    }
    // RIFF chunks are padded to an even length: a body of 5 bytes is followed by one pad byte.
    at = body + size + (size & 1);
  }
  return false;
}

void AlsaFixture::addOutput(const std::string& name, const std::string& path) {
  bool wav = path.size() >= 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
  config += "pcm.!" + name + " {\n  type file\n  slave.pcm \"null\"\n  file " + quoted(path) + "\n  format " +
            (wav ? "\"wav\"" : "\"raw\"") + "\n}\n";
}

int AlsaFixture::addDefaultOnFifo(const std::string& fifoPath, const std::string& playedPath) {
  if (mkfifo(fifoPath.c_str(), 0600) != 0) return -1;
  config += "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file " + quoted(playedPath) +
            "\n  infile " + quoted(fifoPath) + "\n  format \"raw\"\n}\n";
  // Opening for both reading and writing does not wait for a reader, and this descriptor counts as
  // a writer, so a reader sees no end of file while it is open.
  return open(fifoPath.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
}

bool AlsaFixture::install() {
  // A new file each time: ALSA reloads when the list of paths changes.
  configPath = dir.file(format("asound%d.conf", installs++));
  if (!writeFile(configPath, config)) return false;
  // Only the first install saves the old value; a later one would find the fixture's own setting
  // and restore that.
  if (!installed) {
    const char* old = getenv("ALSA_CONFIG_PATH");
    hadPrevious = old != nullptr;
    previous = old ? old : "";
  }
  installed = true;
  return setenv("ALSA_CONFIG_PATH", (std::string(systemConfig()) + ":" + configPath).c_str(), 1) == 0;
}
