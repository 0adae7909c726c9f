// The rigctld command line, the valid-text test, the mode names, finding
// rigctld and what a start queues.
#include "radio/rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

#include "common/translate.h"
#include "common/util.h"
#include "radio/find_program.h"
#include "tests/support/process.h"
#include "tests/support/program_dir.h"

namespace {

// Joins the arguments with "|" so that a table row can hold a whole command line: {"-m", "1"}
// becomes "-m|1". An empty list gives "", which is how a refusal shows in the tables.
std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& a : args) text += (text.empty() ? "" : "|") + a;
  return text;
}

// The limits sit on both sides of the boundary: 64 characters pass, 65 and none at all fail.
// Blanks, control characters, shell signs and bytes outside ASCII are refused. The last row gives
// its length explicitly, because a plain literal would end at the NUL and become the valid text
// "a".
TEST(RigText, ValidText) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"COM5", true},
      {"/dev/ttyUSB0", true},
      {"localhost:4532", true},
      {"0x94", true},
      {"PKTUSB", true},
      {"USB-D", true},
      {"a_b.c", true},
      {std::string(64, 'x'), true},
      {"", false},
      {std::string(65, 'x'), false},
      {"COM 5", false},
      {"USB\n+T 1", false},
      {"USB\r", false},
      {"a;b", false},
      {"$(x)", false},
      {"\xC3\xA9", false},
      {"a\tb", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(validRigText(c.text), c.valid) << '"' << c.text << '"';
}

// Pins the order of the options as well as their presence: model, port, speed, CI-V address, PTT
// line, listening address and port, then trace. A speed of 0 or -5 leaves out -s, and a blank CI-V
// address leaves out -c. Model 1 drops the port, speed, CI-V and PTT settings before they are
// checked, so even bad text there is accepted.
TEST(RigArgs, CommandLine) {
  struct Case {
    const char* what;
    int model;
    std::string port;
    int baud;
    std::string civ;
    int ptt;
    bool trace;
    std::string args;   // "|" between arguments; empty: refused
    const char* error;  // the refusal's key
  } cases[] = {
      {"example", 120, "COM5", 9600, "0x94", 0, false, "-m|120|-r|COM5|-s|9600|-c|0x94|-T|127.0.0.1|-t|18101",
       ""},
      {"dummy needs no port", 1, "", 0, "", 0, false, "-m|1|-T|127.0.0.1|-t|18101", ""},
      {"dummy ignores a bad port", 1, "CO M", 9600, "x y", 2, false, "-m|1|-T|127.0.0.1|-t|18101", ""},
      {"device path, trimmed", 3070, " /dev/ttyUSB0 ", 0, "", 0, false,
       "-m|3070|-r|/dev/ttyUSB0|-T|127.0.0.1|-t|18101", ""},
      {"network model", 2, "localhost:4532", -5, " ", 0, true,
       "-m|2|-r|localhost:4532|-T|127.0.0.1|-t|18101|-vvvvv", ""},
      {"RTS line", 120, "COM5", 0, "", 1, false, "-m|120|-r|COM5|-P|RTS|-p|COM5|-T|127.0.0.1|-t|18101", ""},
      {"DTR line", 120, "COM5", 0, "", 2, false, "-m|120|-r|COM5|-P|DTR|-p|COM5|-T|127.0.0.1|-t|18101", ""},
      {"unknown PTT method", 120, "COM5", 0, "", 3, false, "-m|120|-r|COM5|-T|127.0.0.1|-t|18101", ""},
      {"port with a blank", 120, "COM 5", 0, "", 0, false, "", "port CAT tidak valid"},
      {"empty port", 120, "  ", 0, "", 0, false, "", "port CAT tidak valid"},
      {"port with a command", 120, "COM5;reboot", 0, "", 0, false, "", "port CAT tidak valid"},
      {"CI-V with a blank", 120, "COM5", 0, "0x9 4", 0, false, "", "alamat CI-V tidak valid"},
  };
  for (const auto& c : cases) {
    Config config;
    config.rigModel = c.model;
    config.rigPort = c.port;
    config.rigBaud = c.baud;
    config.rigCivAddr = c.civ;
    config.rigPttMethod = c.ptt;
    config.rigTrace = c.trace;
    // Declared anew for each row, so a refusal's text cannot carry over into a later row that
    // expects none.
    std::string error;
    EXPECT_EQ(joined(rigctldArgs(config, 18101, error)), c.args) << c.what;
    // A row without an error key is compared with "" directly, so tr is not asked to translate an
    // empty key.
    EXPECT_EQ(error, c.error[0] ? tr(c.error) : "") << c.what;
  }
}

