// The event log, the engine console and the CAT trace with their bounds, and
// the CAT controller's polling against Hamlib's rigctld with its dummy radio:
// CAT messages, the trace and the soundmodem's restart with CAT push-to-talk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/engine/linked_engine.h"
#include "tests/support/alsa_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/own_port_rigctld.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

std::string fileText(const std::string& path) {
  std::string text;
  readFile(path, text);
  return text;
}

TEST(EventLog, KeepsTheNewest1000LinesWithTimeAndKind) {
  FakeClock clock;
  Core core;
  for (int i = 0; i < 1001; ++i) {
    core.log(i % 7, "line " + std::to_string(i));
    clock.advance(1);
  }
  ASSERT_EQ(core.logLines.size(), 1000u);
  EXPECT_EQ(core.logLines.front().text, "line 1");
  EXPECT_EQ(core.logLines.front().kind, 1);
  EXPECT_EQ(core.logLines.front().time, clock.wall() - 1000);
  EXPECT_EQ(core.logLines.back().text, "line 1000");
  EXPECT_EQ(core.logLines.back().time, clock.wall() - 1);
}

TEST(EngineConsole, KeepsTheNewest500Lines) {
  Core core;
  for (int i = 0; i < 501; ++i) core.addConsole("out " + std::to_string(i));
  ASSERT_EQ(core.console.size(), 500u);
  EXPECT_EQ(core.console.front(), "out 1");
  EXPECT_EQ(core.console.back(), "out 500");
}

TEST(CatTrace, StartsAfreshAfterEachStopAndStopsGrowingAt20MiB) {
  TempDir dir;
  Core core;
  core.dataDir = dir.path;
  const std::string path = dir.file("cat-trace.log");
  ASSERT_TRUE(writeFile(path, "an earlier run\n"));

  core.appendCatTrace("first\n");
  EXPECT_EQ(fileText(path), "first\n");  // the first write truncates
  core.appendCatTrace("second\n");
  EXPECT_EQ(fileText(path), "first\nsecond\n");

  // 1 MiB at a time: the write that crosses 20 MiB is made whole, the next is dropped.
  const std::string chunk(1 << 20, 'x');
  for (int i = 0; i < 21; ++i) core.appendCatTrace(chunk);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 13 + 20 * (1 << 20));
  EXPECT_EQ(core.catTraceBytes, 13 + 20 * (1 << 20));
  core.appendCatTrace("dropped\n");
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 13 + 20 * (1 << 20));

  // The next engine run begins a new file with its first trace text.
  core.stop();
  EXPECT_EQ(core.catTraceBytes, 0);
  core.appendCatTrace("again\n");
  EXPECT_EQ(fileText(path), "again\n");
}

TEST(CatTrace, FileThatCannotBeOpenedLosesTheText) {
  TempDir dir;
  Core core;
  core.dataDir = dir.file("missing");
  core.appendCatTrace("lost\n");
  EXPECT_EQ(core.catTraceBytes, 0);
}

// An engine with CAT through rigctld's dummy radio (model 1), on a port of
// the test's own.
struct RigTest : ::testing::Test {
  RigTest() {
    setLanguage(0);
    core.dataDir = dir.path;
    core.config.callsign = "N0ME";
    core.config.ssid = 1;
    core.config.tnc = kTncNone;
    core.config.rigEnable = true;
    core.config.rigModel = 1;
  }
  ~RigTest() override { core.stop(); }

