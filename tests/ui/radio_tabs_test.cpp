// The radio settings tabs and the bottom pane's radio tab without a window,
// driven through the test hooks: the "Mode & Radio" rules, the radio model
// list read in the background from a stand-in rigctld and from the real one,
// the "Radio CAT" fields, and Hamlib's dummy radio (rigctld -m 1) set from
// both tabs and read back with rigctl.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "radio/audio_devices.h"
#include "tests/support/alsa_fixture.h"
#include "tests/support/direwolf_tools.h"
#include "tests/support/fake_clock.h"
#include "tests/support/own_port_rigctld.h"
#include "tests/support/process.h"
#include "tests/support/program_dir.h"
#include "tests/ui/interface_under_test.h"
#include "ui/ui.h"

namespace {

AudioDeviceScan testDevices() {
  AudioDeviceScan scan;
  scan.inputs.push_back({"skelvo_rx", "Radio in"});
  scan.inputs.push_back({"skelvo_rx2", "Other in"});
  scan.outputs.push_back({"skelvo_tx", "Radio out"});
  return scan;
}

struct RadioTabs : InterfaceTest {
  RadioTabs() : InterfaceTest(ImVec2(1000, 700)) {}
  std::function<void()> body;

  void SetUp() override {
    setLanguage(1);
    setAudioDeviceScanner(testDevices);
    driver.draw = [this] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(1000, 700));
      ImGui::Begin("tab", nullptr, ImGuiWindowFlags_NoDecoration);
      ImGui::PushTextWrapPos(0);
      body();
      ImGui::PopTextWrapPos();
      ImGui::End();
    };
  }
  void TearDown() override { setAudioDeviceScanner(nullptr); }

  // Opens the combo showing preview (a combo reports no label to the test
  // hooks) and picks item.
  bool choose(std::string_view preview, std::string_view item) {
    return driver.clickText(preview) && driver.click(item);
  }
  // Frames until the CAT tab's model list has been read (at most 20 s of
  // real time); the line saying it loads then goes, and the layout holds.
  bool listRead() {
    return waitReal([this] { return !ui.rigModelsTask.valid(); }, 20, [this] { driver.frames(); });
  }
  Config saved() {
    Config config;
    EXPECT_TRUE(config.load(folder.file("config.json")));
    return config;
  }
};

// [SECTION] Mode & Radio

struct ModeRadioTab : RadioTabs {
  void SetUp() override {
    RadioTabs::SetUp();
    body = [this] { ui.drawModeRadioTab(ui.settings); };
  }
};

TEST_F(ModeRadioTab, ModemComboShowsAndStoresTheSpeeds) {
  ui.settings.modemBaud = 2400;
  driver.frames(2);
  EXPECT_TRUE(driver.shows("1200 AFSK (VHF)"));
  EXPECT_EQ(ui.settings.modemBaud, 2400) << "kept until the user picks";
  ASSERT_TRUE(choose("1200 AFSK (VHF)", "300 (HF)"));
  EXPECT_EQ(ui.settings.modemBaud, 300);
  ASSERT_TRUE(choose("300 (HF)", "9600 G3RUH"));
  EXPECT_EQ(ui.settings.modemBaud, 9600);
  EXPECT_EQ(core.config.modemBaud, 1200) << "only the copy is edited";
}

TEST_F(ModeRadioTab, SoundDevicesByIndexWithDefaultAsMinusOne) {
  ui.settings.audioIn = 5;  // beyond the two inputs
  driver.frames(2);
  EXPECT_TRUE(driver.shows("ALSA default"));
  EXPECT_EQ(ui.settings.audioIn, 5);
  ASSERT_TRUE(choose("ALSA default", "Other in  [skelvo_rx2]"));  // the input combo comes first
  EXPECT_EQ(ui.settings.audioIn, 1);
  EXPECT_TRUE(driver.shows("Other in  [skelvo_rx2]"));
  ASSERT_TRUE(choose("Other in  [skelvo_rx2]", "ALSA default"));
  EXPECT_EQ(ui.settings.audioIn, -1);
}

