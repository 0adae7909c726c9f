#include "radio/audio_devices.h"

#include <alsa/asoundlib.h>

#include <mutex>

#include "common/config.h"
#include "common/util.h"

namespace {

// [SECTION] ALSA scan

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isSoundServer(const std::string& name) {
  return name == "pipewire" || name == "pulse" || startsWith(name, "pipewire:") || startsWith(name, "pulse:");
}

// The card id of a name with "CARD=<id>", else "".
std::string cardId(const std::string& name) {
  size_t at = name.find("CARD=");
  if (at == std::string::npos) return "";
  at += 5;
  size_t end = name.find_first_of(",'\"}", at);
  return name.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string hintText(void* hint, const char* id) {
  char* value = snd_device_name_get_hint(hint, id);
  if (!value) return "";
  std::string text(value);
  free(value);
  return text;
}

// The id of the card "default" plays on or captures from, "" when that is
// no card (a sound server); false when it cannot be opened or its card not
// named.
bool defaultCard(snd_pcm_stream_t stream, std::string& id) {
  id.clear();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", stream, SND_PCM_NONBLOCK) < 0) return false;
  snd_pcm_info_t* info;
  snd_pcm_info_alloca(&info);
  int err = snd_pcm_info(pcm, info);
  int card = err >= 0 ? snd_pcm_info_get_card(info) : -1;
  snd_pcm_close(pcm);
  if (err < 0) return false;
  if (card < 0) return true;
  snd_ctl_t* ctl = nullptr;
  if (snd_ctl_open(&ctl, format("hw:%d", card).c_str(), SND_CTL_NONBLOCK) < 0) return false;
  snd_ctl_card_info_t* cardInfo;
  snd_ctl_card_info_alloca(&cardInfo);
  err = snd_ctl_card_info(ctl, cardInfo);
  if (err >= 0) id = snd_ctl_card_info_get_id(cardInfo);
  snd_ctl_close(ctl);
  return err >= 0;
}

// The index of the device "default" uses for stream: the first listed name
// on its card, or the first sound server when it is no card; -1 unknown.
int findPreferred(const std::vector<AudioDevice>& devices, snd_pcm_stream_t stream) {
  std::string card;
  if (!defaultCard(stream, card)) return -1;
  for (size_t i = 0; i < devices.size(); i++) {
    const std::string& name = devices[i].name;
    if (card.empty() ? isSoundServer(name) : cardId(name) == card) return static_cast<int>(i);
  }
  return -1;
}

// [SECTION] Cache

struct Cache {
  std::mutex mutex;
  AudioDeviceScan (*scanner)() = nullptr;  // null: ALSA
  AudioDeviceScan scan;
  double scannedAt = 0;         // nowSeconds of the scan
  bool valid = false;           // scan holds the lists
  bool preferredKnown = false;  // the preferred devices have been asked for these lists
};

Cache& cache() {
  static Cache instance;
  return instance;
}

// The lists, rescanned when stale. The preferred output is found only when
// asked for, since finding it opens the default device.
AudioDeviceScan cachedScan(bool withPreferred) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  double now = nowSeconds();
  if (!c.valid || now - c.scannedAt >= kAudioListSeconds || now < c.scannedAt) {
    c.scan = c.scanner ? c.scanner() : scanAudioDevices();
    c.scannedAt = now;
    c.valid = true;
    c.preferredKnown = c.scanner != nullptr;
  }
  if (withPreferred && !c.preferredKnown) {
    c.scan.preferredOutput = findPreferredOutput(c.scan.outputs);
    c.scan.preferredInput = findPreferredInput(c.scan.inputs);
    c.preferredKnown = true;
  }
  return c.scan;
}

std::string nameAt(const std::vector<AudioDevice>& devices, int id) {
  if (id < 0) return "default";
  return static_cast<size_t>(id) < devices.size() ? devices[id].name : "";
}

std::vector<std::string> namesOf(const std::vector<AudioDevice>& devices) {
  std::vector<std::string> names;
  names.reserve(devices.size());
  for (const AudioDevice& device : devices) names.push_back(device.name);
  return names;
}

// [SECTION] Speaker rule

// Names on one sound card share a key; the sound servers share one too, as
// they play wherever the desktop sends them.
std::string interfaceKey(const std::string& name) {
  if (isSoundServer(name)) return "server";
  std::string card = cardId(name);
  return card.empty() ? name : "card:" + card;
}

bool contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// Dire Wolf is given both sides by name once one is set; a side left at -1
// is then "default", wherever that plays or captures.
bool oneSideSet(const Config& config) { return config.audioIn >= 0 || config.audioOut >= 0; }

// The radio's output id from the settings and the current scan.
int radioOutput(const Config& config, const AudioDeviceScan& scan) {
  if (config.tnc != kTncSoundmodem) return -1;
  if (oneSideSet(config)) return config.audioOut >= 0 ? config.audioOut : scan.preferredOutput;
  return config.txEnable ? scan.preferredOutput : -1;
}

std::string radioInput(const Config& config, const AudioDeviceScan& scan) {
  if (config.tnc != kTncSoundmodem || !oneSideSet(config)) return "";
  int id = config.audioIn >= 0 ? config.audioIn : scan.preferredInput;
  return id >= 0 && static_cast<size_t>(id) < scan.inputs.size() ? scan.inputs[id].name : "";
}

// Whether "default" has to be asked where it plays or captures.
bool needsPreferred(const Config& config) {
  if (config.tnc != kTncSoundmodem) return false;
  return oneSideSet(config) ? config.audioIn < 0 || config.audioOut < 0 : config.txEnable;
}

}  // namespace

