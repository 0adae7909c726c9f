// Core's lifecycle: start and stop, the tick's beacon timer and message
// retries, the soundmodem switch and the CAT push-to-talk restart.
#include "engine/core.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "common/translate.h"
#include "common/util.h"
#include "tests/support/alsa_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/own_port_rigctld.h"
#include "tests/support/process.h"
#include "tests/support/program_dir.h"
#include "tests/support/temp_dir.h"

namespace {

int logged(const Core& core, const std::string& text) {
  int n = 0;
  for (const Core::LogLine& line : core.logLines) n += line.text == text;
  return n;
}

// "hello" to N0ABC, preferring APRS-IS, first sent at t.
Core::Message sentOnce(const std::string& msgId, double t) {
  Core::Message m;
  m.outgoing = true;
  m.peer = "N0ABC";
  m.text = "hello";
  m.msgId = msgId;
  m.viaIs = true;
  m.sends = 1;
  m.nextRetry = t + 30;
  return m;
}

struct CoreTest : ::testing::Test {
  CoreTest() {
    setLanguage(0);
    core.config.tnc = kTncNone;
    core.dataDir = dir.path;
  }
  ~CoreTest() override { core.stop(); }

  // The soundmodem keying the radio through rigctld on Hamlib's dummy radio.
  void catPushToTalk() {
    core.config.callsign = "N0ME";
    core.config.tnc = kTncSoundmodem;
    core.config.txEnable = true;
    core.config.pttType = kPttCat;
    core.config.rigEnable = true;
    core.config.rigModel = 1;
  }

