// The soundmodem's configuration text, the device-name and pseudo-terminal
// checks, and the starts that fail before Dire Wolf runs.
#include "radio/modem.h"

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>

#include "common/config.h"
#include "common/translate.h"
#include "common/util.h"
#include "radio/audio_devices.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace {

// The settings every row starts from: no audio device chosen, a set
// callsign without SSID, transmitting off.
Config baseConfig() {
  // Rows and tests change a copy of these settings, so a changed default here shifts every
  // expected text built on them. Left alone they give MYCALL YB0ABC without a suffix, MODEM 1200
  // and TXDELAY 30, with no ADEVICE and no PTT line.
  Config config;
  config.callsign = "YB0ABC";
  config.ssid = 0;
  // -1 selects no entry of the device list. With both numbers at -1 the ADEVICE line is left out;
  // with one at -1 that side is written as "default".
  config.audioIn = -1;
  config.audioOut = -1;
  config.modemBaud = 1200;
  // The configuration counts the delay in steps of 10 ms, so 300 is written as TXDELAY 30.
  config.txDelayMs = 300;
  config.txEnable = false;
  config.pttType = kPttVox;
  return config;
}

// Quotes, commas and colons are allowed in a device name, but no blank, because blanks separate
// the two names in the ADEVICE line. The fixture's scanner returns the same names, so a started
// modem can be compared with the same text.
const std::string kInput = "plug:'dsnoop:CARD=Device,DEV=0'";
const std::string kOutput = "plug:'dmix:CARD=Device,DEV=0'";

// The lines after the station line when nothing else changes.
const std::string kTail = "AGWPORT 0\nKISSPORT 0\n";

// One row of the table. The change is applied to a fresh base configuration, and the result must
// equal the expected text as a whole, so the order of the lines counts too.
struct ConfigCase {
  const char* what;
  std::function<void(Config&)> change;
  // Names already looked up from the device numbers. direwolfConfig gets them as arguments, so
  // these rows need no scanner.
  std::string input, output;
  // Port of rigctld on this machine, 0 when there is none. It matters for CAT push-to-talk alone:
  // the CM108 row with transmitting off passes 18101 and still expects no PTT line.
  int rigPort;
  std::string expected;
};