TEST_F(ModeRadioTab, PushToTalkNotesAndConflicts) {
  struct Case {
    const char* what;
    int ptt;
    bool rig;
    const char* rigPort;
    const char* pttPort;
    bool catNote, conflict, portField;
  } cases[] = {
      {"CAT without CAT control", kPttCat, false, "/dev/ttyUSB0", "/dev/ttyUSB0", true, false, false},
      {"CAT with CAT control", kPttCat, true, "/dev/ttyUSB0", "/dev/ttyUSB0", false, false, false},
      {"RTS on the CAT port", kPttSerialRts, true, "/dev/ttyUSB0", "/dev/ttyUSB0", false, true, true},
      {"DTR, both ports empty", kPttSerialDtr, true, "", "", false, true, true},
      {"another device (case matters on Linux)", kPttSerialRts, true, "/dev/ttyUSB0", "/dev/ttyusb0", false,
       false, true},
      {"same port, CAT off", kPttSerialRts, false, "/dev/ttyUSB0", "/dev/ttyUSB0", false, false, true},
      {"VOX", kPttVox, true, "/dev/ttyUSB0", "/dev/ttyUSB0", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.settings.pttType = c.ptt;
    ui.settings.rigEnable = c.rig;
    ui.settings.rigPort = c.rigPort;
    ui.settings.pttPort = c.pttPort;
    driver.frames(2);
    EXPECT_EQ(driver.shows("Turn on CAT in the CAT control tab."), c.catNote);
    EXPECT_EQ(driver.shows("The port is used by CAT."), c.conflict);
    EXPECT_EQ(driver.find("PTT port") != nullptr, c.portField);
  }
}

TEST_F(ModeRadioTab, EachRadioLinkShowsItsOwnFields) {
  struct Case {
    int tnc;
    std::vector<const char*> shown, hidden;
  } cases[] = {
      {0, {"Audio input (from radio)", "TXDELAY (ms)"}, {"KISS host", "Serial port"}},
      {1, {"KISS host", "KISS port"}, {"Audio input (from radio)", "Serial port"}},
      {2, {"Serial port", "Baud", "The TNC must already be in KISS mode."}, {"KISS host", "TXDELAY (ms)"}},
      {3, {}, {"KISS host", "Serial port", "Audio input (from radio)", "TXDELAY (ms)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tnc);
    ui.settings.tnc = c.tnc;
    driver.frames(2);
    for (const char* text : c.shown) EXPECT_TRUE(driver.shows(text)) << text;
    for (const char* text : c.hidden) EXPECT_FALSE(driver.shows(text)) << text;
    EXPECT_TRUE(driver.shows("Transmitting on amateur frequencies needs a valid amateur radio licence."));
  }
  ASSERT_TRUE(driver.click("Allow transmit (TX)"));
  EXPECT_TRUE(ui.settings.txEnable);
  EXPECT_FALSE(core.config.txEnable);
}

// [SECTION] Radio CAT

struct CatTab : RadioTabs {
  void SetUp() override {
    RadioTabs::SetUp();
    body = [this] { ui.drawCatTab(ui.settings); };
  }
};

TEST_F(CatTab, TheModelListIsReadWithoutHoldingTheFrame) {
  // A stand-in rigctld that prints the captured list once the test lets it.
  ProgramDir programs;
  std::string gate = folder.file("gate");
  ASSERT_TRUE(programs.add(
      "rigctld", "#!/bin/sh\necho run >>" + folder.file("runs") + "\nwhile [ ! -e " + gate +
                     " ]; do sleep 0.02; done\ncat " SKELVO_TEST_DATA "/radio/rigctld-list-4.5.4.txt\n"));
  ui.settings.rigModel = 3070;
  driver.frames(3);  // the frames go on while rigctld has not answered
  EXPECT_TRUE(ui.rigModelsTask.valid());
  EXPECT_TRUE(driver.shows("Loading the radio list..."));
  EXPECT_TRUE(driver.shows("Model 3070"));
  writeFile(gate, "");
  ASSERT_TRUE(listRead());
  EXPECT_EQ(ui.rigModelList.size(), 283u);
  EXPECT_TRUE(driver.shows("Icom IC-7100"));
  EXPECT_FALSE(driver.shows("Loading the radio list..."));

  // A lower-case search finds the models in any case; a choice stores the number.
  ASSERT_TRUE(driver.clickText("Icom IC-7100"));
  ASSERT_TRUE(driver.type("##filter", "ic-71"));
  driver.frames();
  EXPECT_TRUE(driver.find("Icom IC-7100  [3070]"));
  EXPECT_FALSE(driver.find("Hamlib Dummy  [1]"));
  ASSERT_TRUE(driver.click("Icom IC-7100  [3070]"));
  EXPECT_EQ(ui.settings.rigModel, 3070);
  ui.settings.rigModel = 99999;
  driver.frames();
  EXPECT_TRUE(driver.shows("Model 99999")) << "a model the list does not know";
  std::string runs;
  readFile(folder.file("runs"), runs);
  EXPECT_EQ(runs, "run\n") << "read once per run";
}

TEST_F(CatTab, AnEmptyListIsNotAskedForAgain) {
  ProgramDir programs;
  ASSERT_TRUE(programs.add("rigctld", "#!/bin/sh\necho run >>" + folder.file("runs") + "\n"));
  driver.frames();
  ASSERT_TRUE(listRead());
  EXPECT_TRUE(ui.rigModelList.empty());
  driver.frames(3);
  ASSERT_TRUE(driver.clickText("Model 1"));
  EXPECT_TRUE(driver.find("##filter")) << "the open combo holds the search field alone";
  EXPECT_FALSE(driver.shows("Loading the radio list..."));
  std::string runs;
  readFile(folder.file("runs"), runs);
  EXPECT_EQ(runs, "run\n");
}

TEST_F(CatTab, TheRealRigctldListsTheDummyRadio) {
  ASSERT_TRUE(haveProgram("rigctld")) << "install libhamlib-utils";
  driver.frames();
  ASSERT_TRUE(listRead());
  EXPECT_TRUE(driver.shows("Hamlib Dummy")) << "model 1, the default";
}

TEST_F(CatTab, FieldsShowTheirRules) {
  ProgramDir programs(false);  // no rigctld at all: an empty list
  ui.settings.rigBaud = 2400;
  ui.settings.rigFreqMhz = 14439;
  driver.frames();
  ASSERT_TRUE(listRead());  // the layout holds still from here on
  EXPECT_TRUE(driver.shows("2400")) << "a speed not in the list";
  EXPECT_TRUE(driver.shows("The unit is MHz: 14439 is too large."));
  EXPECT_TRUE(driver.shows("Don't change"));
  EXPECT_TRUE(driver.shows("Click Save & Apply to connect."));
  EXPECT_TRUE(driver.shows("Turn on the radio's time-out timer (TOT) as a PTT safeguard."));
  ASSERT_TRUE(choose("2400", "Radio default"));
  EXPECT_EQ(ui.settings.rigBaud, 0);
  ASSERT_TRUE(choose("Radio default", "19200"));
  EXPECT_EQ(ui.settings.rigBaud, 19200);
  ui.settings.rigFreqMhz = 1300;
  driver.frames();
  EXPECT_FALSE(driver.shows("too large")) << "1300 MHz is allowed";
  ASSERT_TRUE(choose("Don't change", "PKTUSB"));
  EXPECT_EQ(ui.settings.rigSetMode, "PKTUSB");
  EXPECT_TRUE(driver.shows("PKTUSB"));

  // The state is that of the running rigctld, not of the copy.
  core.rig.running = true;
  driver.frames();
  EXPECT_TRUE(driver.shows("Connecting..."));
  core.rig.error = "the radio does not answer";
  driver.frames();
  EXPECT_TRUE(driver.shows("the radio does not answer"));
  core.rig.running = false;
}

// [SECTION] The radio tab on a rig that answers

struct RadioTab : RadioTabs {
  FakeClock clock;
  void SetUp() override {
    RadioTabs::SetUp();
    body = [this] { ui.drawRadioTab(); };
    // As if rigctld had just answered a frequency poll.
    core.rig.running = true;
    core.rig.lastFreqAnswer = clock.now();
    core.rig.freqHz = 144390000;
    core.rig.mode = "FM";
  }
  void TearDown() override {
    core.rig.running = false;
    RadioTabs::TearDown();
  }
  std::string lastQueued() { return core.rig.queue.empty() ? "" : core.rig.queue.back(); }
};

TEST_F(RadioTab, WithoutAnAnswerOnlyTheWaitIsShown) {
  core.rig.lastFreqAnswer = 0;
  driver.frames(2);
  EXPECT_TRUE(driver.shows("Waiting for the radio..."));
  EXPECT_FALSE(driver.find("Set frequency"));
  core.rig.error = "rigctld stopped (check the model, port and baud rate)";
  driver.frames();
  EXPECT_TRUE(driver.shows("rigctld stopped"));
  EXPECT_FALSE(driver.shows("Waiting for the radio..."));
}

TEST_F(RadioTab, TheReadOutShowsFrequencyModeAndTransmitState) {
  driver.frames(2);
  EXPECT_TRUE(driver.shows("144.3900 MHz  FM"));
  EXPECT_TRUE(driver.shows("RX"));
  EXPECT_FALSE(driver.shows("TX"));
  core.rig.ptt = true;
  core.rig.freqHz = 432100000;
  core.rig.mode = "PKTUSB";
  driver.frames();
  EXPECT_TRUE(driver.shows("432.1000 MHz  PKTUSB"));
  EXPECT_TRUE(driver.shows("TX"));
}

TEST_F(RadioTab, FrequencyButtonsWithinTheirLimits) {
  struct Case {
    double mhz;
    const char* queued;  // empty: the button is disabled
  } cases[] = {{0, ""}, {1300.5, ""}, {-1, ""}, {1300, "+F 1300000000"}, {145.5251, "+F 145525100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mhz);
    core.rig.queue.clear();
    ui.freqInput = c.mhz;
    driver.frames();
    ASSERT_TRUE(driver.click("Set frequency"));
    EXPECT_EQ(lastQueued(), c.queued);
  }
  core.rig.queue.clear();
  ASSERT_TRUE(driver.click("144.390"));
  EXPECT_EQ(lastQueued(), "+F 144390000");
  ASSERT_TRUE(driver.click("144.800"));
  EXPECT_EQ(lastQueued(), "+F 144800000");
}

TEST_F(RadioTab, ModeButtonsAndTheLockAreSavedInBothCopies) {
  core.config.rigModeLock = true;
  driver.frames();
  ASSERT_TRUE(driver.click("PKTFM"));
  EXPECT_EQ(lastQueued(), "+M PKTFM 0");
  EXPECT_EQ(core.rig.lockedMode, "PKTFM") << "the radio is brought back to it";
  EXPECT_EQ(core.config.rigSetMode, "PKTFM");
  EXPECT_EQ(ui.settings.rigSetMode, "PKTFM");
  EXPECT_EQ(saved().rigSetMode, "PKTFM");
  EXPECT_TRUE(driver.shows("(PKTFM)"));

  ASSERT_TRUE(driver.click("Lock mode"));
  EXPECT_FALSE(core.config.rigModeLock);
  EXPECT_FALSE(ui.settings.rigModeLock);
  EXPECT_EQ(core.rig.lockedMode, "");
  EXPECT_FALSE(saved().rigModeLock);
  EXPECT_FALSE(driver.shows("(PKTFM)"));
  ASSERT_TRUE(driver.click("FM"));
  EXPECT_EQ(core.rig.lockedMode, "") << "no lock: nothing to restore";
  ASSERT_TRUE(driver.click("Lock mode"));
  EXPECT_EQ(core.rig.lockedMode, "FM");
  EXPECT_TRUE(saved().rigModeLock);

  // A set mode that could not go to rigctld as it stands locks nothing.
  core.config.rigSetMode = "PKT USB";
  ASSERT_TRUE(driver.click("Lock mode"));
  ASSERT_TRUE(driver.click("Lock mode"));
  EXPECT_EQ(core.rig.lockedMode, "");
}

TEST_F(RadioTab, ARejectedCommandIsShownUnderTheButtons) {
  core.rig.error = "the radio refused the command (-1)";
  driver.frames(2);
  EXPECT_TRUE(driver.find("Set frequency"));
  EXPECT_TRUE(driver.shows("the radio refused the command (-1)"));
}

// [SECTION] Hamlib's dummy radio

// The engine's rigctld on a port of the test's own, ticked as the engine
// does, with a fake clock that moves on only while no command is in flight
// (the real peer's answer time never counts against the time-out).
struct DummyRadio : RadioTabs {
  FakeClock clock;
  std::optional<OwnPortRigctld> rigctld;

  void TearDown() override {
    core.rig.stop();
    RadioTabs::TearDown();
  }
  void apply() {
    core.config = ui.settings;  // what "Simpan & Terapkan" merges
    rigctld.emplace();
    ASSERT_NE(rigctld->port, 0) << "rigctld missing: install libhamlib-utils";
    ASSERT_TRUE(core.rig.start(core.config, folder.file("engine"))) << core.rig.error;
    core.rig.port = rigctld->port;
  }
  bool until(const std::function<bool()>& done) {
    return waitReal(done, 30, [&] {
      core.rig.tick();
      sleepMs(1);
      if (!core.rig.waiting) clock.advance(0.01);
    });
  }
  // What rigctl, a second client, reads from the radio.
  std::string rigctl(const char* command) {
    CommandResult result = runCommand(
        {"rigctl", "-m", "2", "-r", "127.0.0.1:" + std::to_string(rigctld->port), command}, "", 20);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output.substr(0, result.output.find('\n'));
  }
};

TEST_F(DummyRadio, SetUpInTheCatTabAndDrivenFromTheRadioTab) {
  ASSERT_TRUE(haveProgram("rigctl")) << "install libhamlib-utils";
  body = [this] { ui.drawCatTab(ui.settings); };
  driver.frames();
  ASSERT_TRUE(listRead());
  ASSERT_TRUE(driver.click("Enable CAT (Hamlib)"));
  ASSERT_TRUE(driver.type("Set frequency on connect (MHz)", "145.525"));
  driver.press(ImGuiKey_Enter);
  ASSERT_TRUE(choose("Don't change", "PKTFM"));
  EXPECT_TRUE(ui.settings.rigEnable);
  EXPECT_DOUBLE_EQ(ui.settings.rigFreqMhz, 145.525);
  apply();
  // Hamlib 4.5 names the packet modes "FM-D" and so on: the same mode.
  ASSERT_TRUE(until([&] { return core.rig.responsive() && hamlibMode(core.rig.mode) == "PKTFM"; }))
      << core.rig.error << " " << core.rig.mode;
  EXPECT_EQ(rigctl("f"), "145525000");
  EXPECT_EQ(hamlibMode(rigctl("m")), "PKTFM");
  driver.frames();
  EXPECT_TRUE(driver.shows("Connected: 145.5250 MHz " + core.rig.mode));

  body = [this] { ui.drawRadioTab(); };
  driver.frames();
  ASSERT_TRUE(driver.click("144.800"));
  ASSERT_TRUE(driver.click("FM"));
  ASSERT_TRUE(until([&] { return core.rig.freqHz == 144800000 && core.rig.mode == "FM"; })) << core.rig.error;
  EXPECT_EQ(rigctl("f"), "144800000");
  EXPECT_EQ(rigctl("m"), "FM");
  ui.freqInput = 432.1;
  driver.frames();
  ASSERT_TRUE(driver.click("Set frequency"));
  ASSERT_TRUE(until([&] { return core.rig.freqHz == 432100000; })) << core.rig.error;
  EXPECT_EQ(rigctl("f"), "432100000");
}

// [SECTION] Dire Wolf on the devices chosen in the tab

// The soundmodem set up in "Mode & Radio" on the test's own ALSA devices: a
// capture device playing packets gen_packets made, an output writing to a
// file. Dire Wolf hears the packets there, the spectrum capture and the
// strip under the map run while it runs and stop when it is stopped.
AudioDeviceScan modemDevices() {
  AudioDeviceScan scan;
  scan.inputs = {{"modem_rx", "Radio in"}};
  scan.outputs = {{"modem_tx", "Radio out"}};
  return scan;
}

struct Soundmodem : RadioTabs {
  AlsaFixture alsa;
  void SetUp() override {
    RadioTabs::SetUp();
    ASSERT_TRUE(haveProgram("direwolf")) << "install the package direwolf";
    std::string error;
    const std::vector<std::string> heard = {"YB0ABC-9>APZSKV,WIDE1-1:!0612.00S/10649.00E>Mobile",
                                            "YD1XYZ>APRS,WIDE2-1:>Status from Bogor"};
    ASSERT_TRUE(direwolf::generateAudio(heard, folder.file("heard.wav"), error)) << error;
    ASSERT_TRUE(alsa.addCaptureWav("modem_rx", folder.file("heard.wav")));
    alsa.addOutput("modem_tx", folder.file("sent.raw"));
    ASSERT_TRUE(alsa.install());
    setAudioDeviceScanner(modemDevices);
    body = [this] { ui.drawModeRadioTab(ui.settings); };
  }
  void TearDown() override {
    core.stop();
    RadioTabs::TearDown();
  }
  bool stripShown() {
    for (const DrawnItem& item : driver.items)
      if (item.window == "##strip") return true;
    return false;
  }
};

TEST_F(Soundmodem, StartedOnTheChosenDevicesWithTheSpectrumBesideIt) {
  driver.frames(2);
  // The input combo comes first, then the output combo.
  ASSERT_TRUE(choose("ALSA default", "Radio in  [modem_rx]"));
  ASSERT_TRUE(choose("ALSA default", "Radio out  [modem_tx]"));
  EXPECT_EQ(ui.settings.audioIn, 0);
  EXPECT_EQ(ui.settings.audioOut, 0);

  // What "Simpan & Terapkan" does: the copy becomes the live settings and
  // the engine starts Dire Wolf.
  ui.settings.setupDone = true;
  ui.settings.isEnable = false;
  core.config = ui.settings;
  core.start();
  ui.openingActive = false;  // the full interface from here
  driver.draw = [this] { ui.draw(); };
  ASSERT_TRUE(waitReal([&] { return core.stations.size() >= 2 || !core.modem.child.running(); }, 30,
                       [&] {
                         core.tick();
                         driver.frames();
                       }))
      << "Dire Wolf did not hear the packets";
  EXPECT_TRUE(core.stations.count("YB0ABC-9") && core.stations.count("YD1XYZ"));
  ASSERT_TRUE(core.modem.child.running());
  EXPECT_NE(ui.audioIn.capture, nullptr) << "captured while Dire Wolf runs";
  EXPECT_EQ(ui.audioIn.device, 0);
  EXPECT_TRUE(stripShown());

  core.setSoundmodem(false);  // the top bar's soundmodem switch
  driver.frames(2);
  EXPECT_EQ(ui.audioIn.capture, nullptr) << "closed once Dire Wolf stopped";
  EXPECT_FALSE(stripShown());
}

}  // namespace
