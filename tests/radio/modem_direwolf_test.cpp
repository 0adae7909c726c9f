// The soundmodem against the real Dire Wolf 1.6, on sound devices made by
// the test: a capture device playing audio that gen_packets made, and an
// output device writing to a file that atest decodes. The KISS link is the
// pseudo-terminal Dire Wolf reports, read and written through SerialPort.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "aprs/ax25.h"
#include "aprs/kiss.h"
#include "aprs/tnc2.h"
#include "common/config.h"
#include "common/util.h"
#include "net/serial_port.h"
#include "radio/audio_devices.h"
#include "radio/modem.h"
#include "tests/support/alsa_fixture.h"
#include "tests/support/direwolf_tools.h"
#include "tests/support/fake_clock.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

const std::vector<std::string> kHeard = {
    "YB0ABC-9>APZSKV,WIDE1-1:!0612.00S/10649.00E>Mobile on the toll road",
    "YD1XYZ>APRS,WIDE2-1:>Status from Bogor",
    "YC0DEF-2>APZSKV::YB0ABC-9 :hello there{12",
};

// The names the sound devices have in the test's ALSA configuration; they
// are the first (and only) entries of the device lists.
AudioDeviceScan fixtureDevices() {
  AudioDeviceScan scan;
  scan.inputs = {{"modem_rx", "test capture"}};
  scan.outputs = {{"modem_tx", "test output"}};
  return scan;
}

// Inodes of the sockets process pid holds.
std::set<std::string> socketInodes(pid_t pid) {
  std::set<std::string> inodes;
  CommandResult links = runCommand({"sh", "-c", "readlink /proc/$0/fd/*", std::to_string(pid)}, "", 10);
  for (const std::string& link : split(links.output, '\n'))
    if (link.rfind("socket:[", 0) == 0 && link.back() == ']') inodes.insert(link.substr(8, link.size() - 9));
  return inodes;
}

// Entries of the kernel's TCP and UDP tables (listening, bound or connected)
// that belong to one of the inodes.
std::vector<std::string> networkSockets(const std::set<std::string>& inodes) {
  std::vector<std::string> found;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6", "/proc/net/udp", "/proc/net/udp6"}) {
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string field;
      for (int i = 0; i < 10 && fields >> field; ++i) {
      }
      if (inodes.count(field)) found.push_back(std::string(table) + ": " + line);
    }
  }
  return found;
}

struct RealDirewolf : testing::Test {
  void SetUp() override {
    ASSERT_TRUE(haveProgram("direwolf")) << "direwolf is not on PATH: install the package direwolf";
    ASSERT_EQ(direwolf::missingDirewolfTools(), "") << "Dire Wolf's tools are missing: install direwolf";
    std::string error;
    ASSERT_TRUE(direwolf::generateAudio(kHeard, dir.file("heard.wav"), error)) << error;
    ASSERT_TRUE(alsa.addCaptureWav("modem_rx", dir.file("heard.wav")));
    // Dire Wolf plays 44100 Hz mono S16_LE. Raw bytes, not a WAV file: Dire
    // Wolf ends without closing the device, which would leave the lengths of
    // a WAV header at 0.
    alsa.addOutput("modem_tx", dir.file("sent.raw"));
    ASSERT_TRUE(alsa.install());
    setAudioDeviceScanner(&fixtureDevices);

    config.callsign = "YB0ABC";
    config.ssid = 7;
    config.audioIn = 0;
    config.audioOut = 0;
    config.txEnable = true;
    config.pttType = kPttVox;
  }
  void TearDown() override {
    modem.stop();
    setAudioDeviceScanner(nullptr);
  }

  // Starts Dire Wolf, waits until it has reported its pseudo-terminal and
  // opens that (when open is set).
  void startAndFindTheLink(bool open = true) {
    ASSERT_TRUE(modem.start(config, dir.file("engine"), 0)) << modem.error;
    ASSERT_TRUE(waitReal([&] { return !modem.kissDevice.empty() || !modem.child.running(); }, 10,
                         [&] {
                           for (auto& line : modem.drainLines()) output.push_back(line);
                         }))
        << "no pseudo-terminal reported";
    ASSERT_FALSE(modem.kissDevice.empty()) << "Dire Wolf ended:\n" << joined();
    if (open) {
      ASSERT_TRUE(serial.open(modem.kissDevice, 9600)) << serial.error;
    }
  }
  void drain() {
    for (auto& line : modem.drainLines()) output.push_back(line);
  }
  bool printed(const std::string& text) const {
    for (const auto& line : output)
      if (line == text) return true;
    return false;
  }
  std::string joined() const {
    std::string text;
    for (const auto& line : output) text += line + "\n";
    return text;
  }

  static constexpr int kRate = 44100;
  TempDir dir;
  AlsaFixture alsa;
  Config config;
  Modem modem;
  SerialPort serial;
  std::vector<std::string> output;  // Dire Wolf's lines taken so far
};