// Settings that cannot be written are handled in two ways: a bad callsign or SSID turns the whole
// station into N0CALL, without a suffix, while a bad push-to-talk setting just drops the PTT line.
// The rest of the text stays the same in both cases.
TEST(DirewolfConfig, WritesTheLinesForEachSetting) {
  const std::string head = "ACHANNELS 1\nCHANNEL 0\n";
  // Holds for 1200 baud and 300 ms. Rows that change either value spell these lines out
  // themselves.
  const std::string plain = "MODEM 1200\nTXDELAY 30\n";
  const ConfigCase cases[] = {
      {"full example: devices, callsign with SSID 10, RTS on a USB serial device",
       [](Config& c) {
         // The numbers only decide whether an ADEVICE line appears; the names in it come from the
         // two arguments below.
         c.audioIn = 1;
         c.audioOut = 2;
         c.ssid = 10;
         c.txEnable = true;
         c.pttType = kPttSerialRts;
         // The path comes before the control line in the output: "PTT /dev/ttyUSB0 RTS". The line
         // stands between TXDELAY and the port lines.
         c.pttPort = "/dev/ttyUSB0";
       },
       kInput, kOutput, 0,
       "ADEVICE " + kInput + " " + kOutput + "\n" + head + "MYCALL YB0ABC-10\n" + plain +
           "PTT /dev/ttyUSB0 RTS\n" + kTail},
      {"both devices -1: no ADEVICE line", [](Config&) {}, "default", "default", 0,
       head + "MYCALL YB0ABC\n" + plain + kTail},
      {"input -1 with output 3: default and the output's name", [](Config& c) { c.audioOut = 3; }, "default",
       kOutput, 0, "ADEVICE default " + kOutput + "\n" + head + "MYCALL YB0ABC\n" + plain + kTail},
      {"input 0 with output -1", [](Config& c) { c.audioIn = 0; }, kInput, "default", 0,
       "ADEVICE " + kInput + " default\n" + head + "MYCALL YB0ABC\n" + plain + kTail},
      {"SSID 7", [](Config& c) { c.ssid = 7; }, "", "", 0, head + "MYCALL YB0ABC-7\n" + plain + kTail},
      {"N0CALL with SSID 5", [](Config& c) { c.callsign = "N0CALL", c.ssid = 5; }, "", "", 0,
       head + "MYCALL N0CALL\n" + plain + kTail},
      {"two letters", [](Config& c) { c.callsign = "AB"; }, "", "", 0,
       head + "MYCALL N0CALL\n" + plain + kTail},
      {"three characters", [](Config& c) { c.callsign = "K1A"; }, "", "", 0,
       head + "MYCALL K1A\n" + plain + kTail},
      {"seven characters", [](Config& c) { c.callsign = "YB0ABCD"; }, "", "", 0,
       head + "MYCALL N0CALL\n" + plain + kTail},
      {"lower case letters stay", [](Config& c) { c.callsign = "yb0abc"; }, "", "", 0,
       head + "MYCALL yb0abc\n" + plain + kTail},
      {"SSID in the callsign text", [](Config& c) { c.callsign = "YB0-1"; }, "", "", 0,
       head + "MYCALL N0CALL\n" + plain + kTail},
      {"a line feed and a setting in the callsign", [](Config& c) { c.callsign = "AB\nPTT"; }, "", "", 0,
       head + "MYCALL N0CALL\n" + plain + kTail},
      {"SSID 15", [](Config& c) { c.ssid = 15; }, "", "", 0, head + "MYCALL YB0ABC-15\n" + plain + kTail},
      {"SSID 16", [](Config& c) { c.ssid = 16; }, "", "", 0, head + "MYCALL N0CALL\n" + plain + kTail},
      {"SSID -1", [](Config& c) { c.ssid = -1; }, "", "", 0, head + "MYCALL N0CALL\n" + plain + kTail},
      {"modem 9600, transmit delay 305 ms truncated",
       [](Config& c) {
         c.modemBaud = 9600;
         // 305 / 10 is 30 in whole numbers; the remaining 5 ms are dropped, not rounded up.
         c.txDelayMs = 305;
       },
       "", "", 0, head + "MYCALL YB0ABC\nMODEM 9600\nTXDELAY 30\n" + kTail},
      {"modem 300, transmit delay 0", [](Config& c) { c.modemBaud = 300, c.txDelayMs = 0; }, "", "", 0,
       head + "MYCALL YB0ABC\nMODEM 300\nTXDELAY 0\n" + kTail},
      {"transmitting off: no PTT line whatever the type", [](Config& c) { c.pttType = kPttCm108; }, "", "",
       18101, head + "MYCALL YB0ABC\n" + plain + kTail},
      {"VOX: no PTT line", [](Config& c) { c.txEnable = true; }, "", "", 0,
       head + "MYCALL YB0ABC\n" + plain + kTail},
      {"DTR on a by-id device path",
       [](Config& c) {
         c.txEnable = true, c.pttType = kPttSerialDtr;
         // The path check has to let through subfolders, hyphens and underscores, as stable by-id
         // names contain them.
         c.pttPort = "/dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0";
       },
       "", "", 0,
       head + "MYCALL YB0ABC\n" + plain + "PTT /dev/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0 DTR\n" +
           kTail},
      {"RTS on /dev/ttyS12",
       [](Config& c) { c.txEnable = true, c.pttType = kPttSerialRts, c.pttPort = "/dev/ttyS12"; }, "", "", 0,
       head + "MYCALL YB0ABC\n" + plain + "PTT /dev/ttyS12 RTS\n" + kTail},
      {"a COM port name is no device path",
       [](Config& c) { c.txEnable = true, c.pttType = kPttSerialRts, c.pttPort = "COM12"; }, "", "", 0,
       head + "MYCALL YB0ABC\n" + plain + kTail},
      {"a path outside /dev",
       [](Config& c) { c.txEnable = true, c.pttType = kPttSerialRts, c.pttPort = "/tmp/ttyS0"; }, "", "", 0,
       head + "MYCALL YB0ABC\n" + plain + kTail},
      {"/dev/ alone", [](Config& c) { c.txEnable = true, c.pttType = kPttSerialDtr, c.pttPort = "/dev/"; },
       "", "", 0, head + "MYCALL YB0ABC\n" + plain + kTail},
      {"a blank in the path",
       [](Config& c) { c.txEnable = true, c.pttType = kPttSerialRts, c.pttPort = "/dev/tty S0"; }, "", "", 0,
       head + "MYCALL YB0ABC\n" + plain + kTail},
      {"a line feed and a setting in the path",
       [](Config& c) {
         // Written as it stands, the text after the line feed would become a setting of its own.
         // The whole PTT line is left out instead of being cut at the line feed.
         c.txEnable = true, c.pttType = kPttSerialRts, c.pttPort = "/dev/ttyS0\nKISSPORT 8001";
       },
       "", "", 0, head + "MYCALL YB0ABC\n" + plain + kTail},
      {"a relative name",
       [](Config& c) { c.txEnable = true, c.pttType = kPttSerialRts, c.pttPort = "ttyUSB0"; }, "", "", 0,
       head + "MYCALL YB0ABC\n" + plain + kTail},
      {"CM108", [](Config& c) { c.txEnable = true, c.pttType = kPttCm108; }, "", "", 0,
       head + "MYCALL YB0ABC\n" + plain + "PTT CM108\n" + kTail},
      {"CAT without rigctld", [](Config& c) { c.txEnable = true, c.pttType = kPttCat; }, "", "", 0,
       head + "MYCALL YB0ABC\n" + plain + kTail},
      {"CAT with rigctld on 18101", [](Config& c) { c.txEnable = true, c.pttType = kPttCat; }, "", "", 18101,
       head + "MYCALL YB0ABC\n" + plain + "PTT RIG 2 127.0.0.1:18101\n" + kTail},
      {"an unknown PTT type", [](Config& c) { c.txEnable = true, c.pttType = 7; }, "", "", 18101,
       head + "MYCALL YB0ABC\n" + plain + kTail},
  };
  for (const auto& row : cases) {
    // Made anew for each row, so that one row's changes do not carry over into the next.
    Config config = baseConfig();
    row.change(config);
    EXPECT_EQ(direwolfConfig(config, row.input, row.output, row.rigPort), row.expected) << row.what;
  }
}

