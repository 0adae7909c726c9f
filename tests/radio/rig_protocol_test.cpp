// The rigctld command protocol: answers, the mode lock, and the exchange on
// the wire against a scripted loopback peer, on a fake clock.
#include <gtest/gtest.h>

#include <csignal>

#include "common/translate.h"
#include "common/util.h"
#include "radio/rig.h"
#include "tests/support/fake_clock.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/program_dir.h"

namespace {

// What the answers leave behind, for comparing two runs.
struct RigState {
  int64_t freqHz;
  std::string mode, error, answerBuffer;
  bool ptt, waiting;
  std::vector<std::string> messages, queue;
  double lastFreqAnswer, lastRestore;
  bool operator==(const RigState&) const = default;
};

RigState stateOf(const Rig& rig) {
  return {rig.freqHz,
          rig.mode,
          rig.error,
          rig.answerBuffer,
          rig.ptt,
          rig.waiting,
          rig.messages,
          {rig.queue.begin(), rig.queue.end()},
          rig.lastFreqAnswer,
          rig.lastRestore};
}

std::string changed(const std::string& from, const std::string& to) {
  return tr("mode radio berubah ") + from + " -> " + to;
}

std::string restoring(const std::string& mode) { return tr("kunci mode: kembalikan ke ") + mode; }

std::string noted(const std::string& command) { return tr("kirim ") + command; }

// A stream of answers as rigctld writes them, ending inside an answer.
const char* kStream =
    "get_freq:\nFrequency: 145000000\nRPRT 0\n"
    "get_ptt:\nPTT: 0\nRPRT 0\n"
    "get_mode:\nMode: FM\nPassband: 15000\nRPRT 0\n"
    "get_mode:\nMode: USB\nPassband: 2400\nRPRT 0\n"
    "get_freq:\nRPRT -11\n"
    "get_ptt:\nPTT: 1\nRPRT 0\n"
    "get_freq:\nFrequency: 7074000\nRPRT 0\n"
    "set_freq: 1\nRPRT -1\n"
    "get_mode:\nMode: PKTUSB\nPassband: 2400\nRPRT 0\n"
    "set_ptt: 0\nRPRT 0\n"
    "get_mode:\nMode: USB-D\nRPRT 0";

void prepare(Rig& rig) {
  rig.lockedMode = "FM";
  rig.waiting = true;
}

TEST(RigAnswers, SameStateHoweverTheStreamIsSplit) {
  FakeClock clock;
  std::string stream = kStream;
  Rig whole;
  prepare(whole);
  whole.parseAnswers(stream);
  RigState expected = stateOf(whole);
  EXPECT_EQ(expected.freqHz, 7074000);
  EXPECT_EQ(expected.mode, "PKTUSB");
  EXPECT_TRUE(expected.ptt);
  EXPECT_FALSE(expected.waiting);
  EXPECT_EQ(expected.error, format(tr("radio menolak perintah (%d)"), -1));
  EXPECT_EQ(expected.messages,
            (std::vector<std::string>{changed("FM", "USB"), restoring("FM"), changed("USB", "PKTUSB")}));
  EXPECT_EQ(expected.queue, std::vector<std::string>{"+M FM 0"});
  EXPECT_EQ(expected.answerBuffer, "get_mode:\nMode: USB-D\nRPRT 0");
  EXPECT_EQ(expected.lastFreqAnswer, clock.now());
  EXPECT_EQ(expected.lastRestore, clock.now());

  for (size_t cut = 1; cut < stream.size(); ++cut) {
    Rig rig;
    prepare(rig);
    rig.parseAnswers(stream.substr(0, cut));
    rig.parseAnswers(stream.substr(cut));
    ASSERT_TRUE(stateOf(rig) == expected) << "cut at " << cut;
  }
  Rig bytewise;
  prepare(bytewise);
  for (char c : stream) bytewise.parseAnswers(std::string(1, c));
  EXPECT_TRUE(stateOf(bytewise) == expected);
}

TEST(RigAnswers, IncompleteAnswerWaitsForItsLineFeed) {
  FakeClock clock;
  Rig rig;
  rig.waiting = true;
  rig.parseAnswers("get_freq:\nFrequency: 14074000\nRPRT 0");
  EXPECT_TRUE(rig.waiting);
  EXPECT_EQ(rig.freqHz, 0);
  rig.parseAnswers("\nget_pt");
  EXPECT_FALSE(rig.waiting);
  EXPECT_EQ(rig.freqHz, 14074000);
  EXPECT_EQ(rig.answerBuffer, "get_pt");
}

TEST(RigAnswers, Values) {
  FakeClock clock;
  struct Case {
    const char* answer;
    int64_t freqHz;
    bool ptt;
    std::string mode, error;
    double lastFreqAnswer;  // relative to now; -1: none
  } cases[] = {
      {"get_freq:\nFrequency: 10147600\nRPRT 0\n", 10147600, false, "", "", 0},
      {"get_freq:\nFrequency:   433500000.000000  \nRPRT 0\n", 433500000, false, "", "", 0},
      {"get_freq:\nRPRT 0\n", 0, false, "", "", 0},  // no value line
      {"get_freq:\nRPRT -11\n", 0, false, "", format(tr("radio error %d"), -11), -1},
      {"get_ptt:\nPTT: 1\nRPRT 0\n", 0, true, "", "", -1},
      {"get_ptt:\nPTT: 0\nRPRT 0\n", 0, false, "", "", -1},
      {"get_ptt:\nRPRT -11\n", 0, false, "", "", -1},  // a failed get_ptt changes nothing
      {"get_mode:\nMode: PKTUSB\nPassband: 3000\nRPRT 0\n", 0, false, "PKTUSB", "", -1},
      {"set_mode: XYZ 0\nRPRT -1\n", 0, false, "", format(tr("radio menolak perintah (%d)"), -1), -1},
      {"set_freq: 1\nRPRT -9\n", 0, false, "", format(tr("radio menolak perintah (%d)"), -9), -1},
      {"set_ptt: 1\nRPRT -1\n", 0, false, "", "", -1},
      {"RPRT 0\n", 0, false, "", "", -1},  // a block without a name
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.waiting = true;
    rig.parseAnswers(c.answer);
    EXPECT_FALSE(rig.waiting) << c.answer;
    EXPECT_EQ(rig.freqHz, c.freqHz) << c.answer;
    EXPECT_EQ(rig.ptt, c.ptt) << c.answer;
    EXPECT_EQ(rig.mode, c.mode) << c.answer;
    EXPECT_EQ(rig.error, c.error) << c.answer;
    EXPECT_EQ(rig.lastFreqAnswer, c.lastFreqAnswer < 0 ? 0 : clock.now()) << c.answer;
    EXPECT_TRUE(rig.answerBuffer.empty());
  }
}

TEST(RigAnswers, GoodFrequencyClearsTheErrorAndFailedOneEndsResponsiveness) {
  FakeClock clock;
  Rig rig;
  rig.running = true;
  rig.error = tr("radio tidak menjawab");
  rig.parseAnswers("get_freq:\nFrequency: 1\nRPRT 0\n");
  EXPECT_EQ(rig.error, "");
  EXPECT_TRUE(rig.responsive());
  clock.advance(5.99);
  EXPECT_TRUE(rig.responsive());
  clock.advance(0.01);
  EXPECT_FALSE(rig.responsive());  // 6 s after the last good answer
  rig.parseAnswers("get_freq:\nFrequency: 1\nRPRT 0\n");
  EXPECT_TRUE(rig.responsive());
  rig.parseAnswers("get_freq:\nRPRT -5\n");
  EXPECT_FALSE(rig.responsive());
  rig.running = false;
  rig.parseAnswers("get_freq:\nFrequency: 1\nRPRT 0\n");
  EXPECT_FALSE(rig.responsive());
}

TEST(RigAnswers, ModeLock) {
  FakeClock clock;
  struct Case {
    const char* what;
    std::string locked, before;
    bool ptt;
    double sinceRestore;
    std::string reported;
    std::vector<std::string> messages, queue;
  } cases[] = {
      {"first answer, no lock", "", "", false, 100, "USB", {}, {}},
      {"change, no lock", "", "FM", false, 100, "USB", {changed("FM", "USB")}, {}},
      {"restore", "FM", "FM", false, 100, "USB", {changed("FM", "USB"), restoring("FM")}, {"+M FM 0"}},
      {"restore on the first answer", "FM", "", false, 100, "USB", {restoring("FM")}, {"+M FM 0"}},
      {"names of one data mode", "PKTUSB", "PKTUSB", false, 100, "USB-D", {changed("PKTUSB", "USB-D")}, {}},
      {"locked name as stored",
       "USB-D",
       "USB-D",
       false,
       100,
       "USB",
       {changed("USB-D", "USB"), restoring("USB-D")},
       {"+M USB-D 0"}},
      {"never while transmitting", "FM", "FM", true, 100, "USB", {changed("FM", "USB")}, {}},
      {"at most every 3 s", "FM", "USB", false, 3.0, "USB", {}, {}},
      {"3 s passed", "FM", "USB", false, 3.01, "USB", {restoring("FM")}, {"+M FM 0"}},
      {"locked mode with a command in it", "FM\n+T 1", "FM", false, 100, "USB", {changed("FM", "USB")}, {}},
      {"locked mode with a blank", "F M", "FM", false, 100, "USB", {changed("FM", "USB")}, {}},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.lockedMode = c.locked;
    rig.mode = c.before;
    rig.ptt = c.ptt;
    rig.lastRestore = clock.now() - c.sinceRestore;
    rig.parseAnswers("get_mode:\nMode: " + c.reported + "\nPassband: 2400\nRPRT 0\n");
    EXPECT_EQ(rig.mode, c.reported) << c.what;
    EXPECT_EQ(rig.messages, c.messages) << c.what;
    EXPECT_EQ(std::vector<std::string>(rig.queue.begin(), rig.queue.end()), c.queue) << c.what;
    if (!c.queue.empty()) {
      EXPECT_EQ(rig.lastRestore, clock.now()) << c.what;
    }
  }
}

TEST(RigAnswers, BufferStaysBounded) {
  Rig rig;
  rig.parseAnswers(std::string(4096, 'x'));
  EXPECT_EQ(rig.answerBuffer.size(), 4096u);
  rig.parseAnswers("y");
  EXPECT_TRUE(rig.answerBuffer.empty());
  // Also when a report line never ends.
  rig.parseAnswers("RPRT " + std::string(5000, '0'));
  EXPECT_TRUE(rig.answerBuffer.empty());
  rig.parseAnswers("get_ptt:\nPTT: 1\nRPRT 0\n");
  EXPECT_TRUE(rig.ptt);
}

TEST(RigCommands, SendAndQueue) {
  FakeClock clock;
  Rig rig;
  // Set commands are noted, get commands are not; a line break is refused.
  EXPECT_TRUE(rig.send("+f"));
  EXPECT_TRUE(rig.waiting);
  EXPECT_EQ(rig.sentAt, clock.now());
  EXPECT_TRUE(rig.messages.empty());
  EXPECT_TRUE(rig.send("+F 10147600"));
  EXPECT_EQ(rig.messages, std::vector<std::string>{noted("F 10147600")});
  rig.waiting = false;
  rig.messages.clear();
  for (const char* bad : {"+M USB 0\n+T 1", "+M USB\r", "\n"}) {
    EXPECT_FALSE(rig.send(bad));
    EXPECT_FALSE(rig.waiting);
    EXPECT_TRUE(rig.messages.empty());
  }

  rig.setFreq(7074000);
  rig.setMode("USB");
  EXPECT_TRUE(rig.queue.empty());  // not running
  rig.running = true;
  for (int64_t hz : {int64_t(0), int64_t(-5)}) rig.setFreq(hz);
  for (const char* mode : {"", "US B", "USB\n+T 1", "USB;"}) rig.setMode(mode);
  EXPECT_TRUE(rig.queue.empty());
  rig.setFreq(7074000);
  rig.setMode("PKTUSB");
  EXPECT_EQ(std::vector<std::string>(rig.queue.begin(), rig.queue.end()),
            (std::vector<std::string>{"+F 7074000", "+M PKTUSB 0"}));
  rig.running = false;
}

// The test's stand-in for rigctld's socket, on a port of its own (the
// 18101.. range is shared with other test programs running alongside):
// collects the command lines and answers when the test says so.
struct FakePeer {
  // Takes a new connection and whatever has arrived.
  void poll() {
    if (listener.accept(0)) {
      ++connections;
      listener.received.clear();
    }
    closed = listener.peerClosed();
  }
  bool nextLine(std::string& line) {
    std::string& input = listener.received;
    size_t end = input.find('\n');
    if (end == std::string::npos) return false;
    line = input.substr(0, end);
    input.erase(0, end + 1);
    return true;
  }
  void reply(const std::string& text) { listener.send(text); }