  // Starts the engine; false when rigctld could not be started.
  bool start() {
    if (rigctld.port == 0) return false;
    core.start();
    core.rig.port = rigctld.port;  // before the first tick connects
    return core.rig.running;
  }
  // Ticks until condition holds (at most seconds of real time). The
  // engine's clock moves on by one tick after each tick that leaves no
  // command in flight: however long rigctld takes to answer, no answer is
  // late on the engine's clock.
  bool tickUntil(const std::function<bool()>& condition, double seconds = 20) {
    return waitReal(condition, seconds, [&] {
      core.tick();
      if (!core.rig.waiting) clock.advance(0.01);
    });
  }
  // rigctld answered all it was asked: no answer can arrive unasked.
  bool rigIdle() {
    return tickUntil([&] { return !core.rig.waiting && core.rig.queue.empty(); });
  }
  // Seconds of the engine's clock, one at a time, each once rigctld has
  // answered everything: it stays responsive throughout.
  bool run(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      if (!rigIdle()) return false;
      clock.advance(1);
      core.tick();
    }
    return rigIdle();
  }

  TempDir dir;
  FakeClock clock;
  OwnPortRigctld rigctld;
  Core core;
};

TEST_F(RigTest, TraceTakesRigctldOutputAndCatMessages) {
  ASSERT_TRUE(haveProgram("rigctld")) << "rigctld missing: scripts/setup installs libhamlib-utils";
  core.config.rigTrace = true;
  core.config.rigFreqMhz = 144.39;
  ASSERT_TRUE(start()) << core.rig.error;
  EXPECT_EQ(loggedLines(core, tr("CAT (Hamlib) dimulai"), Core::Info), 1);
  const std::string path = dir.file("cat-trace.log");
  // rigctld's own lines come through a reader thread: waited for as well.
  ASSERT_TRUE(tickUntil([&] {
    std::string text = fileText(path);
    return core.rig.responsive() && text.find("=== APRS Skelvo: ") != std::string::npos &&
           text.find("rigctld listening") != std::string::npos;
  })) << fileText(path);
  std::string trace = fileText(path);
  EXPECT_NE(trace.find("=== APRS Skelvo: " + std::string(tr("kirim ")) + "F 144390000\n"), std::string::npos);
  EXPECT_EQ(loggedLines(core, "CAT: " + std::string(tr("kirim ")) + "F 144390000", Core::Info), 1);
  // rigctld's verbose output went into the trace, none of it to the console.
  for (const std::string& line : core.console) EXPECT_NE(line.compare(0, 10, "[rigctld] "), 0) << line;
  EXPECT_EQ(static_cast<size_t>(core.catTraceBytes), trace.size());
}

TEST_F(RigTest, WithoutTraceRigctldOutputGoesToTheConsoleAndAnErrorIsLoggedOnce) {
  ASSERT_TRUE(haveProgram("rigctld")) << "rigctld missing: scripts/setup installs libhamlib-utils";
  core.config.rigModel = 999999;  // no such radio: rigctld says so and ends
  core.config.rigPort = "/dev/null";
  ASSERT_TRUE(start()) << core.rig.error;
  const std::string said = "[rigctld] Please check with --list option.";
  auto consoleHolds = [&](const std::string& line) {
    return std::find(core.console.begin(), core.console.end(), line) != core.console.end();
  };
  ASSERT_TRUE(tickUntil([&] { return consoleHolds(said) && !core.rig.error.empty(); }));
  // The ended rigctld is found again on every tick: its error stays logged once.
  for (int i = 0; i < 100; ++i) {
    clock.advance(0.1);
    core.tick();
  }
  EXPECT_EQ(core.rig.error, tr("rigctld berhenti (cek model, port, dan baud)"));
  EXPECT_EQ(loggedLines(core, "CAT: " + core.rig.error, Core::Error), 1);
  EXPECT_TRUE(consoleHolds("[rigctld] Unknown rig num 999999, or initialization error."));
  std::string text;
  EXPECT_FALSE(readFile(dir.file("cat-trace.log"), text));
}

// The soundmodem restart with CAT push-to-talk, with a Dire Wolf that
// cannot start (an audio device that is not there).
struct CatUpgradeTest : RigTest {
  CatUpgradeTest() {
    core.config.tnc = kTncSoundmodem;
    core.config.txEnable = true;
    core.config.pttType = kPttCat;
    core.config.audioIn = 99;
  }
  int modemFailures() {
    return loggedLines(core, format(tr("perangkat audio tidak ditemukan (nomor %d)"), 99), Core::Error);
  }
};