// A usable name is not empty and has no blank or control character, since either would split the
// ADEVICE line or end it early. The row with the zero byte passes its length of 6 explicitly;
// without it the string would stop at "hw:0" and the byte would not be tested.
TEST(DirewolfConfig, DeviceNamesThatCanStandInTheLine) {
  const struct {
    std::string name;
    bool usable;
  } cases[] = {
      {"default", true},   {"pulse", true},
      {kInput, true},      {"hw:CARD=Device,DEV=0", true},
      {"", false},         {"USB Audio", false},
      {"hw:0\tx", false},  {"hw:0\nKISSPORT 8001", false},
      {"hw:0\r", false},   {std::string("hw:0\0x", 6), false},
      {"hw:0\x7f", false},
  };
  for (const auto& row : cases) EXPECT_EQ(direwolfDeviceName(row.name), row.usable) << row.name;
}

// The line must start with the fixed text, followed by /dev/pts/ and digits, with nothing but
// blanks after them: "/dev/pts/117  " gives /dev/pts/117, "/dev/pts/3x" gives nothing. The row
// starting with "[0.3]" has the form of a heard frame, so text received by radio is not taken for
// Dire Wolf's own report.
TEST(DirewolfConfig, PseudoTerminalFromDireWolfsLine) {
  const struct {
    std::string line, device;
  } cases[] = {
      {"Virtual KISS TNC is available on /dev/pts/3", "/dev/pts/3"},
      {"Virtual KISS TNC is available on /dev/pts/117  ", "/dev/pts/117"},
      {"Created symlink /tmp/kisstnc -> /dev/pts/3", ""},
      {"Virtual KISS TNC is available on /dev/pts/", ""},
      {"Virtual KISS TNC is available on /dev/pts/3x", ""},
      {"Virtual KISS TNC is available on /dev/pts/../../etc/passwd", ""},
      {"Virtual KISS TNC is available on /dev/tty1", ""},
      {"Virtual KISS TNC is available on /dev/pts/3 now", ""},
      {"[0.3] Virtual KISS TNC is available on /dev/pts/3", ""},
      {"", ""},
  };
  for (const auto& row : cases) EXPECT_EQ(reportedKissDevice(row.line), row.device) << row.line;
}