AudioDeviceScan scanAudioDevices() {
  AudioDeviceScan scan;
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0) return scan;
  std::vector<AudioDevice> serverIn, serverOut;
  for (void** hint = hints; *hint; hint++) {
    std::string name = hintText(*hint, "NAME");
    std::string io = hintText(*hint, "IOID");  // "Input", "Output" or empty for both
    std::string description = hintText(*hint, "DESC");
    description = description.substr(0, description.find('\n'));
    bool input = io.empty() || io == "Input", output = io.empty() || io == "Output";
    if (name == "pipewire" || name == "pulse") {
      if (input) serverIn.push_back({name, description});
      if (output) serverOut.push_back({name, description});
    } else if (input && startsWith(name, "dsnoop:CARD=")) {
      scan.inputs.push_back({"plug:'" + name + "'", description});
    } else if (output && startsWith(name, "dmix:CARD=")) {
      scan.outputs.push_back({"plug:'" + name + "'", description});
    }
  }
  snd_device_name_free_hint(hints);
  scan.inputs.insert(scan.inputs.begin(), serverIn.begin(), serverIn.end());
  scan.outputs.insert(scan.outputs.begin(), serverOut.begin(), serverOut.end());
  return scan;
}

int findPreferredOutput(const std::vector<AudioDevice>& outputs) {
  return findPreferred(outputs, SND_PCM_STREAM_PLAYBACK);
}

int findPreferredInput(const std::vector<AudioDevice>& inputs) {
  return findPreferred(inputs, SND_PCM_STREAM_CAPTURE);
}

void setAudioDeviceScanner(AudioDeviceScan (*scan)()) {
  Cache& c = cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.scanner = scan;
  c.valid = false;
}

AudioDeviceScan audioDevices() { return cachedScan(false); }

std::vector<std::string> waveInNames() { return namesOf(audioDevices().inputs); }
std::vector<std::string> waveOutNames() { return namesOf(audioDevices().outputs); }
std::string inputDeviceName(int id) { return nameAt(audioDevices().inputs, id); }
std::string outputDeviceName(int id) { return nameAt(audioDevices().outputs, id); }

int pickSpeaker(const std::vector<AudioDevice>& devices, const std::string& configured, int radio,
                const std::string& radioInput) {
  std::vector<std::string> radioKeys;
  if (radio >= 0 && static_cast<size_t>(radio) < devices.size())
    radioKeys.push_back(interfaceKey(devices[radio].name));
  if (!radioInput.empty()) radioKeys.push_back(interfaceKey(radioInput));
  auto isRadio = [&](int id) {
    if (id == radio) return true;
    std::string key = interfaceKey(devices[id].name);
    for (const std::string& radioKey : radioKeys)
      if (key == radioKey) return true;
    return false;
  };
  int count = static_cast<int>(devices.size());
  if (!configured.empty()) {
    for (int id = 0; id < count; id++)
      if (devices[id].name == configured) return isRadio(id) ? -1 : id;
  }
  int first = -1;
  for (int id = 0; id < count; id++) {
    // USB radio interfaces often say "USB Audio CODEC" only in the description.
    std::string words = toUpper(devices[id].name + " " + devices[id].description);
    if (isRadio(id) || contains(words, "CODEC")) continue;
    if (isSoundServer(devices[id].name) || contains(words, "SPEAKER") || contains(words, "REALTEK") ||
        contains(words, "HEADPHONE"))
      return id;
    if (first < 0) first = id;
  }
  return first;
}

int speakerDevice(const Config& config, std::vector<std::string>& names) {
  AudioDeviceScan scan = cachedScan(needsPreferred(config));
  names = namesOf(scan.outputs);
  return pickSpeaker(scan.outputs, config.soundDevice, radioOutput(config, scan), radioInput(config, scan));
}

std::string speakerName(const Config& config) {
  std::vector<std::string> names;
  int id = speakerDevice(config, names);
  return id < 0 ? "" : names[id];
}