TEST_F(CatUpgradeTest, FailedRestartIsTriedOncePerRiseOfResponsive) {
  ASSERT_TRUE(haveProgram("rigctld")) << "rigctld missing: scripts/setup installs libhamlib-utils";
  ASSERT_TRUE(start()) << core.rig.error;
  EXPECT_EQ(modemFailures(), 1);  // the start without CAT push-to-talk
  ASSERT_TRUE(tickUntil([&] { return core.rig.responsive(); }));
  EXPECT_EQ(modemFailures(), 2);  // the restart, tried as rigctld first answered
  ASSERT_TRUE(run(15));           // 15 s of polling while rigctld stays responsive
  ASSERT_TRUE(core.rig.responsive());
  EXPECT_EQ(modemFailures(), 2);
  EXPECT_FALSE(core.modemWithCat);

  // rigctld falls silent past the window, then answers again: one more try.
  ASSERT_TRUE(rigIdle());
  clock.advance(Rig::responsiveWindow + 1);
  core.tick();
  ASSERT_FALSE(core.rig.responsive());
  EXPECT_EQ(modemFailures(), 2);
  ASSERT_TRUE(tickUntil([&] { return core.rig.responsive(); }));
  EXPECT_EQ(modemFailures(), 3);
  ASSERT_TRUE(run(10));
  EXPECT_EQ(modemFailures(), 3);
}

TEST_F(CatUpgradeTest, SoundmodemStoppedByTheOperatorStaysStopped) {
  ASSERT_TRUE(haveProgram("rigctld")) << "rigctld missing: scripts/setup installs libhamlib-utils";
  core.modemStoppedByUser = true;
  ASSERT_TRUE(start()) << core.rig.error;
  ASSERT_TRUE(tickUntil([&] { return core.rig.responsive(); }));
  ASSERT_TRUE(run(10));
  EXPECT_EQ(modemFailures(), 0);
  EXPECT_FALSE(core.modem.child.running());
}

TEST_F(RigTest, SoundmodemIsRestartedOnceWithCatPushToTalk) {
  ASSERT_TRUE(haveProgram("rigctld")) << "rigctld missing: scripts/setup installs libhamlib-utils";
  ASSERT_TRUE(haveProgram("direwolf")) << "direwolf missing: scripts/setup installs it";
  // ALSA's default device over the null device, both ways.
  AlsaFixture alsa;
  alsa.config += "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" + dir.file("played.raw") +
                 "\"\n  format \"raw\"\n}\n";
  ASSERT_TRUE(alsa.install());
  core.config.tnc = kTncSoundmodem;
  core.config.txEnable = true;
  core.config.pttType = kPttCat;
  ASSERT_TRUE(start()) << core.rig.error;
  ASSERT_TRUE(core.modem.child.running()) << core.modem.error;
  EXPECT_EQ(loggedLines(core, tr("Soundmodem Dire Wolf berjalan"), Core::Info), 1);
  EXPECT_FALSE(core.modemWithCat);

  ASSERT_TRUE(tickUntil([&] { return core.modemWithCat; })) << [&] {
    std::string text;
    for (const Core::LogLine& line : core.logLines) text += line.text + "\n";
    return text;
  }();
  EXPECT_EQ(loggedLines(core, tr("Soundmodem berjalan dengan PTT CAT"), Core::Info), 1);
  std::string conf = fileText(dir.file("engine/direwolf.conf"));
  EXPECT_NE(conf.find(format("PTT RIG 2 127.0.0.1:%d", core.rig.port)), std::string::npos) << conf;
  ASSERT_TRUE(run(10));
  EXPECT_EQ(loggedLines(core, tr("Soundmodem berjalan dengan PTT CAT"), Core::Info), 1);
  EXPECT_EQ(loggedLines(core, tr("Soundmodem Dire Wolf berjalan"), Core::Info), 1);
  core.stop();  // Dire Wolf ends while its sound devices are still there
}

}  // namespace