// A "-D" ending is cut off and "PKT" put in front: "USB-D" loses two characters and becomes
// "PKTUSB". The ending counts only in capitals and only with something before it, so "x-d" and a
// bare "-D" come back unchanged, as do names without it.
TEST(RigArgs, HamlibMode) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"USB-D", "PKTUSB"}, {"FM-D", "PKTFM"}, {"-D", "-D"},   {"PKTUSB", "PKTUSB"},
               {"USB", "USB"},      {"", ""},          {"x-d", "x-d"}, {"A-D", "PKTA"}};
  for (const auto& c : cases) EXPECT_EQ(hamlibMode(c.in), c.out) << c.in;
}

TEST(RigStart, FindsProgramsOnAbsolutePathEntriesOnly) {
  ProgramDir programs(false);
  ASSERT_TRUE(programs.add("tool", "#!/bin/sh\n"));
  // Mode 0644 has no execute bit, so this file is present in the folder but must not be found.
  ASSERT_TRUE(writeFile(programs.dir.file("plain"), "#!/bin/sh\n", 0644));
  std::string relative = programs.dir.path.substr(1);  // the same folder, relative to /
  struct Case {
    std::string path, name, found;
  } cases[] = {
      {programs.dir.path, "tool", programs.dir.file("tool")},
      {programs.dir.path + "/", "tool", programs.dir.file("tool")},
      {"/nonexistent:" + programs.dir.path, "tool", programs.dir.file("tool")},
      {":" + relative + ":.", "tool", ""},               // relative and empty entries are skipped
      {programs.dir.path, "plain", ""},                  // not executable
      {"/", programs.dir.path.substr(1) + "/tool", ""},  // a name with "/" is not searched
      {programs.dir.path, "missing", ""},
      {"/tmp", "", ""},
  };
  char* saved = getcwd(nullptr, 0);
  // From "/" the relative folder in the fourth row really leads to the tool. An empty result there
  // can then only come from skipping such entries, not from a path that does not exist.
  ASSERT_EQ(chdir("/"), 0);
  for (const auto& c : cases) {
    setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(findProgram(c.name), c.found) << c.path << " " << c.name;
  }
  // The working directory belongs to the whole process, so it is put back for the tests that run
  // later. getcwd allocated the saved path, hence the free.
  ASSERT_EQ(chdir(saved), 0);
  free(saved);
}

TEST(RigStart, MissingRigctldNamesThePackage) {
  ProgramDir programs(false);  // PATH holds only an empty folder
  Rig rig;
  Config config;
  EXPECT_FALSE(rig.start(config, programs.dir.file("engine")));
  EXPECT_EQ(rig.error, tr("rigctld tidak ditemukan (pasang paket libhamlib-utils)"));
  EXPECT_FALSE(rig.running);
  // -1 is the value for no child process, so a failed start leaves nothing to stop.
  EXPECT_EQ(rig.child.process, -1);
  EXPECT_TRUE(rigModels(programs.dir.file("engine")).empty());
}

// A working script is in place and the model is one that needs a port, so the blank in "COM 5" is
// the only reason to fail. The refusal has to come before a process is started and before anything
// is queued.
TEST(RigStart, RefusedSettingsStartNothing) {
  ProgramDir programs;
  ASSERT_TRUE(programs.add("rigctld", "#!/bin/sh\nexec sleep 100\n"));
  Rig rig;
  Config config;
  config.rigModel = 120;
  config.rigPort = "COM 5";
  EXPECT_FALSE(rig.start(config, programs.dir.file("engine")));
  EXPECT_EQ(rig.error, tr("port CAT tidak valid"));
  EXPECT_FALSE(rig.running);
  EXPECT_EQ(rig.child.process, -1);
  EXPECT_TRUE(rig.queue.empty());
}

// The script exists and is executable, so the search finds it and the failure comes later, when
// the system cannot load its interpreter. The error number from that exec has to reach the caller
// of start, which puts it in the text.
TEST(RigStart, ReportsAFailedExec) {
  ProgramDir programs;
  ASSERT_TRUE(programs.add("rigctld", "#!/nonexistent/interpreter\n"));
  Rig rig;
  EXPECT_FALSE(rig.start(Config(), programs.dir.file("engine")));
  EXPECT_EQ(rig.error, format(tr("gagal menjalankan rigctld (kode %lu)"), 2ul));  // ENOENT
  EXPECT_FALSE(rig.running);
}