// Starts with direwolf missing or replaced by a small script on PATH.
struct FakeDirewolf : testing::Test {
  void SetUp() override {
    // The tests compare modem.error word for word, so the language of the messages must be fixed
    // first.
    setLanguage(0);
    const char* path = getenv("PATH");
    // Copied, because the pointer from getenv may no longer be valid after the next setenv.
    savedPath = path ? path : "";
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    setAudioDeviceScanner(nullptr);
  }
  // PATH holding only a folder with a "direwolf" made of text.
  void fakeDirewolf(const std::string& script) {
    makeDirs(dir.file("bin"));
    // The execute bits are needed for the script to be started as a program. A failed ASSERT here
    // leaves only this helper, not the calling test.
    ASSERT_TRUE(writeFile(dir.file("bin/direwolf"), script, 0755));
    // PATH is replaced, not extended, so an installed direwolf cannot be picked up by mistake. The
    // scripts therefore call programs by full path, such as /bin/sleep.
    setenv("PATH", dir.file("bin").c_str(), 1);
  }
  // Static, so that its address is a plain function pointer for setAudioDeviceScanner. With one
  // entry in each list, 0 is the only number that can be found.
  static AudioDeviceScan oneCardEach() {
    AudioDeviceScan scan;
    scan.inputs = {{kInput, "USB Audio CODEC"}};
    scan.outputs = {{kOutput, "USB Audio CODEC"}};
    return scan;
  }
  static AudioDeviceScan badName() {
    AudioDeviceScan scan = oneCardEach();
    // The part after the line feed looks like a valid setting and would open a network port if it
    // reached the file.
    scan.inputs[0].name = "hw:0\nKISSPORT 8001";
    return scan;
  }
  TempDir dir;
  std::string savedPath;
  // Declared after dir and so destroyed before it: the temporary folder still exists while the
  // modem is torn down.
  Modem modem;
};

TEST_F(FakeDirewolf, DirewolfNotInstalled) {
  makeDirs(dir.file("empty"));
  setenv("PATH", (dir.file("empty") + ":relative/bin").c_str(), 1);
  EXPECT_FALSE(modem.start(baseConfig(), dir.file("engine"), 0));
  EXPECT_EQ(modem.error, "direwolf tidak ditemukan (pasang paket direwolf)");
  EXPECT_FALSE(modem.child.running());
}

TEST_F(FakeDirewolf, ProgramThatCannotRunGivesItsErrorCode) {
  // The script is found on PATH and is executable, so the search succeeds and the failure comes
  // from starting it: the missing interpreter gives ENOENT, which is 2.
  fakeDirewolf("#!/nonexistent/interpreter\n");
  EXPECT_FALSE(modem.start(baseConfig(), dir.file("engine"), 0));
  EXPECT_EQ(modem.error, "gagal menjalankan soundmodem (kode 2)");  // ENOENT
  EXPECT_FALSE(modem.child.running());
}

