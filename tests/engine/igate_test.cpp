// The iGate in both directions: what is gated and how it reads, the
// stop-words, third-party packets, the local-station rules, the rate limit,
// the shared duplicate filter and the one exit towards APRS-IS.
#include <gtest/gtest.h>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/engine/linked_engine.h"

namespace {

// The own station of every case.
void ownStation(Core& core) {
  core.config.callsign = "N0ME";
  core.config.ssid = 1;
}

struct ToIsCase {
  const char* name;
  bool gateIsToRf, txEnable;
  const char* heard;  // TNC2 line heard on RF
  const char* line;   // the line for APRS-IS; nullptr: not gated
};

const ToIsCase toIsCases[] = {
    // The q construct: qAR only for a two-way iGate.
    {"receive only", false, false, "N0ABC>APRS,WIDE1-1:!4903.50N/07201.75W-",
     "N0ABC>APRS,WIDE1-1,qAO,N0ME-1:!4903.50N/07201.75W-"},
    {"two-way", true, true, "N0ABC>APRS,WIDE1-1:!4903.50N/07201.75W-",
     "N0ABC>APRS,WIDE1-1,qAR,N0ME-1:!4903.50N/07201.75W-"},
    {"to RF without TX", true, false, "N0ABC>APRS:>x", "N0ABC>APRS,qAO,N0ME-1:>x"},
    {"TX without gating to RF", false, true, "N0ABC>APRS:>x", "N0ABC>APRS,qAO,N0ME-1:>x"},
    {"through a digipeater", false, false, "N0ABC>APRS,N0DIG*,WIDE2-1:>x",
     "N0ABC>APRS,N0DIG*,WIDE2-1,qAO,N0ME-1:>x"},
    // Stop-words towards APRS-IS; qAX only stops the other direction.
    {"TCPIP", false, false, "N0ABC>APRS,TCPIP*:>x", nullptr},
    {"TCPXX", false, false, "N0ABC>APRS,TCPXX:>x", nullptr},
    {"NOGATE", false, false, "N0ABC>APRS,WIDE1-1,NOGATE:>x", nullptr},
    {"RFONLY", false, false, "N0ABC>APRS,RFONLY:>x", nullptr},
    {"qAX", false, false, "N0ABC>APRS,qAX:>x", "N0ABC>APRS,qAX,qAO,N0ME-1:>x"},
    {"own packet", false, false, "N0ME-1>APZSKV,WIDE1-1:>x", nullptr},
    // The information field: queries and empty fields stay, a line end cuts.
    {"query", false, false, "N0ABC>APRS:?APRS?", nullptr},
    {"empty", false, false, "N0ABC>APRS:", nullptr},
    {"empty before a line end", false, false, "N0ABC>APRS:\r\n>more", nullptr},
    {"CR cuts", false, false, "N0ABC>APRS:>hello\rN0EVIL>APRS:>x", "N0ABC>APRS,qAO,N0ME-1:>hello"},
    {"LF cuts", false, false, "N0ABC>APRS:>hello\nN0EVIL>APRS:>x", "N0ABC>APRS,qAO,N0ME-1:>hello"},
    // Third-party packets go as the inner packet, unless it came from APRS-IS.
    {"relayed from RF", false, false, "N0GATE>APRS,WIDE2-1:}N0ABC>APRS,WIDE1-1:>x",
     "N0ABC>APRS,WIDE1-1,qAO,N0ME-1:>x"},
    {"relayed from APRS-IS", false, false, "N0GATE>APRS:}N0ABC>APRS,TCPIP,N0GATE*:>x", nullptr},
    {"relayed NOGATE", false, false, "N0GATE>APRS:}N0ABC>APRS,NOGATE:>x", nullptr},
    {"relay of an outer RFONLY", false, false, "N0GATE>APRS,RFONLY:}N0ABC>APRS:>x", nullptr},
    {"relayed query", false, false, "N0GATE>APRS:}N0ABC>APRS:?APRS?", nullptr},
    {"relayed garbage", false, false, "N0GATE>APRS:}no header here", nullptr},
    {"relayed line end", false, false, "N0GATE>APRS:}N0ABC>APRS:>a\rb", "N0ABC>APRS,qAO,N0ME-1:>a"},
    // Addresses that would change the server's line.
    {"relayed blank in an address", false, false, "N0GATE>APRS:}N0ABC>AP RS:>x", nullptr},
    {"relayed empty path entry", false, false, "N0GATE>APRS:}N0ABC>APRS,,WIDE1-1:>x", nullptr},
    {"relayed control character", false, false, "N0GATE>APRS:}N0\001ABC>APRS:>x", nullptr},
    {"relayed lower case", false, false, "N0GATE>APRS:}n0abc-9>APRS:>x", "n0abc-9>APRS,qAO,N0ME-1:>x"},
};

TEST(IgateToIs, GatesByTheRules) {
  for (const ToIsCase& c : toIsCases) {
    SCOPED_TRACE(c.name);
    Core core;
    ownStation(core);
    core.config.gateIsToRf = c.gateIsToRf;
    core.config.txEnable = c.txEnable;
    std::string line = "untouched";
    bool gated = core.gateToIs(packetOf(c.heard), line);
    ASSERT_EQ(gated, c.line != nullptr);
    if (gated) {
      EXPECT_EQ(line, c.line);
    }
  }
}

// Heard addresses are not checked by the frame decoder: anything but
// letters, digits and "-" keeps a packet away from APRS-IS.
TEST(IgateToIs, AddressesThatCouldInjectAreNotGated) {
  struct AddressCase {
    const char* name;
    Packet packet;
  };
  Packet plain = packetOf("N0ABC>APRS,WIDE1-1:>x");
  auto with = [&](auto change) {
    Packet p = plain;
    change(p);
    return p;
  };
  const AddressCase cases[] = {
      {"source with a comma", with([](Packet& p) { p.source = "N0ABC,TCPIP"; })},
      {"source with a colon", with([](Packet& p) { p.source = "N0:ABC"; })},
      {"destination with a line feed", with([](Packet& p) { p.destination = "AP\nRS"; })},
      {"destination with a greater-than", with([](Packet& p) { p.destination = "APRS>X"; })},
      {"path entry with a blank", with([](Packet& p) { p.path[0].call = "WIDE1 1"; })},
      {"path entry with a star", with([](Packet& p) { p.path[0].call = "WIDE1*"; })},
      {"empty path entry", with([](Packet& p) { p.path[0].call = ""; })},
      {"source with a NUL", with([](Packet& p) { p.source = std::string("N0A\0BC", 6); })},
  };
  Core core;
  ownStation(core);
  std::string line;
  ASSERT_TRUE(core.gateToIs(plain, line));
  for (const AddressCase& c : cases) EXPECT_FALSE(core.gateToIs(c.packet, line)) << c.name;
}

// Stations around the iGate, wall-clock ages in seconds.
struct Neighbour {
  const char* call;
  int64_t age;  // since last heard on RF; -1: only on APRS-IS
  uint32_t hops;
};

const Neighbour neighbours[] = {
    {"N0LOC", 600, 0}, {"N0TWO", 600, 2},  {"N0FAR", 600, 3},  {"N0OLD", 1860, 0},  {"N0EDGE", 1800, 0},
    {"N0NET", -1, 0},  {"N0SND", 1740, 0}, {"N0SN2", 1800, 0}, {"N0ME-1", 1800, 0},
};

void placeNeighbours(Core& core, time_t now) {
  for (const Neighbour& n : neighbours) {
    Core::Station& s = core.stations[n.call];
    s.call = n.call;
    s.lastHeard = now - std::max<int64_t>(n.age, 0);
    s.heardRf = n.age >= 0;
    s.heardIs = n.age < 0;
    s.lastHeardRf = n.age >= 0 ? now - n.age : 0;
    s.hops = n.hops;
  }
}

struct ToRfCase {
  const char* name;
  const char* fromIs;  // TNC2 line from APRS-IS
  const char* out;     // the relayed packet as TNC2 text; nullptr: not gated
};

const ToRfCase toRfCases[] = {
    {"to a direct neighbour", "N0FROM>APRS,TCPIP*,qAC,T2TEST::N0LOC    :hello{12",
     "N0ME-1>APZSKV,WIDE1-1,WIDE2-1:}N0FROM>APRS,TCPIP,N0ME-1*::N0LOC    :hello{12"},
    // The addressee: heard on RF within 30 minutes, at most two hops away.
    {"two hops away", "N0FROM>APRS,TCPIP*::N0TWO    :hi",
     "N0ME-1>APZSKV,WIDE1-1,WIDE2-1:}N0FROM>APRS,TCPIP,N0ME-1*::N0TWO    :hi"},
    {"three hops away", "N0FROM>APRS,TCPIP*::N0FAR    :hi", nullptr},
    {"heard 31 minutes ago", "N0FROM>APRS,TCPIP*::N0OLD    :hi", nullptr},
    {"heard 30 minutes ago", "N0FROM>APRS,TCPIP*::N0EDGE   :hi",
     "N0ME-1>APZSKV,WIDE1-1,WIDE2-1:}N0FROM>APRS,TCPIP,N0ME-1*::N0EDGE   :hi"},
    {"only on APRS-IS", "N0FROM>APRS,TCPIP*::N0NET    :hi", nullptr},
    {"never heard", "N0FROM>APRS,TCPIP*::N0NOBODY :hi", nullptr},
    // The sender: not heard on RF in the last 30 minutes, not the own station.
    {"sender local on RF", "N0SND>APRS,TCPIP*::N0LOC    :hi", nullptr},
    {"sender heard 30 minutes ago", "N0SN2>APRS,TCPIP*::N0LOC    :hi",
     "N0ME-1>APZSKV,WIDE1-1,WIDE2-1:}N0SN2>APRS,TCPIP,N0ME-1*::N0LOC    :hi"},
    {"from the own station", "N0ME-1>APZSKV,TCPIP*::N0LOC    :hi", nullptr},
    {"to the own station", "N0FROM>APRS,TCPIP*::N0ME-1   :hi{3", nullptr},
    // Stop-words towards RF; TCPIP is every APRS-IS packet's.
    {"qAX", "N0FROM>APRS,TCPIP*,qAX,T2TEST::N0LOC    :hi", nullptr},
    {"TCPXX", "N0FROM>APRS,TCPXX*::N0LOC    :hi", nullptr},
    {"NOGATE", "N0FROM>APRS,NOGATE::N0LOC    :hi", nullptr},
    {"RFONLY", "N0FROM>APRS,RFONLY::N0LOC    :hi", nullptr},
    // Messages only, acknowledgements and rejections included.
    {"acknowledgement", "N0FROM>APRS,TCPIP*::N0LOC    :ack12",
     "N0ME-1>APZSKV,WIDE1-1,WIDE2-1:}N0FROM>APRS,TCPIP,N0ME-1*::N0LOC    :ack12"},
    {"rejection", "N0FROM>APRS,TCPIP*::N0LOC    :rej12",
     "N0ME-1>APZSKV,WIDE1-1,WIDE2-1:}N0FROM>APRS,TCPIP,N0ME-1*::N0LOC    :rej12"},
    {"position", "N0FROM>APRS,TCPIP*:!4903.50N/07201.75W-", nullptr},
    {"status", "N0FROM>APRS,TCPIP*:>on the air", nullptr},
    {"bulletin", "N0FROM>APRS,TCPIP*::BLN1     :news", nullptr},
    {"relayed message", "N0FROM>APRS,TCPIP*:}N0X>APRS::N0LOC    :hi{1", nullptr},
    // What the relayed header and field can carry.
    {"line end cuts", "N0FROM>APRS,TCPIP*::N0LOC    :hello{12\rN0EVIL>APRS:>x",
     "N0ME-1>APZSKV,WIDE1-1,WIDE2-1:}N0FROM>APRS,TCPIP,N0ME-1*::N0LOC    :hello{12"},
    {"blank in the source", "N0 FROM>APRS,TCPIP*::N0LOC    :hi", nullptr},
    {"blank in the destination", "N0FROM>AP RS,TCPIP*::N0LOC    :hi", nullptr},
    {"odd server name", "N0FROM>APRS,TCPIP*,qAC,T2_TEST::N0LOC    :hi",
     "N0ME-1>APZSKV,WIDE1-1,WIDE2-1:}N0FROM>APRS,TCPIP,N0ME-1*::N0LOC    :hi"},
};

TEST(IgateToRf, GatesByTheRules) {
  FakeClock clock;
  for (const ToRfCase& c : toRfCases) {
    SCOPED_TRACE(c.name);
    Core core;
    ownStation(core);
    placeNeighbours(core, clock.wall());
    Packet out;
    bool gated = core.gateToRf(packetOf(c.fromIs), out);
    ASSERT_EQ(gated, c.out != nullptr);
    if (!gated) continue;
    EXPECT_EQ(ax25::formatTnc2(out), c.out);
    for (const Packet::Digi& digi : out.path) EXPECT_FALSE(digi.repeated);
  }
}

TEST(IgateToRf, RelayPathIsTheFirstTwoEntriesOfThePathSetting) {
  FakeClock clock;
  Core core;
  ownStation(core);
  placeNeighbours(core, clock.wall());
  Packet out;
  core.config.path = " wide1-1, ,WIDE2-2 ,WIDE3-3";
  ASSERT_TRUE(core.gateToRf(packetOf("N0FROM>APRS,TCPIP*::N0LOC    :hi"), out));
  EXPECT_EQ(ax25::formatTnc2(out), "N0ME-1>APZSKV,WIDE1-1,WIDE2-2:}N0FROM>APRS,TCPIP,N0ME-1*::N0LOC    :hi");
  core.config.path = "";
  ASSERT_TRUE(core.gateToRf(packetOf("N0FROM>APRS,TCPIP*::N0LOC    :hi"), out));
  EXPECT_EQ(ax25::formatTnc2(out), "N0ME-1>APZSKV:}N0FROM>APRS,TCPIP,N0ME-1*::N0LOC    :hi");
}

// Through the receive path, with the radio and APRS-IS on the test's peers.
struct IgateLinkTest : ::testing::Test {
  IgateLinkTest() {
    setLanguage(0);
    gate.core.config.gateRfToIs = true;
  }
  FakeClock clock;
  LinkedEngine gate{"N0ME", 1};
};

TEST_F(IgateLinkTest, HeardOnRfGoesToAprsIsOncePerHold) {
  ASSERT_TRUE(gate.up(true, true));
  ASSERT_TRUE(gate.hearRf("N0ABC>APRS,WIDE1-1:!4903.50N/07201.75W-hello"));
  ASSERT_TRUE(gate.waitIs(1));
  const std::string line = "N0ABC>APRS,WIDE1-1,qAO,N0ME-1:!4903.50N/07201.75W-hello";
  EXPECT_EQ(gate.isLines[0], line);
  EXPECT_EQ(gate.core.gatedToIs, 1);
  EXPECT_EQ(gate.core.isTx, 1);
  EXPECT_EQ(loggedLines(gate.core, "IGATE>IS " + line, Core::TxIs), 1);

  // The same packet through a digipeater 29 s later: held.
  clock.advance(29);
  ASSERT_TRUE(gate.hearRf("N0ABC>APRS,N0DIG*,WIDE2-1:!4903.50N/07201.75W-hello"));
  EXPECT_EQ(gate.core.gatedToIs, 1);
  // At 30 s the hold is over: it goes again.
  clock.advance(1);
  ASSERT_TRUE(gate.hearRf("N0ABC>APRS,N0DIG*,WIDE2-1:!4903.50N/07201.75W-hello"));
  ASSERT_TRUE(gate.waitIs(2));
  EXPECT_EQ(gate.isLines[1], "N0ABC>APRS,N0DIG*,WIDE2-1,qAO,N0ME-1:!4903.50N/07201.75W-hello");

  // Switched off: nothing more.
  gate.core.config.gateRfToIs = false;
  ASSERT_TRUE(gate.hearRf("N0DEF>APRS:>not gated"));
  EXPECT_EQ(gate.core.gatedToIs, 2);
}

TEST_F(IgateLinkTest, UnverifiedLoginGatesNothingAndTheKeyStaysTaken) {
  ASSERT_TRUE(gate.up(false, true, false));
  Packet heard = packetOf("N0ABC>APRS:>hello");
  gate.core.receive(heard, Core::Rf);
  EXPECT_EQ(gate.core.gatedToIs, 0);
  EXPECT_EQ(gate.core.isTx, 0);
  for (const Core::LogLine& l : gate.core.logLines) EXPECT_NE(l.kind, Core::TxIs);
  // Verified a moment later: the packet heard again within 30 s is not gated late.
  gate.core.isVerified = true;
  gate.core.receive(heard, Core::Rf);
  EXPECT_EQ(gate.core.gatedToIs, 0);
}

TEST_F(IgateLinkTest, SendIsSendsOneLineOnly) {
  ASSERT_TRUE(gate.up(false, true));
  const std::string refused[] = {"N0ME-1>APZSKV:>a\rb", "N0ME-1>APZSKV:>a\nb",
                                 std::string("N0ME-1>APZSKV:>a\0b", 18), "N0ME-1>APZSKV:>end\r\n"};
  for (const std::string& line : refused) EXPECT_FALSE(gate.core.sendIs(line)) << printableText(line);
  EXPECT_EQ(gate.core.isTx, 0);
  // A heard packet with a NUL in its field is refused at the exit.
  gate.core.receive(packetOf(std::string("N0ABC>APRS:>a\0b", 15)), Core::Rf);
  EXPECT_EQ(gate.core.gatedToIs, 0);

  ASSERT_TRUE(gate.core.sendIs("N0ME-1>APZSKV:>fine"));
  EXPECT_EQ(gate.core.isTx, 1);
  ASSERT_TRUE(gate.waitIs(1));
  EXPECT_EQ(gate.isLines, std::vector<std::string>{"N0ME-1>APZSKV:>fine"});
}

struct IsToRfTest : IgateLinkTest {
  IsToRfTest() {
    gate.core.config.gateIsToRf = true;
    gate.core.config.gateRfToIs = false;
  }
  // N0LOC heard directly on RF just now.
  bool upWithNeighbour() { return gate.up(true, true) && gate.hearRf("N0LOC>APRS:>here"); }
  static std::string message(int n) {
    return "N0FROM>APRS,TCPIP*,qAC,T2TEST::N0LOC    :message " + std::to_string(n);
  }
  static std::string relayed(int n) {
    return "N0ME-1>APZSKV,WIDE1-1,WIDE2-1:}N0FROM>APRS,TCPIP,N0ME-1*::N0LOC    :message " + std::to_string(n);
  }
};

TEST_F(IsToRfTest, MessageToALocalStationIsRelayedOnRf) {
  ASSERT_TRUE(upWithNeighbour());
  ASSERT_TRUE(gate.hearIs(message(1)));
  ASSERT_TRUE(gate.waitRf(0));
  EXPECT_EQ(gate.onAir()[0], relayed(1));
  EXPECT_EQ(gate.core.gatedToRf, 1);
  EXPECT_EQ(loggedLines(gate.core, "IGATE>RF " + relayed(1), Core::TxRf), 1);
  // The same message again 29 s later: held.
  clock.advance(29);
  ASSERT_TRUE(gate.hearIs(message(1)));
  EXPECT_EQ(gate.core.gatedToRf, 1);

  // Without TX nothing is relayed.
  gate.core.config.txEnable = false;
  ASSERT_TRUE(gate.hearIs(message(2)));
  EXPECT_EQ(gate.core.gatedToRf, 1);
  EXPECT_EQ(gate.core.rfTx, 1);
}

TEST_F(IsToRfTest, SixAMinute) {
  ASSERT_TRUE(upWithNeighbour());
  for (int n = 1; n <= 6; ++n) {
    ASSERT_TRUE(gate.hearIs(message(n)));
    clock.advance(1);
  }
  ASSERT_TRUE(gate.waitRf(5));
  EXPECT_EQ(gate.core.gatedToRf, 6);
  // The seventh 60 s after the first is still within the minute: dropped,
  // and its key stays taken.
  clock.advance(54);
  ASSERT_TRUE(gate.hearIs(message(7)));
  EXPECT_EQ(gate.core.gatedToRf, 6);
  // Once the first is more than 60 s old there is room again, but not for
  // the dropped one while its key is held.
  clock.advance(1);
  ASSERT_TRUE(gate.hearIs(message(7)));
  EXPECT_EQ(gate.core.gatedToRf, 6);
  ASSERT_TRUE(gate.hearIs(message(8)));
  ASSERT_TRUE(gate.waitRf(6));
  EXPECT_EQ(gate.onAir()[6], relayed(8));
  EXPECT_EQ(gate.core.gatedToRf, 7);
  // A refused transmission (a path the frame cannot carry) does not use up
  // the window.
  clock.advance(9);  // only the eighth is younger than 60 s
  gate.core.config.path = "NOT-A-CALL";
  ASSERT_TRUE(gate.hearIs(message(9)));
  EXPECT_EQ(gate.core.gatedToRf, 7);
  EXPECT_EQ(gate.core.isToRfTimes.size(), 1u);
}

TEST_F(IsToRfTest, TheTwoDirectionsDoNotShareKeys) {
  ASSERT_TRUE(upWithNeighbour());
  gate.core.config.gateRfToIs = true;
  // The message reaches the gate from APRS-IS first, then its sender comes
  // into range and is heard sending the same packet on RF.
  ASSERT_TRUE(gate.hearIs("N0FROM>APRS,TCPIP*,qAC,T2TEST::N0LOC    :hello{5"));
  ASSERT_TRUE(gate.waitRf(0));
  clock.advance(5);
  ASSERT_TRUE(gate.hearRf("N0FROM>APRS,WIDE1-1::N0LOC    :hello{5"));
  ASSERT_TRUE(gate.waitIs(1));
  EXPECT_EQ(gate.isLines[0], "N0FROM>APRS,WIDE1-1,qAR,N0ME-1::N0LOC    :hello{5");
  EXPECT_EQ(gate.core.gatedToRf, 1);
  EXPECT_EQ(gate.core.gatedToIs, 1);
}

}  // namespace
