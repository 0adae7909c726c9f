// The APRS-IS client against a small server of the test's own on 127.0.0.1:
// login line, login response, line splitting, the silence time-out and the
// reconnect back-off, with the engine's clock driven by the test.
#include <gtest/gtest.h>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/support/fake_clock.h"
#include "tests/support/loopback_peer.h"

namespace {

using namespace std::string_literals;

struct LoginCase {
  const char* callsign;
  int ssid;
  int passcode;
  const char* filter;
  const char* line;
};

TEST(AprsIsLogin, LineFromTheSettings) {
  const LoginCase cases[] = {
      {"N0ABC", 7, 12345, "r/-6.2/106.8/200", "user N0ABC-7 pass 12345 vers AprsSkelvo 1.0 filter r/-6.2/106.8/200\r\n"},
      {"N0ABC", 0, 12345, "", "user N0ABC pass 12345 vers AprsSkelvo 1.0\r\n"},
      {"N0ABC", 15, -1, "m/50\r\nsecond line", "user N0ABC-15 pass -1 vers AprsSkelvo 1.0 filter m/50\r\n"},
      {"N0ABC", 1, 5, "\nfilter after a line feed", "user N0ABC-1 pass 5 vers AprsSkelvo 1.0\r\n"},
      // Not set: anonymous, whatever the passcode says.
      {"AB", 7, 12345, "", "user N0CALL pass -1 vers AprsSkelvo 1.0\r\n"},
      {"N0CALL", 3, 12345, "", "user N0CALL pass -1 vers AprsSkelvo 1.0\r\n"},
      // Not a callsign that can stand on the line: anonymous too.
      {"N0ABC pass 1", 7, 12345, "", "user N0CALL pass -1 vers AprsSkelvo 1.0\r\n"},
      {"N0ABC\r\n#x", 7, 12345, "", "user N0CALL pass -1 vers AprsSkelvo 1.0\r\n"},
      {"N0ABCDE", 7, 12345, "", "user N0CALL pass -1 vers AprsSkelvo 1.0\r\n"},
      {"N0-ABC", 0, 12345, "", "user N0CALL pass -1 vers AprsSkelvo 1.0\r\n"},
      {"N0ABC", 16, 12345, "", "user N0CALL pass -1 vers AprsSkelvo 1.0\r\n"},
      {"N0ABC", -1, 12345, "", "user N0CALL pass -1 vers AprsSkelvo 1.0\r\n"},
  };
  for (const LoginCase& c : cases) {
    Core core;
    core.config.callsign = c.callsign;
    core.config.ssid = c.ssid;
    core.config.passcode = c.passcode;
    core.config.isFilter = c.filter;
    EXPECT_EQ(core.isLoginLine(), c.line) << c.callsign;
  }
  // A NUL ends the filter as a line end does.
  Core core;
  core.config.callsign = "N0ABC";
  core.config.ssid = 0;
  core.config.passcode = 5;
  core.config.isFilter = "r/1/2/3\0 p/N0"s;
  EXPECT_EQ(core.isLoginLine(), "user N0ABC pass 5 vers AprsSkelvo 1.0 filter r/1/2/3\r\n");
}

struct AprsIsTest : ::testing::Test {
  AprsIsTest() {
    setLanguage(0);
    core.config.callsign = "N0ME";
    core.config.ssid = 1;
    core.config.passcode = 4242;
    core.config.isFilter = "r/1/2/3";
    core.config.isEnable = true;
    core.config.isHost = "127.0.0.1";
    core.config.isPort = server.port;
    core.config.tnc = kTncNone;
    core.start();
  }
  ~AprsIsTest() override { core.stop(); }

  void tick() { core.tick(); }
  // Ticks (without moving the fake clock) until the condition holds.
  bool tickUntil(const std::function<bool()>& condition) { return waitReal(condition, 10, [&] { tick(); }); }
  // Ticks until the server has received text (what the engine queues leaves
  // on its next tick).
  bool serverReceives(const std::string& text) {
    return tickUntil([&] {
      server.receive();
      return server.received.find(text) != std::string::npos;
    });
  }
  bool connectAndLogIn() {
    tick();
    return server.accept() && tickUntil([&] { return core.isLoginSent; }) && serverReceives("\r\n");
  }
  int logged(const std::string& text) const {
    int n = 0;
    for (const Core::LogLine& line : core.logLines) n += line.text == text;
    return n;
  }