TEST_F(FakeDirewolf, ConfigurationNotWritable) {
  fakeDirewolf("#!/bin/sh\nexit 0\n");
  // A plain file where the parent folder should be makes creating the engine folder fail for every
  // user, root included, which missing permissions would not.
  ASSERT_TRUE(writeFile(dir.file("file"), "x"));
  EXPECT_FALSE(modem.start(baseConfig(), dir.file("file") + "/engine", 0));
  EXPECT_EQ(modem.error, "gagal tulis direwolf.conf");
}

TEST_F(FakeDirewolf, AudioDeviceNotListed) {
  fakeDirewolf("#!/bin/sh\nexit 0\n");
  setAudioDeviceScanner(&FakeDirewolf::oneCardEach);
  Config config = baseConfig();
  config.audioIn = 0;
  // The input number is valid, so the number in the message shows that the output was the one not
  // found.
  config.audioOut = 4;
  EXPECT_FALSE(modem.start(config, dir.file("engine"), 0));
  EXPECT_EQ(modem.error, "perangkat audio tidak ditemukan (nomor 4)");
  std::string text;
  // Devices are looked up before anything is written, so a failed start leaves no configuration.
  EXPECT_FALSE(readFile(dir.file("engine/direwolf.conf"), text));
}

TEST_F(FakeDirewolf, DeviceNameWithALineFeedIsNeverWritten) {
  fakeDirewolf("#!/bin/sh\nexit 0\n");
  setAudioDeviceScanner(&FakeDirewolf::badName);
  Config config = baseConfig();
  config.audioIn = 0;
  EXPECT_FALSE(modem.start(config, dir.file("engine"), 0));
  // The line feed is shown as a dot, which keeps the message on one line.
  EXPECT_EQ(modem.error, "nama perangkat audio tidak bisa dipakai: hw:0.KISSPORT 8001");
  std::string text;
  EXPECT_FALSE(readFile(dir.file("engine/direwolf.conf"), text));
}

TEST_F(FakeDirewolf, EngineFolderIsMadeAndHoldsTheConfiguration) {
  // A stand-in that records its arguments and working folder, then ends.
  fakeDirewolf("#!/bin/sh\necho \"$PWD|$*\"\n");
  setAudioDeviceScanner(&FakeDirewolf::oneCardEach);
  Config config = baseConfig();
  config.audioIn = 0;
  // Neither "data" nor "engine" exists yet; start has to make both levels.
  ASSERT_TRUE(modem.start(config, dir.file("data/engine"), 0)) << modem.error;
  std::string text;
  ASSERT_TRUE(readFile(dir.file("data/engine/direwolf.conf"), text));
  EXPECT_EQ(text, direwolfConfig(config, kInput, "default", 0));
  // Waits at most 300 x 10 ms = 3 s for the script to end by itself, so that stop does not cut off
  // its output.
  for (int i = 0; i < 300 && modem.child.running(); ++i) sleepMs(10);
  modem.stop();
  auto lines = modem.drainLines();
  ASSERT_EQ(lines.size(), 1u);
  // The configuration is named without a path because the program runs inside the engine folder.
  EXPECT_EQ(lines[0], dir.file("data/engine") + "|-t 0 -p -c direwolf.conf");
}

// A stand-in that reports a new pseudo-terminal on every run (/dev/pts/91,
// /dev/pts/92, ...) and then waits.
const char* kCountingDirewolf =
    "#!/bin/sh\n"
    "n=$(($(/bin/cat runs 2>/dev/null || echo 0) + 1))\n"
    "echo $n > runs\n"
    "echo \"Virtual KISS TNC is available on /dev/pts/9$n\"\n"
    "exec /bin/sleep 30\n";

// Looks at the queue without taking the line, so the tests can stop or restart the modem while it
// is still waiting. The lock is needed because the reader thread adds lines at the same time.
bool lineQueued(Child& child) {
  std::lock_guard<std::mutex> lock(child.mutex);
  return !child.lines.empty();
}

