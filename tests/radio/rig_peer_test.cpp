// The controller against the real rigctld: Hamlib's dummy radio (model 1)
// on a loopback port, with rigctl (model 2, the network client) as a second
// client changing the radio behind the controller's back. The controller's
// clock is fake; it moves on only while no command is in flight, so that
// the real peer's answer time never counts against the time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>

#include "common/translate.h"
#include "common/util.h"
#include "radio/rig.h"
#include "tests/support/fake_clock.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/own_port_rigctld.h"
#include "tests/support/process.h"
#include "tests/support/program_dir.h"

namespace {

struct Station {
  Station() {
    EXPECT_TRUE(haveProgram("rigctld")) << "rigctld missing: install libhamlib-utils";
    EXPECT_TRUE(haveProgram("rigctl")) << "rigctl missing: install libhamlib-utils";
  }
  ~Station() { rig.stop(); }

  // Rig::start with the installed rigctld on a port of the test's own (the
  // engine's port range is shared with test programs running alongside),
  // the options added to its command line.
  bool start(const Config& config, const std::string& options = "") {
    rigctld.emplace(options);
    if (rigctld->port == 0 || !rig.start(config, data.file("engine"))) return false;
    rig.port = rigctld->port;  // before the first tick connects
    return true;
  }

  // Ticks until done holds (at most 30 s of real time).
  bool until(const std::function<bool()>& done) {
    return waitReal(done, 30, [&] {
      rig.tick();
      sleepMs(1);
      if (!rig.waiting) clock.advance(0.01);
    });
  }
  // Ticks on for seconds of the fake clock (false when 30 s of real time did
  // not do); always: the clock moves on also while a command is in flight.
  bool runFor(double seconds, bool always = false) {
    double end = clock.now() + seconds;
    return waitReal([&] { return clock.now() >= end; }, 30,
                    [&] {
                      rig.tick();
                      sleepMs(1);
                      if (always || !rig.waiting) clock.advance(0.01);
                    });
  }
  // The second client's command and its output (first line).
  std::string rigctl(const std::vector<std::string>& command) {
    std::vector<std::string> argv{"rigctl", "-m", "2", "-r", "127.0.0.1:" + std::to_string(rig.port)};
    argv.insert(argv.end(), command.begin(), command.end());
    CommandResult result = runCommand(argv, "", 20);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output.substr(0, result.output.find('\n'));
  }
  size_t count(const std::string& message) const {
    return std::count(rig.messages.begin(), rig.messages.end(), message);
  }