  FakeClock clock;
  TempDir dir;
  Core core;
};

TEST_F(CoreTest, StartSetsTheTimersAndARestartKeepsTheStores) {
  core.start();
  EXPECT_EQ(core.nextTnc, clock.now());
  EXPECT_EQ(core.nextIs, clock.now());
  EXPECT_EQ(core.nextBeacon, clock.now() + 20);
  EXPECT_EQ(core.isBackoff, 5);

  core.stations["N0ABC"].call = "N0ABC";
  core.log(Core::Info, "kept");
  core.messages.push_back(Core::Message{});
  core.rfRx = 3;
  core.digiSeen["key"] = clock.now() + 30;
  core.nextMsgId = 42;
  core.unread = 2;
  core.isBackoff = 80;
  core.catTraceBytes = 100;
  core.modemWithCat = true;
  core.isVerified = core.isLoginSent = true;

  clock.advance(50);
  core.start();
  EXPECT_EQ(core.stations.size(), 1u);
  EXPECT_EQ(logged(core, "kept"), 1);
  EXPECT_EQ(core.messages.size(), 1u);
  EXPECT_EQ(core.rfRx, 3);
  EXPECT_EQ(core.digiSeen.size(), 1u);
  EXPECT_EQ(core.nextMsgId, 42);
  EXPECT_EQ(core.unread, 2u);
  EXPECT_EQ(core.isBackoff, 5);
  EXPECT_EQ(core.nextBeacon, clock.now() + 20);
  EXPECT_EQ(core.catTraceBytes, 0);
  EXPECT_FALSE(core.modemWithCat);
  EXPECT_FALSE(core.isVerified);
  EXPECT_FALSE(core.isLoginSent);
}

TEST_F(CoreTest, BeaconTimerWaitsForACallsignAndKeepsFiveMinutes) {
  core.config.beaconRf = true;
  core.config.beaconMin = 1;
  core.start();
  double first = core.nextBeacon;
  // N0CALL: the timer never fires.
  clock.advance(25);
  core.tick();
  EXPECT_EQ(core.nextBeacon, first);

  core.config.callsign = "N0ME";
  core.tick();
  EXPECT_EQ(core.nextBeacon, clock.now() + 300);  // beaconMin 1 gives 5 minutes
  double second = core.nextBeacon;
  clock.advance(299);
  core.tick();
  EXPECT_EQ(core.nextBeacon, second);
  clock.advance(1);
  core.config.beaconMin = 30;
  core.tick();
  EXPECT_EQ(core.nextBeacon, clock.now() + 1800);

  // Neither route switched on: no beacon due.
  core.config.beaconRf = false;
  double third = core.nextBeacon;
  clock.advance(2000);
  core.tick();
  EXPECT_EQ(core.nextBeacon, third);
}

TEST_F(CoreTest, UnacknowledgedMessageIsResentThenGivenUp) {
  core.config.callsign = "N0ME";
  core.start();
  double t = clock.now();
  Core::Message sent = sentOnce("7", t);
  core.messages.push_back(sent);
  Core::Message unnumbered = sent;
  unnumbered.msgId.clear();
  core.messages.push_back(unnumbered);

  // No route is up, so every retry fails, and still counts as a send.
  std::vector<std::pair<double, int>> changes;
  int sends = 1;
  bool failed = false;
  for (int second = 0; second <= 400; ++second) {
    core.tick();
    const Core::Message& m = core.messages[0];
    if (m.sends != sends || m.failed != failed) {
      changes.push_back({clock.now() - t, m.failed ? -1 : m.sends});
      sends = m.sends;
      failed = m.failed;
    }
    clock.advance(1);
  }
  std::vector<std::pair<double, int>> expected = {{30, 2}, {90, 3}, {180, 4}, {300, -1}};
  EXPECT_EQ(changes, expected);
  EXPECT_EQ(core.messages[1].sends, 1);
  EXPECT_FALSE(core.messages[1].failed);
}

TEST_F(CoreTest, RetryGoesOutOnTheStoredRoute) {
  LoopbackListener server;
  core.config.callsign = "N0ME";
  core.config.ssid = 0;
  core.config.isEnable = true;
  core.config.isHost = "127.0.0.1";
  core.config.isPort = server.port;
  core.start();
  core.tick();
  ASSERT_TRUE(server.accept());
  ASSERT_TRUE(waitReal([&] { return core.isLoginSent; }, 10, [&] { core.tick(); }));
  server.send("# logresp N0ME verified, server T2TEST\r\n");
  ASSERT_TRUE(waitReal([&] { return core.isVerified; }, 10, [&] { core.tick(); }));

  core.messages.push_back(sentOnce("12", clock.now()));
  clock.advance(30);
  core.tick();
  EXPECT_EQ(core.messages[0].sends, 2);
  EXPECT_EQ(logged(core, "TX-IS N0ME>APZSKV,TCPIP*::N0ABC    :hello{12"), 1);
  ASSERT_TRUE(waitReal(
      [&] {
        server.receive();
        return server.received.find("N0ME>APZSKV,TCPIP*::N0ABC    :hello{12\r\n") != std::string::npos;
      },
      10, [&] { core.tick(); }));
}

TEST_F(CoreTest, SoundmodemStoppedByTheOperatorStaysStopped) {
  core.config.tnc = kTncSoundmodem;
  core.config.txEnable = true;
  core.config.pttType = kPttCat;  // CAT push-to-talk without CAT
  core.setSoundmodem(false);
  EXPECT_TRUE(core.modemStoppedByUser);
  EXPECT_EQ(logged(core, tr("Soundmodem berhenti")), 1);
  for (int i = 0; i < 2; ++i) core.start();
  EXPECT_FALSE(core.modem.child.running());
  EXPECT_EQ(logged(core, tr("Soundmodem Dire Wolf berjalan")), 0);
  // The warning comes at every start, even with the soundmodem stopped.
  EXPECT_EQ(logged(core, tr("PTT CAT dipilih tetapi CAT tidak aktif: TX diblokir")), 2);
  EXPECT_EQ(core.rfStatusText(), tr("Soundmodem berhenti"));
  for (int i = 0; i < 5; ++i) {
    core.tick();
    clock.advance(3);
  }
  EXPECT_LT(core.serial.handle, 0);
  EXPECT_FALSE(core.sendFrame("frame"));

  // With another link the button only records the wish.
  core.config.tnc = kTncKissTcp;
  core.setSoundmodem(true);
  EXPECT_FALSE(core.modemStoppedByUser);
  EXPECT_FALSE(core.modem.child.running());
}

TEST_F(CoreTest, SoundmodemThatCannotStartIsReported) {
  ProgramDir programs(false);  // PATH without direwolf
  core.config.tnc = kTncSoundmodem;
  core.start();
  ASSERT_FALSE(core.modem.error.empty());
  EXPECT_EQ(logged(core, core.modem.error), 1);
  EXPECT_EQ(core.logLines.back().kind, Core::Error);
  EXPECT_EQ(core.rfStatusText(), tr("Soundmodem berhenti"));
}

TEST_F(CoreTest, ServersStartAndReportTakenPorts) {
  LoopbackListener taken;
  core.config.kissServer = true;
  core.config.kissServerPort = closedLoopbackPort();
  core.config.agwServer = true;
  core.config.agwServerPort = taken.port;
  core.start();
  EXPECT_EQ(logged(core, format(tr("KISS server di port %d"), core.config.kissServerPort)), 1);
  EXPECT_GE(core.kissServer.socket, 0);
  EXPECT_LT(core.agwServer.socket, 0);
  EXPECT_EQ(logged(core, "AGW server: " + core.agwServer.error), 1);
  core.stop();
  EXPECT_LT(core.kissServer.socket, 0);
}

// With the soundmodem and CAT push-to-talk, the soundmodem is restarted with
// rigctld's port once rigctld answers; a restart that fails is not tried
// again on every tick.
TEST_F(CoreTest, CatPushToTalkRestartIsTriedOnce) {
  ASSERT_TRUE(haveProgram("rigctld")) << "rigctld missing: scripts/setup installs libhamlib-utils";
  catPushToTalk();
  core.modemStoppedByUser = true;  // Dire Wolf is not needed to reach the restart
  OwnPortRigctld rigctld;
  ASSERT_NE(rigctld.port, 0) << "no own port or script for rigctld";
  core.start();
  core.rig.port = rigctld.port;  // before the first tick connects
  ASSERT_TRUE(core.rig.running) << core.rig.error;
  EXPECT_EQ(logged(core, tr("CAT (Hamlib) dimulai")), 1);
  core.modemStoppedByUser = false;

  {
    // Dire Wolf cannot be found: the restart fails.
    ProgramDir programs(false);
    ASSERT_TRUE(waitReal([&] { return core.rig.responsive(); }, 15, [&] {
      clock.advance(0.1);
      core.tick();
    })) << core.rig.error;
    EXPECT_TRUE(core.catUpgradeTried);
    EXPECT_FALSE(core.modemWithCat);
    std::string error = core.modem.error;
    ASSERT_FALSE(error.empty());
    // The clock stands still, so rigctld stays responsive all along.
    for (int i = 0; i < 50; ++i) core.tick();
    EXPECT_TRUE(core.rig.responsive());
    EXPECT_EQ(logged(core, error), 1);
  }

  // The operator presses the button: one more try, and the line says so.
  ASSERT_TRUE(haveProgram("direwolf")) << "direwolf missing: scripts/setup installs it";
  core.setSoundmodem(true);
  EXPECT_FALSE(core.catUpgradeTried);
  core.tick();
  EXPECT_TRUE(core.catUpgradeTried);
  EXPECT_TRUE(core.modemWithCat);
  EXPECT_EQ(logged(core, tr("Soundmodem berjalan dengan PTT CAT")), 1);
  core.stop();
}

// The CAT push-to-talk restart runs on the tick thread, which the program
// ends before it stops the engine: Dire Wolf started there must still be
// running then, and shut down itself (releasing the transmitter).
TEST_F(CoreTest, SoundmodemRestartedOnTheTickThreadShutsDownItselfAtTheStop) {
  ASSERT_TRUE(haveProgram("rigctld")) << "rigctld missing: scripts/setup installs libhamlib-utils";
  ASSERT_TRUE(haveProgram("direwolf")) << "direwolf missing: scripts/setup installs it";
  // ALSA's default device for Dire Wolf, capture waiting on a FIFO.
  AlsaFixture alsa;
  int audioFd = alsa.addDefaultOnFifo(dir.file("capture"), dir.file("played.raw"));
  ASSERT_GE(audioFd, 0);
  ASSERT_TRUE(alsa.install());
  catPushToTalk();
  OwnPortRigctld rigctld;
  ASSERT_NE(rigctld.port, 0) << "no own port or script for rigctld";
  core.start();
  core.rig.port = rigctld.port;  // before the first tick connects

  pid_t tickThread = 0;
  std::thread ticking([&] {
    tickThread = gettid();
    waitReal([&] { return core.modemWithCat; }, 15,
             [&] {
               clock.advance(0.1);
               core.tick();
             });
  });
  ticking.join();
  ASSERT_TRUE(core.modemWithCat) << core.rig.error << core.modem.error;
  std::string task = "/proc/self/task/" + std::to_string(tickThread);
  ASSERT_TRUE(waitReal([&] { return access(task.c_str(), F_OK) != 0; }));
  EXPECT_FALSE(waitReal([&] { return !core.modem.child.running(); }, 1)) << "Dire Wolf ended with the thread";

  core.stop();
  bool quit = false;
  for (const std::string& line : core.modem.drainLines()) quit = quit || line == "QRT";
  EXPECT_TRUE(quit);
  close(audioFd);
}

}  // namespace