TEST_F(FakeDirewolf, PseudoTerminalComesOnlyFromTheCurrentRun) {
  fakeDirewolf(kCountingDirewolf);
  const std::string engine = dir.file("engine");
  ASSERT_TRUE(modem.start(baseConfig(), engine, 0));
  ASSERT_TRUE(waitReal([&] { return lineQueued(modem.child); }));
  modem.stop();
  // The stopped run's line still reaches the console, but its pseudo-terminal is gone.
  EXPECT_EQ(modem.drainLines(), std::vector<std::string>{"Virtual KISS TNC is available on /dev/pts/91"});
  EXPECT_EQ(modem.kissDevice, "");

  // Restarted before the owner took the first run's line: both lines come,
  // in order, and the link is the second run's.
  ASSERT_TRUE(modem.start(baseConfig(), engine, 0));
  // The first run's line was taken above, so a queued line can only be the second run's.
  ASSERT_TRUE(waitReal([&] { return lineQueued(modem.child); }));
  ASSERT_TRUE(modem.start(baseConfig(), engine, 0));
  // The report of /dev/pts/92 is still waiting in an untaken line; it must not become the link of
  // the third run.
  EXPECT_EQ(modem.kissDevice, "");
  ASSERT_TRUE(waitReal([&] { return lineQueued(modem.child); }));
  EXPECT_EQ(modem.drainLines(), (std::vector<std::string>{"Virtual KISS TNC is available on /dev/pts/92",
                                                          "Virtual KISS TNC is available on /dev/pts/93"}));
  EXPECT_EQ(modem.kissDevice, "/dev/pts/93");
  EXPECT_TRUE(modem.child.running());
}

TEST_F(FakeDirewolf, StopKeepsToThreeSecondsInAll) {
  // A soundmodem that ignores SIGINT and SIGTERM and, once killed, cannot
  // be reaped: a tracer holds on to it (as a hung process would hold up the
  // end). The SIGINT wait and the child's stop share one 3 s bound.
  fakeDirewolf("#!/bin/sh\ntrap '' INT TERM\necho up\nwhile :; do /bin/sleep 1; done\n");
  ASSERT_TRUE(modem.start(baseConfig(), dir.file("engine"), 0)) << modem.error;
  // The script prints "up" after setting its trap, so from here on it surely ignores both signals.
  ASSERT_TRUE(waitReal([&] { return lineQueued(modem.child); }));
  pid_t target = modem.child.process;
  // Carries one byte from the tracer telling whether it got hold of the target. Reading it keeps
  // stop from starting before the tracer is attached.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t tracer = fork();
  if (tracer == 0) {
    // PTRACE_SEIZE attaches without stopping the target. Once the target is killed, its end is
    // reported to the tracer first, and the parent's waitpid does not get it while the tracer
    // holds on.
    char ok = ptrace(PTRACE_SEIZE, target, nullptr, nullptr) == 0 ? 1 : 0;
    ssize_t ignored = write(ready[1], &ok, 1);
    (void)ignored;
    // The tracer stays attached and never waits for the target, which is what keeps it from being
    // reaped.
    pause();
    _exit(0);
  }
  ASSERT_GT(tracer, 0);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  close(ready[1]);
  // Without the tracer the killed target could be reaped at once, and the time measured below
  // would say nothing about the bound.
  ASSERT_EQ(ok, 1) << "this system does not let the test trace its own child";

  auto began = std::chrono::steady_clock::now();
  modem.stop();
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // The 3 s bound plus half a second for scheduling. Two separate waits of 3 s each would take
  // about 6 s and fail here.
  EXPECT_LT(took, 3.5);
  // The reader thread must be joined even though the process itself could not be reaped.
  EXPECT_FALSE(modem.child.reader.joinable());

  // The order matters: only when the tracer is gone does the target's end reach this process, and
  // waiting for the target first would block. Collecting both leaves no child behind for later
  // tests in the same process.
  kill(tracer, SIGKILL);
  waitpid(tracer, nullptr, 0);
  waitpid(target, nullptr, 0);  // released by the tracer's end
}

}  // namespace