  FakeClock clock;
  TempDir data;
  std::optional<OwnPortRigctld> rigctld;
  Rig rig;
};

std::string changed(const std::string& from, const std::string& to) {
  return tr("mode radio berubah ") + from + " -> " + to;
}
std::string restoring(const std::string& mode) { return tr("kunci mode: kembalikan ke ") + mode; }
std::string noted(const std::string& command) { return tr("kirim ") + command; }

TEST(RigPeer, SetsAndReadsBackFrequencyAndMode) {
  Station s;
  Config config;
  config.rigEnable = true;
  config.rigFreqMhz = 10.1476;
  config.rigSetMode = "USB";
  ASSERT_TRUE(s.start(config)) << s.rig.error;
  ASSERT_TRUE(s.until([&] { return s.rig.freqHz == 10147600 && s.rig.mode == "USB"; })) << s.rig.error;
  EXPECT_TRUE(s.rig.responsive());
  EXPECT_FALSE(s.rig.ptt);
  EXPECT_EQ(s.rig.error, "");
  EXPECT_EQ(s.rigctl({"f"}), "10147600");
  EXPECT_EQ(s.rigctl({"m"}), "USB");

  s.rig.setFreq(144390000);
  s.rig.setMode("PKTUSB");
  ASSERT_TRUE(s.until([&] { return s.rig.freqHz == 144390000 && s.rig.mode == "PKTUSB"; }));
  EXPECT_EQ(s.rigctl({"f"}), "144390000");
  EXPECT_EQ(s.rigctl({"m"}), "PKTUSB");
  EXPECT_EQ(s.rig.messages,
            (std::vector<std::string>{noted("F 10147600"), noted("M USB 0"), noted("F 144390000"),
                                      noted("M PKTUSB 0"), changed("USB", "PKTUSB")}));

  pid_t pid = s.rig.child.process;
  s.rig.stop();
  EXPECT_NE(kill(pid, 0), 0);
  EXPECT_FALSE(s.rig.responsive());
}

TEST(RigPeer, ModeLockRestoresWithinItsTimingAndNeverWhileTransmitting) {
  Station s;
  Config config;
  config.rigSetMode = "USB";
  config.rigModeLock = true;
  config.rigTrace = true;
  // The dummy radio keys only with rigctld's PTT type RIG.
  ASSERT_TRUE(s.start(config, "-P RIG")) << s.rig.error;
  ASSERT_TRUE(s.until([&] { return s.rig.mode == "USB" && s.rig.responsive(); })) << s.rig.error;
  EXPECT_FALSE(s.rig.child.drainLines().empty());  // rigctld's trace output

  // Another program switches the mode: the next poll notices and restores.
  double changedAt = s.clock.now();
  s.rigctl({"M", "FM", "0"});
  ASSERT_TRUE(s.until([&] { return s.count(restoring("USB")) == 1; }));
  double restoredAt = s.clock.now();
  EXPECT_LE(restoredAt - changedAt, Rig::pollPeriod + 0.05);
  EXPECT_EQ(s.count(changed("USB", "FM")), 1u);
  ASSERT_TRUE(s.until([&] { return s.rig.mode == "USB"; }));
  EXPECT_EQ(s.rigctl({"m"}), "USB");

  // Again at once: noticed, but restored only once 3 s have passed.
  s.rigctl({"M", "FM", "0"});
  ASSERT_TRUE(s.until([&] { return s.count(restoring("USB")) == 2; }));
  EXPECT_GT(s.clock.now() - restoredAt, Rig::restoreInterval);
  EXPECT_LE(s.clock.now() - restoredAt, Rig::restoreInterval + Rig::pollPeriod + 0.05);
  EXPECT_EQ(s.count(changed("USB", "FM")), 2u);
  ASSERT_TRUE(s.until([&] { return s.rig.mode == "USB"; }));

  // While the radio transmits the lock holds still. (The dummy radio takes
  // no mode change while it transmits, so both changes fall between two
  // poll cycles: PTT is read before the mode.)
  ASSERT_TRUE(s.until([&] { return !s.rig.waiting && s.rig.queue.empty(); }));
  s.rigctl({"M", "FM", "0"});
  s.rigctl({"T", "1"});
  ASSERT_TRUE(s.until([&] { return s.rig.ptt && s.rig.mode == "FM"; }));
  ASSERT_TRUE(s.runFor(5));
  EXPECT_EQ(s.count(restoring("USB")), 2u);
  EXPECT_EQ(s.rigctl({"m"}), "FM");
  s.rigctl({"T", "0"});
  ASSERT_TRUE(s.until([&] { return !s.rig.ptt; }));
  ASSERT_TRUE(s.until([&] { return s.count(restoring("USB")) == 3; }));
  ASSERT_TRUE(s.until([&] { return s.rig.mode == "USB"; }));
  EXPECT_EQ(s.rigctl({"m"}), "USB");
  EXPECT_EQ(s.rig.error, "");
}

TEST(RigPeer, KilledRigctldIsTheStoppedState) {
  Station s;
  ASSERT_TRUE(s.start(Config())) << s.rig.error;
  ASSERT_TRUE(s.until([&] { return s.rig.responsive(); })) << s.rig.error;
  kill(s.rig.child.process, SIGKILL);
  ASSERT_TRUE(s.until([&] { return !s.rig.error.empty(); }));
  EXPECT_EQ(s.rig.error, tr("rigctld berhenti (cek model, port, dan baud)"));
  EXPECT_FALSE(s.rig.responsive());
  EXPECT_EQ(s.rig.link.state, 0);
  ASSERT_TRUE(s.runFor(3, true));  // not restarted, no reconnect
  EXPECT_EQ(s.rig.link.state, 0);
  EXPECT_EQ(s.rig.error, tr("rigctld berhenti (cek model, port, dan baud)"));
  s.rig.stop();
  EXPECT_FALSE(s.rig.running);
  EXPECT_EQ(s.rig.child.process, -1);
}

TEST(RigPeer, SilentListenerTimesOut) {
  Station s;
  ASSERT_TRUE(haveProgram("socat")) << "socat missing";
  // In place of rigctld: a listener on a port of the test's own that never
  // says a word.
  ReservedPort own;
  ASSERT_NE(own.port, 0);
  ProgramDir programs;
  ASSERT_TRUE(programs.add("rigctld", "#!/bin/sh\nexec socat TCP-LISTEN:" + std::to_string(own.port) +
                                          ",bind=127.0.0.1,reuseaddr,fork EXEC:'sleep 100'\n"));
  ASSERT_TRUE(s.rig.start(Config(), s.data.file("engine"))) << s.rig.error;
  s.rig.port = own.port;
  ASSERT_TRUE(waitReal([&] { return s.rig.waiting; }, 30,
                       [&] {
                         s.rig.tick();
                         sleepMs(1);
                         s.clock.advance(0.01);
                       }));
  double sent = s.rig.sentAt;
  ASSERT_TRUE(waitReal([&] { return !s.rig.error.empty(); }, 30,
                       [&] {
                         s.rig.tick();
                         sleepMs(1);
                         s.clock.advance(0.05);
                       }));
  EXPECT_EQ(s.rig.error, tr("radio tidak menjawab"));
  double timedOut = s.clock.now() - 0.05;  // the tick that set it ran before the step
  EXPECT_GT(timedOut - sent, Rig::answerTimeout);
  EXPECT_LE(timedOut - sent, Rig::answerTimeout + 0.06);
  EXPECT_EQ(s.rig.link.state, 0);
  EXPECT_FALSE(s.rig.responsive());
  // A new connection follows.
  ASSERT_TRUE(waitReal([&] { return s.rig.link.state == 2; }, 30,
                       [&] {
                         s.rig.tick();
                         sleepMs(1);
                         s.clock.advance(0.01);
                       }));
}

}  // namespace