  FakeClock clock;
  LoopbackListener server;
  Core core;
};

TEST_F(AprsIsTest, LogsInOnceWithTheExactLine) {
  ASSERT_TRUE(connectAndLogIn());
  EXPECT_EQ(server.received, "user N0ME-1 pass 4242 vers AprsSkelvo 1.0 filter r/1/2/3\r\n");
  EXPECT_EQ(logged(std::string(tr("Terhubung ke APRS-IS ")) + "127.0.0.1"), 1);
  for (int i = 0; i < 20; ++i) tick();
  server.receive();
  EXPECT_EQ(server.received.size(), std::string("user N0ME-1 pass 4242 vers AprsSkelvo 1.0 filter r/1/2/3\r\n").size());
  // The passcode never reaches the log.
  for (const Core::LogLine& line : core.logLines) EXPECT_EQ(line.text.find("4242"), std::string::npos);
  EXPECT_EQ(core.isStatusText(), tr("APRS-IS OK (hanya terima)"));
}

TEST_F(AprsIsTest, LoginResponseDecidesVerified) {
  ASSERT_TRUE(connectAndLogIn());
  server.send("# logresp N0ME-1 unverified, server T2TEST\r\n");
  ASSERT_TRUE(tickUntil([&] { return logged("# logresp N0ME-1 unverified, server T2TEST") == 1; }));
  EXPECT_FALSE(core.isVerified);
  EXPECT_FALSE(core.sendIs("N0ME-1>APZSKV,TCPIP*:>x"));

  server.send("# logresp N0ME-1 verified, server T2TEST\r\n");
  ASSERT_TRUE(tickUntil([&] { return core.isVerified; }));
  EXPECT_EQ(core.isStatusText(), "APRS-IS OK");
  // Other comment lines change nothing.
  server.send("# aprsc 2.1 19 Dec 2026 verified\n");
  for (int i = 0; i < 20; ++i) tick();
  EXPECT_TRUE(core.isVerified);
  EXPECT_EQ(logged("# aprsc 2.1 19 Dec 2026 verified"), 0);

  ASSERT_TRUE(core.sendIs("N0ME-1>APZSKV,TCPIP*:>hello"));
  EXPECT_TRUE(serverReceives("N0ME-1>APZSKV,TCPIP*:>hello\r\n"));
  EXPECT_EQ(core.isTx, 1);
}

TEST_F(AprsIsTest, LinesSplitAcrossReadsArriveOnceAndWhole) {
  ASSERT_TRUE(connectAndLogIn());
  server.send("N0ABC>APRS,TCPIP*,qAC,T2TEST:>hel");
  for (int i = 0; i < 20; ++i) tick();
  EXPECT_EQ(core.isRx, 0);  // no line feed yet
  server.send("lo\r\nN0DEF>APRS,TCPIP*:>second\n");
  ASSERT_TRUE(tickUntil([&] { return core.isRx == 2; }));
  EXPECT_EQ(core.stations.at("N0ABC").status, "hello");
  EXPECT_EQ(core.stations.at("N0DEF").status, "second");
  EXPECT_TRUE(core.stations.at("N0ABC").heardIs);
  EXPECT_EQ(core.logLines.back().text, "IS N0DEF>APRS,TCPIP*:>second");
  EXPECT_EQ(core.logLines.back().kind, Core::RxIs);
}

TEST_F(AprsIsTest, OwnEchoesAndBrokenLinesAreDropped) {
  ASSERT_TRUE(connectAndLogIn());
  server.send("N0ME-1>APZSKV,TCPIP*,qAC,T2TEST:>my own\r\nnot a packet\r\n\r\nN0ABC>APRS:>x\r\n");
  ASSERT_TRUE(tickUntil([&] { return core.isRx == 1; }));
  EXPECT_EQ(core.stations.count("N0ME-1"), 0u);
  EXPECT_EQ(core.stations.size(), 1u);
}

TEST_F(AprsIsTest, OverlongLineIsDiscarded) {
  ASSERT_TRUE(connectAndLogIn());
  server.send("N0ABC>APRS:>" + std::string(5000, 'x'));
  ASSERT_TRUE(tickUntil([&] { return core.isClient.rx.empty() && core.isClient.state == 2; }));
  for (int i = 0; i < 20; ++i) tick();
  EXPECT_TRUE(core.isClient.rx.empty());
  // What follows the cut is an ordinary stream again.
  server.send("xxxx\nN0DEF>APRS:>after\n");
  ASSERT_TRUE(tickUntil([&] { return core.stations.count("N0DEF") == 1; }));
  EXPECT_EQ(core.stations.count("N0ABC"), 0u);
  EXPECT_EQ(core.isRx, 1);

  // 4096 bytes without a line feed are kept.
  server.send("N0GHI>APRS:>" + std::string(4096 - 12, 'y'));
  ASSERT_TRUE(tickUntil([&] { return core.isClient.rx.size() == 4096; }));
  server.send("\n");
  ASSERT_TRUE(tickUntil([&] { return core.stations.count("N0GHI") == 1; }));
}

TEST_F(AprsIsTest, OverlongLineIsDiscardedWhateverTheReadThatBroughtIt) {
  ASSERT_TRUE(connectAndLogIn());
  // Put into the receive buffer as one read would: the server sends nothing
  // meanwhile, so each tick sees exactly these bytes.
  auto read = [&](const std::string& bytes) {
    core.isClient.rx += bytes;
    tick();
  };
  read("N0ABC>APRS:>" + std::string(100000, 'x') + "\r\nN0DEF>APRS:>after\r\n");
  EXPECT_EQ(core.stations.count("N0ABC"), 0u);
  EXPECT_EQ(core.stations.count("N0DEF"), 1u);

  // A line cut for its length ends at its own line feed: its tail is no line.
  read("N0GHI>APRS:>" + std::string(5000, 'y'));
  EXPECT_TRUE(core.isClient.rx.empty());
  read("N0EVIL>APRS:>tail\nN0JKL>APRS:>next\n");
  EXPECT_EQ(core.stations.count("N0GHI"), 0u);
  EXPECT_EQ(core.stations.count("N0EVIL"), 0u);
  EXPECT_EQ(core.stations.count("N0JKL"), 1u);

  // 4096 bytes are a line.
  read("N0MNO>APRS:>" + std::string(4096 - 12, 'z') + "\r\n");
  EXPECT_EQ(core.stations.count("N0MNO"), 1u);
  read("N0PQR>APRS:>" + std::string(4096 - 11, 'z') + "\n");
  EXPECT_EQ(core.stations.count("N0PQR"), 0u);
  EXPECT_EQ(core.isRx, 3);
}

TEST_F(AprsIsTest, SilenceOf120SecondsReconnects) {
  ASSERT_TRUE(connectAndLogIn());
  clock.advance(100);
  server.send("# keepalive\r\n");  // comments count as heard
  ASSERT_TRUE(tickUntil([&] { return core.lastIsRx == clock.now(); }));
  clock.advance(120);
  tick();
  EXPECT_EQ(core.isClient.state, 2);
  EXPECT_EQ(logged(tr("APRS-IS timeout, konek ulang")), 0);
  clock.advance(0.5);
  tick();
  EXPECT_EQ(logged(tr("APRS-IS timeout, konek ulang")), 1);
  EXPECT_EQ(core.logLines.back().kind, Core::Error);
  // The next attempt time passed long ago: a new connection at once.
  EXPECT_EQ(core.isClient.state, 1);
  EXPECT_FALSE(core.isLoginSent);
  ASSERT_TRUE(server.accept());
  server.received.clear();
  ASSERT_TRUE(tickUntil([&] { return core.isLoginSent; }));
  EXPECT_TRUE(serverReceives("user N0ME-1 pass 4242"));
}

TEST_F(AprsIsTest, BrokenConnectionIsReportedAndRetried) {
  ASSERT_TRUE(connectAndLogIn());
  clock.advance(10);  // past the next attempt time of the first connect
  server.send("# logresp N0ME-1 verified, server T2TEST\r\nN0ABC>APRS:>last words\r\n");
  server.closeConnection();
  ASSERT_TRUE(tickUntil([&] { return core.isClient.state != 2; }));
  // The line that came with the close still counts.
  EXPECT_EQ(core.stations.count("N0ABC"), 1u);
  EXPECT_EQ(logged(std::string("APRS-IS: ") + tr("koneksi terputus")), 1);
  // The login response reset the back-off, and the last attempt is long past.
  EXPECT_EQ(core.isClient.state, 1);
  EXPECT_EQ(core.nextIs, clock.now() + 5);
  EXPECT_FALSE(core.isVerified);
}

TEST(AprsIsBackoff, FailedConnectsSpreadOut) {
  setLanguage(0);
  FakeClock clock;
  RefusedPort refused;
  ASSERT_GT(refused.port, 0);
  Core core;
  core.config.isEnable = true;
  core.config.isHost = "127.0.0.1";
  core.config.isPort = refused.port;
  core.config.tnc = kTncNone;
  core.start();
  double t0 = clock.now();
  std::vector<double> attempts;
  // Every attempt fails at once; the clock moves in steps of 0.5 s.
  for (int step = 0; step <= 2 * 700; ++step) {
    core.tick();
    if (core.isClient.state == 1) {
      attempts.push_back(clock.now() - t0);
      ASSERT_TRUE(waitReal([&] { return core.isClient.state == 0; }, 10, [&] { core.tick(); }));
    }
    clock.advance(0.5);
  }
  std::vector<double> expected = {0, 5, 15, 35, 75, 155, 315, 615};
  EXPECT_EQ(attempts, expected);
  int errors = 0;
  std::string text = std::string("APRS-IS: ") + tr("gagal konek ke ") + "127.0.0.1:" +
                     std::to_string(core.config.isPort);
  for (const Core::LogLine& line : core.logLines) errors += line.kind == Core::Error && line.text == text;
  EXPECT_EQ(errors, static_cast<int>(expected.size()));
  EXPECT_EQ(core.isBackoff, 300);

  // A new start brings the back-off down again.
  core.start();
  EXPECT_EQ(core.isBackoff, 5);
  EXPECT_EQ(core.nextIs, clock.now());
  core.stop();
}

TEST(AprsIsBackoff, SwitchedOffNeverConnects) {
  FakeClock clock;
  Core core;
  core.config.isEnable = false;
  core.config.tnc = kTncNone;
  core.start();
  for (int i = 0; i < 10; ++i) {
    core.tick();
    clock.advance(10);
  }
  EXPECT_EQ(core.isClient.state, 0);
  setLanguage(0);
  EXPECT_EQ(core.isStatusText(), tr("APRS-IS mati"));
}

}  // namespace
