// Sound-card devices as ALSA PCM names, and the choice of the output device
// for the interface's sound effects.
//
// The settings keep audioIn and audioOut as indexes into the lists below
// (-1 = ALSA's "default"); the listed name is what Dire Wolf's ADEVICE line,
// the spectrum capture and the sound player open. Every listed name can be
// opened by several programs at once, because Dire Wolf and the spectrum read
// the radio's input together:
//   - the sound servers whose ALSA plugins are configured, "pipewire" and
//     "pulse", first;
//   - then every card device through ALSA's sharing plugins behind a format
//     and rate converter: "plug:'dsnoop:CARD=<id>,DEV=<n>'" for capture and
//     "plug:'dmix:CARD=<id>,DEV=<n>'" for output. The names hold no spaces and
//     no double quotes, so they go into a configuration line as they stand.
//
// Interface thread and engine alike; the cache takes its own lock.
#pragma once

#include <string>
#include <vector>

struct Config;

// One device of a list.
struct AudioDevice {
  std::string name;         // ALSA PCM name, opened as it stands
  std::string description;  // first line of ALSA's description, for display ("USB Audio CODEC, USB Audio")
};

// Both lists as read from ALSA at one moment.
struct AudioDeviceScan {
  std::vector<AudioDevice> inputs;
  std::vector<AudioDevice> outputs;
  int preferredOutput = -1;  // index in outputs of the device "default" plays on; -1 unknown
  int preferredInput = -1;   // index in inputs of the device "default" captures from; -1 unknown
};

// How long a scan is reused: the interface asks for the lists every frame.
constexpr double kAudioListSeconds = 3.0;

// The lists, read again when the last scan is older than kAudioListSeconds
// (nowSeconds); the preferred devices are filled in only by the speaker rule.
AudioDeviceScan audioDevices();
// The names of the lists; a list index equals the device id of the settings.
std::vector<std::string> waveInNames();
std::vector<std::string> waveOutNames();
// The PCM name for a device id of the settings: "default" for a negative id,
// the listed name, or "" when the list has no such device.
std::string inputDeviceName(int id);
std::string outputDeviceName(int id);

// Reads both lists from ALSA now (snd_device_name_hint), bypassing the
// cache; the preferred devices stay -1.
AudioDeviceScan scanAudioDevices();
// The index in outputs of the device ALSA's "default" plays on: the first
// name on its card, or the first sound server when it is no card; -1 when
// "default" cannot be opened or has no listed device. Opens and closes
// "default", so the cache asks only when the speaker rule needs it.
int findPreferredOutput(const std::vector<AudioDevice>& outputs);
// The same for capture: the index in inputs of the device "default"
// captures from.
int findPreferredInput(const std::vector<AudioDevice>& inputs);
// Tests replace the ALSA scan (nullptr restores it); the cache is emptied.
// An injected scan's preferred devices are taken as they stand.
void setAudioDeviceScanner(AudioDeviceScan (*scan)());

// The output device for sound effects from the config and the current lists,
// or -1 when there is none; names receives the output names it chose from.
int speakerDevice(const Config& config, std::vector<std::string>& names);
// The sound-effect device among the output devices: the one of the
// configured name when it is listed (-1 when that is the radio's interface),
// else the automatic choice, which skips "CODEC" and prefers "SPEAKER",
// "REALTEK" and "HEADPHONE" in the name or the description. The radio's
// interface is every name on the same card as the output device radio (-1:
// none) or as the input name radioInput (empty: none); the sound servers
// count as one interface.
int pickSpeaker(const std::vector<AudioDevice>& devices, const std::string& configured, int radio,
                const std::string& radioInput = "");
// The name of the device speakerDevice picks; empty when none.
std::string speakerName(const Config& config);