TEST(RigStart, QueuesFrequencyThenModeAndSetsTheLock) {
  // rigctld is replaced by a sleeping script: start only runs it and queues.
  ProgramDir programs;
  // exec turns the shell into sleep under the same pid, so stopping that one process leaves no
  // sleeping child behind.
  ASSERT_TRUE(programs.add("rigctld", "#!/bin/sh\nexec sleep 100\n"));
  struct Case {
    double mhz;
    std::string mode;
    bool lock;
    std::vector<std::string> queued;
    std::string locked;
  } cases[] = {
      {10.1476, "PKTUSB", true, {"+F 10147600", "+M PKTUSB 0"}, "PKTUSB"},
      {144.39, "FM", false, {"+F 144390000", "+M FM 0"}, ""},
      {0, "", true, {}, ""},                       // no lock without a mode
      {-1, "USB D", true, {}, ""},                 // a mode with a blank is no mode
      {1e6, "", false, {"+F 1000000000000"}, ""},  // the largest frequency taken
      {std::nan(""), "USB\n+T 1", true, {}, ""},   // a hand-edited mode cannot add commands
  };
  // The frequency is queued in whole hertz: 10.1476 MHz becomes 10147600. Zero, negative and NaN
  // frequencies queue nothing and give no message. The lock takes the mode's name only when the
  // mode is valid and the lock is switched on.
  for (const auto& c : cases) {
    Config config;
    config.rigFreqMhz = c.mhz;
    config.rigSetMode = c.mode;
    config.rigModeLock = c.lock;
    Rig rig;
    ASSERT_TRUE(rig.start(config, programs.dir.file("engine"))) << rig.error;
    EXPECT_TRUE(rig.running);
    EXPECT_TRUE(rig.child.running());
    EXPECT_GE(rig.port, 18101);
    EXPECT_LE(rig.port, 18200);
    EXPECT_EQ(std::vector<std::string>(rig.queue.begin(), rig.queue.end()), c.queued) << c.mhz;
    EXPECT_EQ(rig.lockedMode, c.locked) << c.mhz;
    EXPECT_TRUE(rig.messages.empty());
    // Copied before stop, so the process can be probed afterwards whatever the child field then
    // holds.
    pid_t pid = rig.child.process;
    rig.stop();
    // Signal 0 only asks whether the pid exists. An ended process that nobody waited for would
    // still answer, so a failure here shows that stop also collected it.
    EXPECT_NE(kill(pid, 0), 0);  // stopped and reaped
    EXPECT_FALSE(rig.running);
    EXPECT_TRUE(rig.queue.empty());
    EXPECT_EQ(rig.lockedMode, "");
  }
}

TEST(RigStart, RefusesAFrequencyOutOfRange) {
  ProgramDir programs;
  ASSERT_TRUE(programs.add("rigctld", "#!/bin/sh\nexec sleep 100\n"));
  // The first value is just above the 1e6 MHz that is still accepted, the second is huge but
  // finite, the third is infinite. Each drops only the frequency: start succeeds, the mode is
  // still queued and one message tells the user.
  for (double mhz : {1.000001e6, 1e300, HUGE_VAL}) {
    Config config;
    config.rigFreqMhz = mhz;
    config.rigSetMode = "USB";
    Rig rig;
    ASSERT_TRUE(rig.start(config, programs.dir.file("engine")));
    EXPECT_EQ(std::vector<std::string>(rig.queue.begin(), rig.queue.end()),
              std::vector<std::string>{"+M USB 0"});
    // Must hold before messages[0] is read, so it ends the test instead of merely noting the
    // failure.
    ASSERT_EQ(rig.messages.size(), 1u);
    EXPECT_EQ(rig.messages[0], format(tr("Satuan MHz: %.0f terlalu besar."), mhz));
  }
}

TEST(RigStart, NewStartReplacesTheOldOne) {
  ProgramDir programs;
  ASSERT_TRUE(programs.add("rigctld", "#!/bin/sh\nexec sleep 100\n"));
  Rig rig;
  ASSERT_TRUE(rig.start(Config(), programs.dir.file("engine")));
  pid_t firstPid = rig.child.process;
  // Planted by hand to show that a successful start clears the text of an earlier failure.
  rig.error = "old";
  ASSERT_TRUE(rig.start(Config(), programs.dir.file("engine")));
  // The first script sleeps for 100 seconds and would not have ended by itself, so its absence
  // shows that the second start stopped and collected it.
  EXPECT_NE(kill(firstPid, 0), 0);
  EXPECT_EQ(rig.error, "");
}

}  // namespace
