// Engines talking to each other on loopback: each one's radio link is a KISS
// TNC of the test, and a channel of the test's own (KissChannel) hands every
// frame one engine sends to all the others, as a shared radio frequency
// would. An iGate engine also logs in to the test's APRS-IS server.
#include <gtest/gtest.h>

#include "common/translate.h"
#include "engine/core.h"
#include "tests/engine/linked_engine.h"

namespace {

struct EndToEndTest : ::testing::Test {
  EndToEndTest() { setLanguage(0); }
  FakeClock clock;
};

TEST_F(EndToEndTest, MessageAndAcknowledgementThenADigipeatedBeacon) {
  LinkedEngine a{"N0AAA", 1}, b{"N0BBB", 2};
  b.core.config.mode = kModeClientDigi;
  ASSERT_TRUE(a.up(true, false));
  ASSERT_TRUE(b.up(true, false));
  KissChannel channel({&a, &b});

  // A numbered message from A, acknowledged by B.
  ASSERT_TRUE(a.core.sendMessage("n0bbb-2", "hello B"));
  ASSERT_TRUE(channel.until([&] { return !a.core.messages.empty() && a.core.messages[0].acked; }));
  ASSERT_EQ(b.core.messages.size(), 1u);
  EXPECT_EQ(b.core.messages[0].peer, "N0AAA-1");
  EXPECT_EQ(b.core.messages[0].text, "hello B");
  EXPECT_EQ(b.core.unread, 1u);
  EXPECT_EQ(a.onAir(), std::vector<std::string>{"N0AAA-1>APZSKV,WIDE1-1,WIDE2-1::N0BBB-2  :hello B{1"});
  // B acknowledged first, then digipeated the message as well (A, a
  // client, repeats neither).
  ASSERT_TRUE(channel.until([&] { return b.frames.size() == 2 && a.core.rfRx == 2; }));
  EXPECT_EQ(b.onAir(),
            (std::vector<std::string>{"N0BBB-2>APZSKV,WIDE1-1,WIDE2-1::N0AAA-1  :ack1",
                                      "N0AAA-1>APZSKV,N0BBB-2,WIDE1*,WIDE2-1::N0BBB-2  :hello B{1"}));
  EXPECT_EQ(a.core.unread, 0u);
  // Acknowledged: no retry comes.
  for (int i = 0; i < 60; ++i) {
    clock.advance(1);
    channel.tick();
  }
  EXPECT_EQ(a.core.rfTx, 1);

  // A's beacon with the path WIDE1-1, repeated by B and heard back by A.
  a.core.config.path = "WIDE1-1";
  a.core.config.comment = "mobile";
  ASSERT_TRUE(a.core.beacon(true, false));
  ASSERT_TRUE(channel.until([&] { return b.frames.size() == 3 && a.core.rfRx == 3; }));
  EXPECT_EQ(b.core.digipeated, 2);
  std::string info = a.onAir().back().substr(a.onAir().back().find(':'));
  EXPECT_EQ(a.onAir().back(), "N0AAA-1>APZSKV,WIDE1-1" + info);
  EXPECT_EQ(b.onAir().back(), "N0AAA-1>APZSKV,N0BBB-2,WIDE1*" + info);
  EXPECT_EQ(b.core.stations.at("N0AAA-1").direct, true);
  EXPECT_TRUE(b.core.stations.at("N0AAA-1").hasPos);
  EXPECT_EQ(loggedLines(a.core, "RF N0AAA-1>APZSKV,N0BBB-2,WIDE1*" + info, Core::RxRf), 1);
  EXPECT_EQ(a.core.digipeated, 0);
}

TEST_F(EndToEndTest, IgateGatesBothWays) {
  LinkedEngine a{"N0AAA", 1}, gate{"N0CCC", 10};
  gate.core.config.gateRfToIs = true;
  gate.core.config.gateIsToRf = true;
  ASSERT_TRUE(a.up(true, false));
  ASSERT_TRUE(gate.up(true, true));
  KissChannel channel({&a, &gate});

  // A's position, heard by the two-way iGate, reaches the server with qAR.
  a.core.config.lat = 49.0583333;
  a.core.config.lon = -72.0291667;
  a.core.config.symbol = "/>";
  a.core.config.comment = "car";
  ASSERT_TRUE(a.core.beacon(true, false));
  ASSERT_TRUE(channel.until([&] { return !gate.isLines.empty(); }));
  EXPECT_EQ(gate.isLines[0], "N0AAA-1>APZSKV,WIDE1-1,WIDE2-1,qAR,N0CCC-10:=4903.50N/07201.75W>car");
  EXPECT_EQ(gate.core.gatedToIs, 1);

  // A message for A from APRS-IS: relayed on RF, stored and acknowledged by
  // A, whose acknowledgement the iGate passes back to APRS-IS.
  ASSERT_TRUE(gate.is.send("N0FROM>APRS,TCPIP*,qAC,T2TEST::N0AAA-1  :hello A{5\r\n"));
  ASSERT_TRUE(channel.until([&] { return gate.isLines.size() == 2; }));
  EXPECT_EQ(gate.onAir(),
            std::vector<std::string>{
                "N0CCC-10>APZSKV,WIDE1-1,WIDE2-1:}N0FROM>APRS,TCPIP,N0CCC-10*::N0AAA-1  :hello A{5"});
  ASSERT_EQ(a.core.messages.size(), 1u);
  EXPECT_EQ(a.core.messages[0].peer, "N0FROM");
  EXPECT_EQ(a.core.messages[0].text, "hello A");
  EXPECT_EQ(gate.isLines[1], "N0AAA-1>APZSKV,WIDE1-1,WIDE2-1,qAR,N0CCC-10::N0FROM   :ack5");
  EXPECT_EQ(gate.core.gatedToRf, 1);
  EXPECT_EQ(gate.core.gatedToIs, 2);
}

}  // namespace
