// The KISS server: Dire Wolf's kissutil as a real client, then clients of
// the test's own for the frame rules, several clients, the client limit, a
// client that sends and closes and one that never reads.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "common/util.h"
#include "tests/engine/server_test.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// The KISS frames in a byte stream, type byte first.
std::vector<std::string> kissFrames(const std::string& stream) {
  kiss::Deframer deframer;
  return deframer.feed(stream);
}

std::string boundAddress(int socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "";
  char text[64] = "";
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

struct KissServerTest : ServerTest {
  KissServerTest() : ServerTest(false) {}
  // Ticks until the TNC has received count frames in all.
  bool transmitted(size_t count, double seconds = 10) {
    return waitReal([&] { return engine.frames.size() >= count; }, seconds, ticking());
  }
};

TEST_F(KissServerTest, KissutilHearsTheRadioAndTransmitsWhatIsTyped) {
  ASSERT_TRUE(haveProgram("kissutil")) << "kissutil missing: scripts/setup installs direwolf";
  ASSERT_TRUE(up(true));
  EXPECT_EQ(loggedLines(engine.core, format(tr("KISS server di port %d"), port()), Core::Info), 1);

  // kissutil reads what is typed from a FIFO the test holds open.
  TempDir dir;
  std::string typed = dir.file("typed"), output = dir.file("kissutil.out");
  ASSERT_EQ(mkfifo(typed.c_str(), 0600), 0);
  int typing = open(typed.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(typing, 0);
  BackgroundProcess kissutil;
  ASSERT_TRUE(kissutil.start({"kissutil", "-h", "127.0.0.1", "-p", std::to_string(port())}, output, typed));
  // Waits on kissutil allow for a loaded machine.
  const double peerSeconds = 30;
  ASSERT_TRUE(waitReal([&] { return server().clients.size() == 1; }, peerSeconds, ticking()));
  auto printedText = [&] {
    std::string got;
    readFile(output, got);
    return got;
  };
  auto printed = [&](const std::string& text) {
    return waitReal([&] { return printedText().find(text) != std::string::npos; }, peerSeconds, ticking());
  };

  // Heard on the radio, printed by kissutil; once it prints, its side of the
  // connection is up for what is typed.
  ASSERT_TRUE(engine.hearRf("N0ABC>APRS,WIDE1*,WIDE2-1:>heard on the air"));
  ASSERT_TRUE(printed("N0ABC>APRS,WIDE1*,WIDE2-1:>heard on the air")) << printedText();

  // A TX delay command, a frame for channel 2 and one for channel 0: the two
  // frames go on the air in order, the command is not sent.
  std::string lines = "d 30\n[2] N0ME-1>APRS,WIDE2-1:>typed into kissutil\nN0ME-1>APZSKV:>second line\n";
  ASSERT_EQ(write(typing, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ASSERT_TRUE(transmitted(2, peerSeconds));
  for (int i = 0; i < 20; ++i) engine.tick();
  EXPECT_EQ(engine.onAir(), (std::vector<std::string>{"N0ME-1>APRS,WIDE2-1:>typed into kissutil",
                                                      "N0ME-1>APZSKV:>second line"}));
  EXPECT_EQ(loggedLines(engine.core, "KISS>RF (raw)", Core::TxRf), 2);
  EXPECT_EQ(engine.core.rfTx, 2);

  // What kissutil sent is not copied back to it; the next heard frame is.
  ASSERT_TRUE(engine.hearRf("N0DEF-9>APRS:>after the sends"));
  ASSERT_TRUE(printed("N0DEF-9>APRS:>after the sends")) << printedText();
  EXPECT_EQ(printedText().find("typed into kissutil"), std::string::npos) << printedText();

  close(typing);
  kissutil.stop();
}

TEST_F(KissServerTest, DataFramesOfAnyPortAreSentAndTheRestIgnored) {
  ASSERT_TRUE(up(true));
  LoopbackClient client;
  ASSERT_TRUE(join(client));

  std::string valid = frameOf("N0ME-1>APRS:>from a client");
  std::string fifteen(15, 'a');  // the least that is sent: 16 bytes with the type byte
  std::string escapes = frameOf("N0ME-1>APRS:>\xC0 and \xDB inside");
  struct Case {
    const char* name;
    int type;  // KISS type byte: port << 4 | command
    std::string payload;
    bool sent;
  };
  const Case cases[] = {
      {"port 0", 0x00, valid, true},
      {"port 2", 0x20, valid, true},
      {"port 15", 0xF0, valid, true},
      {"16 bytes with the type byte", 0x00, fifteen, true},
      {"15 bytes with the type byte", 0x00, fifteen.substr(1), false},
      {"TX delay", 0x01, valid, false},
      {"persistence", 0x02, valid, false},
      {"set hardware on port 1", 0x16, valid, false},
      {"leave KISS", 0xFF, valid, false},
      {"escaped bytes", 0x00, escapes, true},
  };
  std::string stream;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    stream += kiss::encode(c.payload, c.type >> 4, c.type & 0x0F);
    if (c.sent) expected.push_back(c.payload);
  }
  // A frame split over two reads, sent once the rest arrives.
  std::string split = kiss::encode(frameOf("N0ME-1>APRS:>split over two reads"), 0, 0);
  ASSERT_TRUE(client.send(stream + split.substr(0, 9)));
  ASSERT_TRUE(transmitted(expected.size()));
  for (int i = 0; i < 20; ++i) engine.tick();
  ASSERT_TRUE(client.send(split.substr(9)));
  expected.push_back(frameOf("N0ME-1>APRS:>split over two reads"));
  ASSERT_TRUE(transmitted(expected.size()));
  for (int i = 0; i < 20; ++i) engine.tick();
  EXPECT_EQ(engine.frames, expected);
  EXPECT_EQ(loggedLines(engine.core, "KISS>RF (raw)", Core::TxRf), static_cast<int>(expected.size()));

  // Refused by the link: dropped without a log line and without an answer.
  // The start of a frame after it shows in the client's decoder once both
  // have been read.
  engine.core.config.txEnable = false;
  size_t lines = engine.core.logLines.size();
  ASSERT_TRUE(client.send(kiss::encode(valid, 0, 0) + std::string("\xC0\0", 2) + "begun"));
  const kiss::Deframer& decoder = engine.core.kissClients[server().clients[0]->id];
  ASSERT_TRUE(engine.until([&] { return decoder.buffer == std::string("\0begun", 6); }));
  for (int i = 0; i < 20; ++i) engine.tick();
  EXPECT_EQ(engine.frames.size(), expected.size());
  EXPECT_EQ(engine.core.logLines.size(), lines);
  client.receive();
  EXPECT_EQ(client.received, "");
}

TEST_F(KissServerTest, EveryClientHearsEveryFrameAndNoneHearsAnother) {
  ASSERT_TRUE(up(true));
  LoopbackClient first, second;
  ASSERT_TRUE(join(first));
  ASSERT_TRUE(join(second));

  // Heard on port 1 of the TNC, and a frame that is no AX.25 UI frame at all:
  // both reach every client, as port 0 data frames.
  std::string heard = frameOf("N0ABC>APRS,WIDE1*:>heard"), garbage = "\x01\x02\xC0 not ax.25";
  ASSERT_TRUE(engine.tnc.send(kiss::encode(heard, 1, 0) + kiss::encode(garbage, 0, 0)));
  std::string expected = kiss::encode(heard, 0, 0) + kiss::encode(garbage, 0, 0);
  for (LoopbackClient* client : {&first, &second})
    EXPECT_TRUE(client->receiveUntil([&] { return client->received.size() >= expected.size(); }, ticking()));
  EXPECT_EQ(first.received, expected);
  EXPECT_EQ(second.received, expected);
  EXPECT_EQ(engine.core.rfRx, 1);

  // Each client's frame goes on the air; neither client gets the other's,
  // nor the station's own packets.
  first.received.clear();
  second.received.clear();
  ASSERT_TRUE(first.send(kiss::encode(frameOf("N0ME-1>APRS:>first"), 0, 0)));
  ASSERT_TRUE(transmitted(1));
  ASSERT_TRUE(second.send(kiss::encode(frameOf("N0ME-1>APRS:>second"), 0, 0)));
  ASSERT_TRUE(transmitted(2));
  ASSERT_TRUE(engine.core.transmit(">own status", false));
  ASSERT_TRUE(transmitted(3));
  for (int i = 0; i < 20; ++i) engine.tick();
  first.receive();
  second.receive();
  EXPECT_EQ(first.received, "");
  EXPECT_EQ(second.received, "");
}

TEST_F(KissServerTest, SixteenClientsAreServedAndASeventeenthIsClosed) {
  ASSERT_TRUE(up(true));
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < 16; ++i) {
    clients.push_back(std::make_unique<LoopbackClient>());
    ASSERT_TRUE(join(*clients.back())) << i;
  }
  LoopbackClient extra;
  ASSERT_TRUE(extra.connect(port()));
  EXPECT_TRUE(extra.waitClosed(ticking()));
  EXPECT_EQ(server().clients.size(), 16u);

  std::string heard = kiss::encode(frameOf("N0ABC>APRS:>to sixteen"), 0, 0);
  ASSERT_TRUE(engine.hearRf("N0ABC>APRS:>to sixteen"));
  for (auto& client : clients)
    EXPECT_TRUE(client->receiveUntil([&] { return client->received == heard; }, ticking()));

  // One leaves; the next one is taken and hears too.
  clients[3]->close();
  ASSERT_TRUE(engine.until([&] { return server().clients.size() == 15; }));
  ASSERT_TRUE(join(extra));
  ASSERT_TRUE(engine.hearRf("N0ABC>APRS:>to the newcomer"));
  EXPECT_TRUE(extra.receiveUntil(
      [&] { return extra.received == kiss::encode(frameOf("N0ABC>APRS:>to the newcomer"), 0, 0); },
      ticking()));
}

TEST_F(KissServerTest, AClientThatSendsAndClosesAtOnceIsStillTransmitted) {
  ASSERT_TRUE(up(true));
  for (int round = 0; round < 3; ++round) {
    LoopbackClient client;
    ASSERT_TRUE(client.connect(port()));
    ASSERT_TRUE(client.send(kiss::encode(frameOf("N0ME-1>APRS:>sent and gone"), 0, 0)));
    client.close();
    ASSERT_TRUE(transmitted(round + 1u)) << round;
  }
  ASSERT_TRUE(engine.until([&] { return server().clients.empty(); }));
  for (const std::string& line : engine.onAir()) EXPECT_EQ(line, "N0ME-1>APRS:>sent and gone");
  EXPECT_TRUE(engine.core.kissClients.empty());  // the state of clients that left is dropped
}

TEST_F(KissServerTest, AClientThatNeverReadsIsDroppedAndTheOthersGoOn) {
  ASSERT_TRUE(up(true));
  LoopbackClient reader, sleeper;
  ASSERT_TRUE(join(reader));
  ASSERT_TRUE(join(sleeper, 4096));
  int sleeperId = server().clients[1]->id;

  // 256-byte frames, as heard on the link, until the sleeper is dropped.
  std::string frame = frameOf("N0ABC>APRS:>" + std::string(240, 'x'));
  std::string framed = kiss::encode(frame, 0, 0);
  size_t sent = hearUntilGone(sleeperId, frame, [&] { reader.receive(); });
  EXPECT_FALSE(holds(sleeperId));
  EXPECT_GT(sent * framed.size(), net::kSendQueueLimit);
  EXPECT_TRUE(reader.receiveUntil([&] { return reader.received.size() >= sent * framed.size(); }, ticking()));
  std::vector<std::string> frames = kissFrames(reader.received);
  EXPECT_EQ(frames.size(), sent);
  for (const std::string& got : frames) ASSERT_EQ(got, '\0' + frame);
  EXPECT_TRUE(sleeper.waitClosed(ticking()));
}

TEST_F(KissServerTest, BothServersListenOnLoopbackOnly) {
  config().agwServer = true;
  config().agwServerPort = closedLoopbackPort();
  ASSERT_TRUE(up(false));
  EXPECT_EQ(boundAddress(engine.core.kissServer.socket), "127.0.0.1");
  EXPECT_EQ(boundAddress(engine.core.agwServer.socket), "127.0.0.1");
}

}  // namespace