  LoopbackListener listener;
  bool closed = false;
  int connections = 0;
};

// rigctld's answer to each command the controller sends.
std::string answerTo(const std::string& command) {
  if (command == "+f") return "get_freq:\nFrequency: 10147600\nRPRT 0\n";
  if (command == "+t") return "get_ptt:\nPTT: 0\nRPRT 0\n";
  if (command == "+m") return "get_mode:\nMode: USB\nPassband: 2400\nRPRT 0\n";
  if (command.rfind("+F ", 0) == 0) return "set_freq: " + command.substr(3) + "\nRPRT 0\n";
  if (command.rfind("+M ", 0) == 0) return "set_mode: " + command.substr(3) + "\nRPRT 0\n";
  return "RPRT -4\n";
}

// A Rig started with a sleeping stand-in for rigctld; the test points its
// port at the test's own peer before the first tick.
struct Exchange {
  Exchange() {
    EXPECT_TRUE(programs.add("rigctld", "#!/bin/sh\nexec sleep 100\n"));
    Config config;
    config.rigFreqMhz = 10.1476;
    config.rigSetMode = "USB";
    EXPECT_TRUE(rig.start(config, programs.dir.file("engine"))) << rig.error;
  }
  // One pass: a tick, a moment for the peer's side, then the clock moves on,
  // except while a connect is in flight: how long the system takes over
  // that does not count in the protocol's timing.
  void step(double seconds) {
    rig.tick();
    sleepMs(1);
    if (rig.link.state != 1) clock.advance(seconds);
  }
  FakeClock clock;
  ProgramDir programs;
  Rig rig;
};

TEST(RigExchange, OneCommandAtATimeInOrder) {
  Exchange x;
  FakePeer peer;
  ASSERT_NE(peer.listener.port, 0);
  x.rig.port = peer.listener.port;
  std::vector<std::string> commands;
  std::vector<double> sentAt;
  std::string line;
  int holdFor = 0;  // passes an answer is held back, to catch a second command
  std::string held;
  ASSERT_TRUE(waitReal([&] { return commands.size() >= 8; }, 20,
                       [&] {
                         x.step(0.01);
                         peer.poll();
                         if (peer.nextLine(line)) {
                           EXPECT_TRUE(held.empty()) << "a second command before the answer: " << line;
                           commands.push_back(line);
                           sentAt.push_back(x.rig.sentAt);  // the only command in flight
                           held = answerTo(line);
                           holdFor = 5;
                         }
                         if (!held.empty() && --holdFor <= 0) {
                           peer.reply(held);
                           held.clear();
                         }
                       }));
  EXPECT_EQ(commands,
            (std::vector<std::string>{"+F 10147600", "+M USB 0", "+f", "+t", "+m", "+f", "+t", "+m"}));
  EXPECT_GE(sentAt[0] - 1000, 0.5);               // the first connect waits half a second
  EXPECT_NEAR(sentAt[5] - sentAt[2], 1.0, 0.05);  // one poll cycle a second
  EXPECT_EQ(peer.connections, 1);
  EXPECT_EQ(x.rig.freqHz, 10147600);
  EXPECT_EQ(x.rig.mode, "USB");
  EXPECT_TRUE(x.rig.responsive());
  EXPECT_EQ(x.rig.messages, (std::vector<std::string>{noted("F 10147600"), noted("M USB 0")}));

  // Stop turns PTT off before it closes.
  x.rig.stop();
  peer.poll();
  EXPECT_NE(peer.listener.received.find("+T 0\n"), std::string::npos);
  EXPECT_FALSE(x.rig.running);
  EXPECT_FALSE(x.rig.responsive());
}

TEST(RigExchange, SilentRadioTimesOutAndCommandsSurvive) {
  Exchange x;
  FakePeer peer;
  ASSERT_NE(peer.listener.port, 0);
  x.rig.port = peer.listener.port;
  std::string line;
  // The first command goes out and is never answered.
  ASSERT_TRUE(waitReal([&] { return peer.nextLine(line); }, 20,
                       [&] {
                         x.step(0.05);
                         peer.poll();
                       }));
  EXPECT_EQ(line, "+F 10147600");
  double sent = x.rig.sentAt;
  ASSERT_TRUE(waitReal([&] { return !x.rig.error.empty(); }, 20, [&] { x.step(0.05); }));
  double timedOut = x.clock.now() - 0.05;  // the tick that set it ran before the step
  EXPECT_EQ(x.rig.error, tr("radio tidak menjawab"));
  EXPECT_GT(timedOut - sent, 8.0);
  EXPECT_LE(timedOut - sent, 8.06);
  EXPECT_EQ(x.rig.link.state, 0);
  peer.poll();
  EXPECT_TRUE(peer.closed);
  EXPECT_EQ(peer.listener.received, "");  // nothing else was sent meanwhile

  // While the link is down a new command waits in the queue.
  x.rig.setFreq(7000000);
  double reconnectBy = x.clock.now() + 2;
  std::vector<std::string> second;
  ASSERT_TRUE(waitReal([&] { return second.size() >= 2; }, 20,
                       [&] {
                         x.step(0.05);
                         peer.poll();
                         if (peer.connections == 2 && peer.nextLine(line)) {
                           if (second.empty()) {
                             EXPECT_LE(x.clock.now(), reconnectBy);
                           }
                           second.push_back(line);
                           peer.reply(answerTo(line));
                         }
                       }));
  EXPECT_EQ(second, (std::vector<std::string>{"+M USB 0", "+F 7000000"}));
  EXPECT_EQ(x.rig.error, tr("radio tidak menjawab"));  // until a good frequency answer
}

TEST(RigExchange, RefusedConnectIsRetriedEveryTwoSeconds) {
  Exchange x;
  RefusedPort refused;  // held for the whole test: nobody else can listen there
  ASSERT_NE(refused.port, 0);
  x.rig.port = refused.port;
  std::vector<double> attempts;
  int lastState = 0;
  auto watch = [&] {
    x.step(0.05);
    if (x.rig.link.state == 1 && lastState == 0) attempts.push_back(x.clock.now());
    lastState = x.rig.link.state;
  };
  ASSERT_TRUE(waitReal([&] { return attempts.size() >= 3; }, 20, watch));
  EXPECT_NEAR(attempts[0] - 1000, 0.5, 0.06);
  EXPECT_NEAR(attempts[1] - attempts[0], 2.0, 0.06);
  EXPECT_NEAR(attempts[2] - attempts[1], 2.0, 0.06);
  EXPECT_EQ(x.rig.error, "");  // the link's own failure text is not copied

  FakePeer peer;
  ASSERT_NE(peer.listener.port, 0);
  x.rig.port = peer.listener.port;  // taken at the next connect
  std::string line;
  ASSERT_TRUE(waitReal([&] { return peer.nextLine(line); }, 20,
                       [&] {
                         watch();
                         peer.poll();
                       }));
  EXPECT_EQ(line, "+F 10147600");
}

TEST(RigExchange, EndedRigctldIsReportedEveryTick) {
  Exchange x;
  kill(x.rig.child.process, SIGKILL);
  ASSERT_TRUE(waitReal([&] { return !x.rig.child.running(); }));
  x.rig.lastFreqAnswer = x.clock.now();
  for (int i = 0; i < 3; ++i) {
    x.rig.error.clear();
    x.step(1);
    EXPECT_EQ(x.rig.error, tr("rigctld berhenti (cek model, port, dan baud)"));
    EXPECT_EQ(x.rig.link.state, 0);
    EXPECT_FALSE(x.rig.responsive());
  }
  EXPECT_TRUE(x.rig.running);  // not restarted here; the engine starts it anew
}

}  // namespace
