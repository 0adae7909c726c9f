// The device lists, their cache and the choice of the sound-effect device,
// with lists injected in place of ALSA's, and one real ALSA scan over a
// configuration written by the test.
#include "radio/audio_devices.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/config.h"
#include "common/util.h"
#include "tests/support/alsa_fixture.h"
#include "tests/support/fake_clock.h"

namespace {

// The text after CARD= is what ties names together: kBuiltIn and kBuiltInHdmi are two devices of
// one card (PCH), and kDongle (dmix, playback) and kDongleIn (dsnoop, capture) are the two
// directions of the card "Device". The cases below rely on these pairs, so a changed card id
// changes which devices count as the radio's.
const std::string kPulse = "pulse";
const std::string kPipewire = "pipewire";
const std::string kBuiltIn = "plug:'dmix:CARD=PCH,DEV=0'";
const std::string kBuiltInHdmi = "plug:'dmix:CARD=PCH,DEV=3'";
const std::string kCodec = "plug:'dmix:CARD=CODEC,DEV=0'";
const std::string kDongle = "plug:'dmix:CARD=Device,DEV=0'";
const std::string kDongleIn = "plug:'dsnoop:CARD=Device,DEV=0'";
const std::string kHeadphones = "plug:'dmix:CARD=Headphones,DEV=0'";
const std::string kGraphics = "plug:'dmix:CARD=NVidia,DEV=3'";

// Devices without descriptions.
std::vector<AudioDevice> named(const std::vector<std::string>& names) {
  std::vector<AudioDevice> out;
  for (const std::string& name : names) out.push_back({name, ""});
  return out;
}

TEST(PickSpeaker, LinuxNames) {
  // radio is an index into names, with -1 for no radio device, while radioInput is a PCM name,
  // empty for none. expected is again an index into names, and -1 means that no sound is played.
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::string configured;
    int radio;
    std::string radioInput;
    int expected;
  };
  // The rules are checked against each other by position. With the radio on index 0 of {kBuiltIn,
  // kBuiltInHdmi, kDongle}, index 1 falls out as well because it is also on card PCH, which leaves
  // 2. A configured name that is in the list is taken or silenced, but not replaced by another
  // device; one that is absent ("USB Speakers") leads to the automatic choice, which passes over
  // the codec at 0 and gives 1.
  const Case cases[] = {
      {"no radio device: the USB codec is still skipped", {kCodec, kBuiltIn}, "", -1, "", 1},
      {"the radio's card is skipped", {kBuiltIn, kCodec}, "", 1, "", 0},
      {"every device on the radio's card is skipped", {kBuiltIn, kBuiltInHdmi, kDongle}, "", 0, "", 2},
      {"the radio's input card counts as its interface", {kDongle, kBuiltIn}, "", -1, kDongleIn, 1},
      {"a sound server wins over the first card", {kBuiltIn, kPulse}, "", -1, "", 1},
      {"a radio on a sound server rules out both servers", {kPulse, kPipewire, kBuiltIn}, "", 0, "", 2},
      {"headphones win over the first card", {kGraphics, kHeadphones}, "", -1, "", 1},
      {"without a preferred name the first remaining", {kGraphics, kDongle}, "", -1, "", 0},
      {"nothing but the radio", {kCodec, kBuiltIn}, "", 1, "", -1},
      {"no devices", {}, "", -1, "", -1},
      {"a radio id beyond the list rules out nothing", {kDongle}, "", 4, "", 0},
      {"the configured device", {kPulse, kBuiltIn, kGraphics}, kGraphics, -1, "", 2},
      {"a configured codec is still taken", {kBuiltIn, kCodec}, kCodec, -1, "", 1},
      {"configured as the radio's device: silence", {kBuiltIn, kCodec}, kCodec, 1, "", -1},
      {"configured on the radio's card: silence", {kBuiltIn, kBuiltInHdmi, kPulse}, kBuiltInHdmi, 0, "", -1},
      {"configured but gone: the automatic choice", {kCodec, kBuiltIn}, "USB Speakers", 0, "", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pickSpeaker(named(c.names), c.configured, c.radio, c.radioInput), c.expected) << c.what;
}

TEST(PickSpeaker, DescriptionsCountToo) {
  // USB radio interfaces call themselves "USB Audio CODEC" in the
  // description only; the PCM name carries the card's short id.
  const std::string kUsb = "plug:'dmix:CARD=Device,DEV=0'", kUsb2 = "plug:'dmix:CARD=Device_1,DEV=0'";
  struct Case {
    const char* what;
    std::vector<AudioDevice> devices;
    int expected;
  };
  // In the second case "SPEAK 510" at index 1 is passed over for "USB Speakers" at index 2, so the
  // shorter word does not count as a speaker. The last case has its codec in lower case and still
  // expects index 1.
  const Case cases[] = {
      {"a codec by its description is skipped",
       {{kUsb, "USB Audio CODEC, USB Audio"}, {kGraphics, "HDA NVidia, HDMI 0"}},
       1},
      {"a speaker by its description wins",
       {{kGraphics, "HDA NVidia, HDMI 0"}, {kUsb, "Jabra SPEAK 510 USB, USB Audio"}, {kUsb2, "USB Speakers"}},
       2},
      {"Realtek by its description wins",
       {{kGraphics, "HDA NVidia, HDMI 0"}, {kBuiltIn, "HDA Intel PCH, ALC892 Realtek Analog"}},
       1},
      {"the description in any case", {{kUsb, "usb audio codec"}, {kUsb2, "C-Media headphone"}}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(pickSpeaker(c.devices, "", -1), c.expected) << c.what;
}

// The injected lists of the next scans.
AudioDeviceScan injected;
// Counts real runs of the scanner, which is how the cache test tells a cached answer from a fresh
// scan.
int scans = 0;
AudioDeviceScan injectedScan() {
  scans++;
  return injected;
}

// The description is built from the name, so it adds no keyword that could sway the choice, and a
// test can check that it travels with its device.
std::vector<AudioDevice> devices(const std::vector<std::string>& names) {
  std::vector<AudioDevice> out;
  for (const std::string& name : names) out.push_back({name, "description of " + name});
  return out;
}

// The scanner, the injected lists and the counter outlive a single test, so SetUp starts them
// afresh and TearDown takes the injected scanner out again for the tests that follow.
struct InjectedDevices : ::testing::Test {
  void SetUp() override {
    injected = {};
    scans = 0;
    setAudioDeviceScanner(injectedScan);
  }
  void TearDown() override { setAudioDeviceScanner(nullptr); }
  // The lists must be filled in before the scanner is set again: the next query then scans and
  // sees them. The preferred values are indexes of the device that "default" stands for in each
  // direction, -1 when unknown.
  void use(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
           int preferred = -1, int preferredInput = -1) {
    injected.inputs = devices(inputs);
    injected.outputs = devices(outputs);
    injected.preferredOutput = preferred;
    injected.preferredInput = preferredInput;
    setAudioDeviceScanner(injectedScan);  // drops the cached lists
  }
};

// Covers the step before pickSpeaker: working out from the configuration which devices belong to
// the radio. In audioIn and audioOut, -1 means "default"; preferred says which output that is.
TEST_F(InjectedDevices, SpeakerFollowsTheRadioSettings) {
  struct Case {
    const char* what;
    int tnc, audioIn, audioOut;
    bool txEnable;
    int preferred;
    std::vector<std::string> inputs, outputs;
    int expected;
  };
  const std::vector<std::string> in2 = {kDongleIn, "plug:'dsnoop:CARD=CODEC,DEV=0'"};
  // In the row with audioIn 0 and audioOut 2, the input is on card "Device", which rules out
  // kDongle at 0, and the output is kPulse itself at 2, so kBuiltIn at 1 remains. The two rows
  // with preferred 0 differ in txEnable alone: with transmit on, output 0 is the radio's and the
  // answer is 1; with it off, output 0 stays available.
  const Case cases[] = {
      {"external TNC: no radio device, the codec skipped", 1, -1, -1, true, -1, in2, {kCodec, kBuiltIn}, 1},
      {"soundmodem on device 1", 0, 1, 1, false, -1, in2, {kBuiltIn, kCodec}, 0},
      {"a negative output counts as device 0", 0, 1, -1, false, -1, {}, {kCodec, kBuiltIn, kGraphics}, 1},
      {"the radio's input card is skipped too", 0, 0, 2, false, -1, in2, {kDongle, kBuiltIn, kPulse}, 1},
      {"defaults with transmit on: the preferred device is the radio's",
       0,
       -1,
       -1,
       true,
       0,
       {},
       {kBuiltIn, kGraphics},
       1},
      {"defaults with transmit off: no device is the radio's",
       0,
       -1,
       -1,
       false,
       0,
       {},
       {kBuiltIn, kGraphics},
       0},
      {"defaults, preferred device unknown", 0, -1, -1, true, -1, {}, {kBuiltIn, kGraphics}, 0},
      {"no output devices", 0, -1, -1, false, -1, {}, {}, -1},
  };
  for (const Case& c : cases) {
    use(c.inputs, c.outputs, c.preferred);
    Config config;
    config.tnc = c.tnc;
    config.audioIn = c.audioIn;
    config.audioOut = c.audioOut;
    config.txEnable = c.txEnable;
    // The old entry shows that speakerDevice replaces the contents of names instead of appending
    // to them.
    std::vector<std::string> names = {"stale"};
    EXPECT_EQ(speakerDevice(config, names), c.expected) << c.what;
    EXPECT_EQ(names, c.outputs) << c.what;
    // speakerName must agree with the index from speakerDevice, and turns -1 into an empty name.
    EXPECT_EQ(speakerName(config), c.expected < 0 ? "" : c.outputs[c.expected]) << c.what;
  }
}

TEST_F(InjectedDevices, DefaultSideIsTheCardDefaultUses) {
  // One side set, the other "default": the radio uses the card that
  // "default" plays on or captures from, which need not be the first listed.
  const std::string kHeadset = "plug:'dmix:CARD=Headset,DEV=0'";
  const std::string kHeadsetIn = "plug:'dsnoop:CARD=Headset,DEV=0'";
  struct Case {
    const char* what;
    int audioIn, audioOut;
    int preferredOut, preferredIn;
    std::vector<std::string> inputs, outputs;
    int expected;
  };
  // First row: input 0 is on card "Device" and the default output is index 1, the headset, so
  // outputs 2 and 1 drop out and 0 is left. Taking "default" for the first listed device would
  // rule out 0 instead. Second row: output 0 is the radio's and the default input is the
  // headset's, so 0 and 1 drop out and 2 is left.
  const Case cases[] = {
      {"output default plays on the headset card",
       0,
       -1,
       1,
       -1,
       {kDongleIn},
       {kBuiltIn, kHeadset, kDongle},
       0},
      {"input default captures from the headset card",
       -1,
       0,
       -1,
       1,
       {kDongleIn, kHeadsetIn},
       {kBuiltIn, kHeadset, kGraphics},
       2},
      {"default unknown: the set side still counts", 0, -1, -1, -1, {kDongleIn}, {kDongle, kBuiltIn}, 1},
  };
  for (const Case& c : cases) {
    use(c.inputs, c.outputs, c.preferredOut, c.preferredIn);
    Config config;
    // The sound card settings matter for the radio only with the soundmodem; with an external TNC
    // they would rule out no card.
    config.tnc = kTncSoundmodem;
    config.audioIn = c.audioIn;
    config.audioOut = c.audioOut;
    std::vector<std::string> names;
    EXPECT_EQ(speakerDevice(config, names), c.expected) << c.what;
  }
}

TEST_F(InjectedDevices, SoundDeviceSetting) {
  use({kDongleIn}, {kBuiltIn, kDongle, kPulse});
  Config config;
  config.audioIn = 0;
  config.audioOut = 1;
  config.soundDevice = kBuiltIn;
  EXPECT_EQ(speakerName(config), kBuiltIn);
  config.soundDevice = kDongle;  // the radio's own output: no sounds at all
  EXPECT_EQ(speakerName(config), "");
  // A name that is not listed falls back to the automatic choice: kDongle is the radio's, and the
  // sound server wins over the built-in card.
  config.soundDevice = "plug:'dmix:CARD=Gone,DEV=0'";
  EXPECT_EQ(speakerName(config), kPulse);
}

// Any negative id reads as "default", and an id just past the end gives an empty name: with one
// input that is 1, with two outputs it is 2.
TEST_F(InjectedDevices, NamesAndIds) {
  use({kDongleIn}, {kBuiltIn, kDongle});
  EXPECT_EQ(waveInNames(), std::vector<std::string>{kDongleIn});
  EXPECT_EQ(waveOutNames(), (std::vector<std::string>{kBuiltIn, kDongle}));
  EXPECT_EQ(inputDeviceName(-1), "default");
  EXPECT_EQ(inputDeviceName(0), kDongleIn);
  EXPECT_EQ(inputDeviceName(1), "");
  EXPECT_EQ(outputDeviceName(-3), "default");
  EXPECT_EQ(outputDeviceName(1), kDongle);
  EXPECT_EQ(outputDeviceName(2), "");
  EXPECT_EQ(audioDevices().outputs[1].description, "description of " + kDongle);
}

TEST_F(InjectedDevices, ListsAreCachedForAFewSeconds) {
  FakeClock clock;
  use({kDongleIn}, {kBuiltIn});
  // Ten steps of a twentieth add up to half the cache time, so the lists are still fresh after the
  // loop. One scan serves both the input and the output names.
  for (int frame = 0; frame < 10; frame++) {
    waveInNames();
    waveOutNames();
    clock.advance(kAudioListSeconds / 20);
  }
  EXPECT_EQ(scans, 1);
  // Changed directly and not through use(), which would drop the cache and hide what is tested
  // here.
  injected.outputs = devices({kBuiltIn, kDongle});  // a device is plugged in
  EXPECT_EQ(waveOutNames().size(), 1u);
  // Half the cache time has passed already, so this brings the age just over the limit.
  clock.advance(kAudioListSeconds / 2 + 0.01);
  EXPECT_EQ(waveOutNames().size(), 2u);
  EXPECT_EQ(scans, 2);
  clock.advance(-100);  // a clock that went back does not freeze the lists
  waveOutNames();
  EXPECT_EQ(scans, 3);
}

// Runs the real scan. Both hinted devices are made known to ALSA, but only the shared one may come
// through; the machine's own cards may be listed too, so names are checked by pattern and not
// against a fixed list.
TEST(AudioDeviceScan, OffersSharedDevicesOnly) {
  AlsaFixture alsa;
  alsa.config =
      "pcm.!pipewire { type null hint { show on description \"PipeWire Sound Server\" } }\n"
      "pcm.!skelvo_plain { type null hint { show on description \"Exclusive device\" } }\n"
      "pcm.!default { type null }\n";
  ASSERT_TRUE(alsa.install());
  AudioDeviceScan scan = scanAudioDevices();
  for (const auto* list : {&scan.inputs, &scan.outputs}) {
    bool pipewire = false;
    for (const AudioDevice& device : *list) {
      pipewire |= device.name == "pipewire";
      bool shared = device.name == "pipewire" || device.name == "pulse" ||
                    device.name.rfind("plug:'dsnoop:CARD=", 0) == 0 ||
                    device.name.rfind("plug:'dmix:CARD=", 0) == 0;
      EXPECT_TRUE(shared) << device.name;
      EXPECT_EQ(device.name.find_first_of(" \""), std::string::npos) << device.name;
    }
    // Without this an empty list would pass, since the loop above would have checked nothing.
    EXPECT_TRUE(pipewire);
  }
  auto pipewire = std::find_if(scan.outputs.begin(), scan.outputs.end(),
                               [](const AudioDevice& d) { return d.name == "pipewire"; });
  EXPECT_EQ(pipewire->description, "PipeWire Sound Server");
  EXPECT_EQ(scan.preferredOutput, -1);  // not asked for
  // The servers come first; "default" is no card here, so it plays on a server.
  EXPECT_EQ(findPreferredOutput(scan.outputs), 0);
  // The null default belongs to no card, and with no sound server in the list there is nothing to
  // match it to.
  EXPECT_EQ(findPreferredOutput({{"plug:'dmix:CARD=PCH,DEV=0'", ""}}), -1);
}

// Card 63 stands for a default that cannot be opened. Listed sound servers must not be taken as a
// guess then, in either direction.
TEST(AudioDeviceScan, UnknownDefaultLeavesNoPreferredDevice) {
  AlsaFixture alsa;
  alsa.config = "pcm.!default { type hw card 63 }\n";
  ASSERT_TRUE(alsa.install());
  EXPECT_EQ(findPreferredOutput(scanAudioDevices().outputs), -1);
  EXPECT_EQ(findPreferredOutput({{"pulse", ""}, {"pipewire", ""}}), -1);
  EXPECT_EQ(findPreferredInput({{"pulse", ""}, {"pipewire", ""}}), -1);
}

TEST(AudioDeviceScan, EachDirectionOfDefaultIsAskedOnItsOwn) {
  // "default" plays on a sound server but captures from a card that does
  // not exist here, and the other way round: only that side is known.
  AlsaFixture alsa;
  alsa.config = "pcm.!default { type asym playback.pcm \"null\" capture.pcm { type hw card 63 } }\n";
  ASSERT_TRUE(alsa.install());
  // The server is at index 1, so a found side gives 1 and cannot be mistaken for a fallback to the
  // first device.
  std::vector<AudioDevice> listed = {{"plug:'dmix:CARD=PCH,DEV=0'", ""}, {"pulse", ""}};
  EXPECT_EQ(findPreferredOutput(listed), 1);
  EXPECT_EQ(findPreferredInput(listed), -1);
  alsa.config = "pcm.!default { type asym playback.pcm { type hw card 63 } capture.pcm \"null\" }\n";
  ASSERT_TRUE(alsa.install());
  EXPECT_EQ(findPreferredOutput(listed), -1);
  EXPECT_EQ(findPreferredInput(listed), 1);
}

}  // namespace