TEST_F(RealDirewolf, HeardFramesArriveOnThePseudoTerminal) {
  // The link is opened only after Dire Wolf has heard every frame, as the
  // engine opens it a while after the start: the frames wait for it.
  ASSERT_NO_FATAL_FAILURE(startAndFindTheLink(false));
  // Dire Wolf's line for a heard frame: "[0.n] " (channel 0, the decoder
  // that won) and the TNC2 text.
  auto heardAll = [&] {
    for (const auto& text : kHeard) {
      bool found = false;
      for (const auto& line : output)
        found = found || (line.rfind("[0.", 0) == 0 && line.size() >= text.size() + 2 &&
                          line.compare(line.size() - text.size() - 2, std::string::npos, "] " + text) == 0);
      if (!found) return false;
    }
    return true;
  };
  ASSERT_TRUE(waitReal(heardAll, 20, [&] { drain(); })) << joined();
  ASSERT_TRUE(serial.open(modem.kissDevice, 9600)) << serial.error;
  kiss::Deframer deframer;
  std::vector<std::string> frames;
  bool alive = true;
  waitReal([&] { return frames.size() >= kHeard.size() || !alive; }, 20,
           [&] {
             std::string data;
             alive = serial.read(data);
             for (auto& frame : deframer.feed(data)) frames.push_back(frame);
             drain();
           });
  ASSERT_EQ(frames.size(), kHeard.size()) << joined();
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_FALSE(frames[i].empty());
    EXPECT_EQ(frames[i][0], 0) << "KISS data frame for port 0";
    Packet packet;
    ASSERT_TRUE(ax25::decode(frames[i].substr(1), packet));
    EXPECT_EQ(ax25::formatTnc2(packet), kHeard[i]);
  }

  // Nothing of Dire Wolf is on the network: no TCP or UDP socket at all.
  EXPECT_EQ(networkSockets(socketInodes(modem.child.process)), std::vector<std::string>());
  std::string conf;
  ASSERT_TRUE(readFile(dir.file("engine/direwolf.conf"), conf));
  EXPECT_NE(conf.find("ADEVICE modem_rx modem_tx\n"), std::string::npos);
  // Dire Wolf took every line of the configuration.
  for (const auto& line : output) EXPECT_EQ(line.rfind("Line ", 0), std::string::npos) << line;
}

TEST_F(RealDirewolf, FrameWrittenToThePseudoTerminalIsTransmitted) {
  ASSERT_NO_FATAL_FAILURE(startAndFindTheLink());
  const std::string line = "YB0ABC-7>APZSKV,WIDE1-1:>Sent through the pseudo-terminal";
  Packet packet;
  std::string frame;
  ASSERT_TRUE(ax25::parseTnc2(line, packet));
  ASSERT_TRUE(ax25::encode(packet, frame));
  ASSERT_TRUE(serial.write(kiss::encode(frame, 0, 0)));

  std::vector<direwolf::HeardFrame> sent;
  std::string error;
  bool heard = waitReal(
      [&] {
        std::string samples;
        if (!readFile(dir.file("sent.raw"), samples) || samples.empty()) return false;
        if (!writeFile(dir.file("sent.wav"), pcmWav(samples, kRate, 16))) return false;
        return direwolf::decodeAudio(dir.file("sent.wav"), sent, error) && !sent.empty();
      },
      20,
      [&] {
        drain();
        sleepMs(100);
      });
  ASSERT_TRUE(heard) << error << "\n" << joined();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].frame, frame);
  EXPECT_EQ(sent[0].monitor, line);
  // Dire Wolf reports what it sends (channel 0, from a KISS client).
  EXPECT_TRUE(waitReal([&] { return printed("[0L] " + line); }, 10, [&] { drain(); })) << joined();
}

TEST_F(RealDirewolf, StopLetsDireWolfShutDownItselfAndLeavesNothingRunning) {
  ASSERT_NO_FATAL_FAILURE(startAndFindTheLink());
  pid_t pid = modem.child.process;
  double began = nowSeconds();
  modem.stop();
  double took = nowSeconds() - began;
  drain();
  // "QRT" is Dire Wolf's own shutdown, which releases the transmitter.
  EXPECT_TRUE(printed("QRT")) << joined();
  EXPECT_LT(took, 4.5);
  EXPECT_FALSE(modem.child.running());
  EXPECT_EQ(modem.kissDevice, "");
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  std::string data;
  EXPECT_FALSE(serial.read(data)) << "the pseudo-terminal went with Dire Wolf";
}

TEST_F(RealDirewolf, StartedFromAThreadThatEndedStillShutsDownItself) {
  // The CAT push-to-talk restart starts Dire Wolf from the engine's tick
  // thread; the interface thread stops it later, also at the program's end.
  pid_t threadId = 0;
  std::thread tick([&] {
    threadId = gettid();
    startAndFindTheLink(false);
  });
  tick.join();
  ASSERT_FALSE(HasFatalFailure());
  std::string task = "/proc/self/task/" + std::to_string(threadId);
  ASSERT_TRUE(waitReal([&] { return access(task.c_str(), F_OK) != 0; }));
  EXPECT_FALSE(waitReal([&] { return !modem.child.running(); }, 1)) << "Dire Wolf ended with the thread";
  modem.stop();
  drain();
  EXPECT_TRUE(printed("QRT")) << joined();
}

TEST_F(RealDirewolf, KilledFromOutsideIsSeenStopped) {
  ASSERT_NO_FATAL_FAILURE(startAndFindTheLink());
  pid_t pid = modem.child.process;
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  EXPECT_TRUE(waitReal([&] { return !modem.child.running(); }, 10));
  std::string data;
  EXPECT_TRUE(waitReal([&] { return !serial.read(data); }, 10)) << "the pseudo-terminal hung up";
  modem.stop();
  EXPECT_EQ(kill(pid, 0), -1);
}

TEST_F(RealDirewolf, RestartReportsTheNewRunsPseudoTerminal) {
  ASSERT_NO_FATAL_FAILURE(startAndFindTheLink());
  pid_t first = modem.child.process;
  serial.close();
  ASSERT_NO_FATAL_FAILURE(startAndFindTheLink());
  EXPECT_NE(modem.child.process, first);
  EXPECT_EQ(kill(first, 0), -1) << "the first Dire Wolf ended before the second started";
  int reports = 0;
  std::string last;
  for (const auto& line : output) {
    std::string device = reportedKissDevice(line);
    if (!device.empty()) ++reports, last = device;
  }
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(modem.kissDevice, last);
}

}  // namespace
