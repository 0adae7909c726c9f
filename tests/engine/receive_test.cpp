// The receive path: packets in, station records, tracks, counters, log
// lines and packet events out.
#include <gtest/gtest.h>

#include <cmath>

#include "aprs/ax25.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/support/fake_clock.h"

namespace {

// Each case turns a TNC2 text line into a Packet with ax25::parseTnc2, hands it to Core::receive
// and then reads the engine's containers and counters directly. Most tests send several packets to
// one shared engine, because what they check is how a later packet changes or removes what an
// earlier one left; the table-driven test builds a new engine per row. Time stands still unless a
// test advances the clock, so packets heard in between carry equal times. The last test enters one
// step earlier, with raw frames through onRfFrame.
struct ReceiveTest : ::testing::Test {
  ReceiveTest() { setLanguage(0); }

  // A line that does not parse fails the test but returns only from hear, not from its caller: the
  // engine is left untouched and the test runs on.
  void hear(const std::string& line, Core::Origin origin = Core::Rf) {
    Packet packet;
    ASSERT_TRUE(ax25::parseTnc2(line, packet)) << line;
    core.receive(packet, origin);
  }

  // Points into the table, not at a copy, so a test can keep the pointer and watch later packets
  // change the record. It dangles once the record is erased.
  const Core::Station* station(const std::string& key) const {
    auto it = core.stations.find(key);
    return it == core.stations.end() ? nullptr : &it->second;
  }

  // Declared before core so that it is in place when the engine is built and is destroyed after
  // it.
  FakeClock clock;
  Core core;
};

// One packet into an empty engine: what its record, its event, the counters
// and the log line say.
struct HeardCase {
  const char* name;
  const char* line;
  Core::Origin origin;
  // the record of key
  const char* key;
  // A relayed packet sets none of the three, although it came in over RF. A demo packet counts as
  // heard on RF and direct.
  bool heardRf, heardIs, direct;
  bool lastHeardRf;  // stamped with the wall clock
  // Path entries up to and including the one marked *: N0DIG,N1DIG* gives 2. It stays 0 for
  // APRS-IS and relayed packets.
  uint32_t hops;
  const char* path;
  // the event
  int eventKind;
  // Used digipeaters with a call of their own. WIDE1* and TCPIP* are left out here but still count
  // in eventHops, which is why the TCPIP row expects an empty list and 1 hop.
  std::vector<std::string> digis;
  int eventHops;
  // the log line
  int logKind;
  const char* logPrefix;
};

const HeardCase heardCases[] = {
    {"direct", "N0ABC>APRS,WIDE1-1,WIDE2-1:!4903.50N/07201.75W-Test", Core::Rf, "N0ABC", true, false, true,
     true, 0, "APRS,WIDE1-1,WIDE2-1", 0, {}, 0, Core::RxRf, "RF "},
    {"named digipeater", "N0ABC>APRS,N0DIG*,WIDE2-1:>on air", Core::Rf, "N0ABC", true, false, false, true, 1,
     "APRS,N0DIG*,WIDE2-1", 1, {"N0DIG"}, 1, Core::RxRf, "RF "},
    {"two named digipeaters", "N0ABC>APRS,N0DIG,N1DIG*,WIDE2:>x", Core::Rf, "N0ABC", true, false, false, true,
     2, "APRS,N0DIG,N1DIG*,WIDE2", 1, {"N0DIG", "N1DIG"}, 2, Core::RxRf, "RF "},
    {"generic digipeater only", "N0ABC>APRS,WIDE1*,WIDE2-1:>x", Core::Rf, "N0ABC", true, false, false, true, 1,
     "APRS,WIDE1*,WIDE2-1", 1, {}, 1, Core::RxRf, "RF "},
    {"APRS-IS through TCPIP", "N0ABC>APRS,TCPIP*,qAC,T2TEST:>x", Core::Is, "N0ABC", false, true, false, false, 0,
     "APRS,TCPIP*,qAC,T2TEST", 2, {}, 1, Core::RxIs, "IS "},
    {"APRS-IS without repeated entry", "N0ABC>APRS,qAR,N0GATE:>x", Core::Is, "N0ABC", false, true, false,
     false, 0, "APRS,qAR,N0GATE", 2, {}, 0, Core::RxIs, "IS "},
    {"APRS-IS heard through a digipeater first", "N0ABC>APRS,N0DIG*,qAR,N0GATE:>x", Core::Is, "N0ABC", false,
     true, false, false, 0, "APRS,N0DIG*,qAR,N0GATE", 2, {"N0DIG"}, 1, Core::RxIs, "IS "},
    {"demo", "N0ABC>APRS:>x", Core::Demo, "N0ABC", true, false, true, false, 0, "APRS", 0, {}, 0, Core::RxRf,
     "DEMO "},
    {"relayed inside }", "N0GATE>APRS:}N0ABC>APRS,TCPIP,N0GATE*:!4903.50N/07201.75W-", Core::Rf, "N0ABC",
     false, false, false, false, 0, "APRS", 0, {}, 0, Core::RxRf, "RF "},
};

TEST_F(ReceiveTest, OnePacketGivesRecordEventCounterAndLogLine) {
  for (const HeardCase& c : heardCases) {
    SCOPED_TRACE(c.name);
    // A new engine per row keeps the counts of exactly one log line, one event and one packet
    // valid.
    Core fresh;
    Packet packet;
    ASSERT_TRUE(ax25::parseTnc2(c.line, packet));
    fresh.receive(packet, c.origin);

    ASSERT_EQ(fresh.logLines.size(), 1u);
    EXPECT_EQ(fresh.logLines[0].kind, c.logKind);
    EXPECT_EQ(fresh.logLines[0].text, std::string(c.logPrefix) + c.line);
    EXPECT_EQ(fresh.logLines[0].time, clock.wall());
    // Demo packets count as RF here too; their log text alone sets them apart, with "DEMO " in
    // place of "RF ".
    EXPECT_EQ(fresh.rfRx, c.origin == Core::Is ? 0 : 1);
    EXPECT_EQ(fresh.isRx, c.origin == Core::Is ? 1 : 0);

    auto it = fresh.stations.find(c.key);
    ASSERT_NE(it, fresh.stations.end());
    const Core::Station& s = it->second;
    EXPECT_EQ(s.call, c.key);
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.heardRf, c.heardRf);
    EXPECT_EQ(s.heardIs, c.heardIs);
    EXPECT_EQ(s.direct, c.direct);
    EXPECT_EQ(s.lastHeardRf, c.lastHeardRf ? clock.wall() : 0);
    EXPECT_EQ(s.hops, c.hops);
    EXPECT_EQ(s.path, c.path);
    EXPECT_EQ(s.packets, 1u);
    EXPECT_EQ(s.lastHeard, clock.wall());
    EXPECT_EQ(s.demo, c.origin == Core::Demo);

    ASSERT_EQ(fresh.packetEvents.size(), 1u);
    const Core::PacketEvent& e = fresh.packetEvents[0];
    EXPECT_EQ(e.kind, c.eventKind);
    // The source of the outer packet, not c.key: in the relayed row the record checked is N0ABC's
    // while the event names N0GATE.
    EXPECT_EQ(e.call, packet.source);
    EXPECT_EQ(e.digis, c.digis);
    EXPECT_EQ(e.hops, c.eventHops);
  }
}

TEST_F(ReceiveTest, PositionReportFillsTheRecord) {
  hear("N0ABC>APRS:!4903.50N/07201.75W>088/036/A=001234rest");
  const Core::Station* s = station("N0ABC");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->hasPos);
  // Degrees and decimal minutes: 49 + 3.50 / 60 = 49.058333, and west is negative: -(72 + 1.75 /
  // 60) = -72.029167.
  EXPECT_NEAR(s->lat, 49.058333, 1e-6);
  EXPECT_NEAR(s->lon, -72.029167, 1e-6);
  EXPECT_EQ(s->symTable, '/');
  EXPECT_EQ(s->symCode, '>');
  EXPECT_EQ(s->course, 88);
  // The report gives knots and feet, the record holds km/h and metres: 36 knots become 66.672 and
  // A=001234 becomes 376.1232.
  EXPECT_NEAR(s->speed, 36 * 1.852, 1e-9);
  EXPECT_NEAR(s->altitude, 1234 * 0.3048, 1e-9);
  EXPECT_EQ(s->comment, "rest");
  ASSERT_EQ(s->track.size(), 1u);

  // A report without course, speed and altitude clears them.
  hear("N0ABC>APRS:!4903.50N/07201.75W>plain");
  // These values mean "not reported". Altitude needs one far below any real height, since -1 m
  // could be a true reading.
  EXPECT_EQ(s->course, -1);
  EXPECT_EQ(s->speed, -1.0);
  EXPECT_EQ(s->altitude, -1e9);
  EXPECT_EQ(s->comment, "plain");
  EXPECT_EQ(s->packets, 2u);
}

// A compressed position report (resolution about 3e-6 degrees), without
// course, speed or altitude.
std::string compressed(double lat, double lon) {
  // Four digits, most significant first, each stored as 33 plus its value, so '!' is zero; 91
  // becomes !!"!. Four digits hold up to 91^4 - 1 = 68574960, enough for the largest coordinate,
  // 68566680.
  auto base91 = [](long value) {
    std::string digits(4, '!');
    for (int i = 3; i >= 0; --i, value /= 91) digits[i] = static_cast<char>(33 + value % 91);
    return digits;
  };
  // Latitude counts down from the north pole and longitude east from 180 W, so neither is
  // negative. The space after the symbol code says that no course, speed or altitude follows.
  return "!/" + base91(std::lround((90 - lat) * 380926)) + base91(std::lround((180 + lon) * 190463)) + ">  A";
}

TEST_F(ReceiveTest, TrackGrowsOnlyWithMovementAndKeepsTheLast200Points) {
  auto at = [&](double lat, double lon) { hear("N0ABC>APRS:" + compressed(lat, lon)); };
  at(10, 20);
  at(10, 20);
  const Core::Station* s = station("N0ABC");
  EXPECT_EQ(s->track.size(), 1u);
  at(10.000005, 20);  // within 1e-5 degrees: the same place
  EXPECT_EQ(s->track.size(), 1u);
  // Four longitude steps of 1/190463 degree, about 2.1e-5, with latitude unchanged: moving along
  // one axis is enough. The next call does the same for latitude.
  at(10.000005, 20.00002);
  EXPECT_EQ(s->track.size(), 2u);
  at(10.000025, 20.00002);
  EXPECT_EQ(s->track.size(), 3u);

  // With the 3 points already there, 253 were added and the oldest 53 dropped: those 3 and i = 0
  // to 49. The front is therefore i = 50, latitude 11.5.
  for (int i = 0; i < 250; ++i) at(11 + i * 0.01, 20);
  ASSERT_EQ(s->track.size(), 200u);
  EXPECT_NEAR(s->track.front().lat, 11 + 50 * 0.01, 1e-5);
  EXPECT_NEAR(s->track.back().lat, 11 + 249 * 0.01, 1e-5);
  EXPECT_NEAR(s->lat, 11 + 249 * 0.01, 1e-5);
}

TEST_F(ReceiveTest, ObjectsAndItemsGetRecordsOfTheirOwnAndKilledOnesGo) {
  // An object's name is padded to nine characters, then * marks it live and _ killed. The key
  // drops the padding. An item's name, further down, ends at its ! or _ and keeps inner spaces.
  hear("N0ABC>APRS:;LEADER   *092345z4903.50N/07201.75W>moving");
  const Core::Station* object = station("LEADER");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->kind, 1);
  EXPECT_TRUE(object->hasPos);
  EXPECT_FALSE(object->heardRf);  // only stations are marked heard
  const Core::Station* sender = station("N0ABC");
  ASSERT_NE(sender, nullptr);
  EXPECT_EQ(sender->kind, 0);
  EXPECT_FALSE(sender->hasPos);
  EXPECT_TRUE(sender->heardRf);

  hear("N0ABC>APRS:)AID #2!4903.50N/07201.75WA");
  ASSERT_NE(station("AID #2"), nullptr);
  EXPECT_EQ(station("AID #2")->kind, 1);

  hear("N0ABC>APRS:;LEADER   _092345z4903.50N/07201.75W>");
  // Looked up afresh because the object pointer dangles from here on. The sender's record stays,
  // so its pointer is still good below.
  EXPECT_EQ(station("LEADER"), nullptr);
  hear("N0ABC>APRS:)AID #2_4903.50N/07201.75WA");
  EXPECT_EQ(station("AID #2"), nullptr);
  EXPECT_EQ(core.stations.size(), 1u);
  EXPECT_EQ(sender->packets, 4u);
  EXPECT_EQ(core.packetEvents.size(), 4u);
}

// Object and sender share one key here, so the kill removes the very record that the same packet
// touches as its sender's. No entry may stay behind in stationAge either.
TEST_F(ReceiveTest, ObjectKilledUnderItsSendersNameLeavesNothingBehind) {
  hear("N0ABC>APRS:;N0ABC    *092345z4903.50N/07201.75W>");
  hear("N0ABC>APRS:;N0ABC    _092345z4903.50N/07201.75W>");
  EXPECT_TRUE(core.stations.empty());
  EXPECT_TRUE(core.stationAge.empty());
}

TEST_F(ReceiveTest, StatusAndUndecodedPacketsTouchTheirStation) {
  hear("N0ABC>APRS:>on the air");
  EXPECT_EQ(station("N0ABC")->status, "on the air");
  hear("N0DEF>APRS:no known format");
  ASSERT_NE(station("N0DEF"), nullptr);
  EXPECT_FALSE(station("N0DEF")->hasPos);
  EXPECT_EQ(core.rfRx, 2);
  EXPECT_EQ(core.packetEvents.size(), 2u);
}

TEST_F(ReceiveTest, RelayedPacketTouchesBothStationsWithoutRfMarks) {
  hear("N0ABC>APRS,N0DIG*:>first heard directly");
  ASSERT_EQ(station("N0ABC")->hops, 1u);
  hear("N0GATE>APRS:}N0ABC>APRS,TCPIP,N0GATE*:!4903.50N/07201.75W-");
  const Core::Station* inner = station("N0ABC");
  EXPECT_TRUE(inner->hasPos);
  // The table above shows 0 hops for a station first known from a relayed packet, so a 1 here
  // proves that the earlier value was kept, not rewritten.
  EXPECT_EQ(inner->hops, 1u);  // unchanged by the relayed packet
  EXPECT_EQ(inner->packets, 2u);
  const Core::Station* carrier = station("N0GATE");
  ASSERT_NE(carrier, nullptr);
  EXPECT_FALSE(carrier->heardRf);
  EXPECT_FALSE(carrier->hasPos);
}

TEST_F(ReceiveTest, MarksStayButDemoFollowsTheLastPacket) {
  hear("N0ABC>APRS:>x", Core::Is);
  hear("N0ABC>APRS:>x", Core::Demo);
  const Core::Station* s = station("N0ABC");
  EXPECT_TRUE(s->heardIs);
  EXPECT_TRUE(s->heardRf);
  EXPECT_TRUE(s->demo);
  // A demo packet sets the heardRf mark but not the time of real RF reception.
  EXPECT_EQ(s->lastHeardRf, 0);
  hear("N0ABC>APRS:>x", Core::Is);
  EXPECT_TRUE(s->heardRf);
  EXPECT_FALSE(s->demo);
}

TEST_F(ReceiveTest, PacketEventsKeepTheNewest64) {
  for (int i = 0; i < 70; ++i) hear(format("N%dAB>APRS:>x", i));
  ASSERT_EQ(core.packetEvents.size(), 64u);
  // Of N0AB to N69AB the first six are dropped, 70 - 64 = 6.
  EXPECT_EQ(core.packetEvents.front().call, "N6AB");
  EXPECT_EQ(core.packetEvents.back().call, "N69AB");
}

TEST_F(ReceiveTest, TableDropsTheStationHeardLongestAgo) {
  for (int i = 0; i < 3000; ++i) {
    hear(format("S%04d>APRS:>x", i));
    // A hundred stations share each time, so S0000 to S0099 are equally old and the order within
    // that group decides who goes first.
    if (i % 100 == 99) clock.advance(1);
  }
  ASSERT_EQ(core.stations.size(), 3000u);
  // Heard again: no longer the oldest.
  hear("S0000>APRS:>x");
  hear("NEW1>APRS:>x");
  EXPECT_EQ(core.stations.size(), 3000u);
  EXPECT_NE(station("S0000"), nullptr);
  EXPECT_EQ(station("S0001"), nullptr);
  EXPECT_NE(station("NEW1"), nullptr);
  // An object report adds two records at once; still only one goes.
  hear("NEW2>APRS:;OBJ      *092345z4903.50N/07201.75W>");
  // 3000 + 2 - 1: one packet evicts at most one record here, so the table can stand above 3000
  // after an object report.
  EXPECT_EQ(core.stations.size(), 3001u);
  EXPECT_EQ(station("S0002"), nullptr);
  EXPECT_NE(station("S0003"), nullptr);
}

TEST_F(ReceiveTest, EvictionAmongEqualTimesTakesTheFirstKeyButNeverTheOneJustHeard) {
  for (int i = 0; i < 3000; ++i) hear(format("K%04d>APRS:>x", i + 1));
  // By time and key alone A0NEW would be the first to go, as it sorts before K0001; the record
  // just heard has to be exempt.
  hear("A0NEW>APRS:>x");  // same second, smallest key of all: stays
  EXPECT_NE(station("A0NEW"), nullptr);
  EXPECT_EQ(station("K0001"), nullptr);
  EXPECT_EQ(core.stations.size(), 3000u);
}

TEST_F(ReceiveTest, EvictionSurvivesRecordsRemovedByTheInterface) {
  for (int i = 0; i < 3000; ++i) {
    hear(format("S%04d>APRS:>x", i));
    clock.advance(1);
  }
  // The interface removes records directly (demo mode switched off).
  for (int i = 0; i < 3000; i += 2) core.stations.erase(format("S%04d", i));
  // 1500 odd-numbered stations are left, so the 1501st new one makes 3001 and forces a single
  // eviction. The oldest ages belong to erased records such as S0000; the eviction has to pass
  // over them and take S0001, the oldest still present.
  for (int i = 0; i < 1501; ++i) {
    hear(format("T%04d>APRS:>x", i));
    clock.advance(1);
  }
  EXPECT_EQ(core.stations.size(), 3000u);
  EXPECT_EQ(station("S0001"), nullptr);
  EXPECT_NE(station("S0003"), nullptr);
  EXPECT_NE(station("T1500"), nullptr);
  EXPECT_LE(core.stationAge.size(), 2 * core.stations.size() + 64);
}

TEST_F(ReceiveTest, OnlyRfPacketsAreOfferedToDigipeaterAndGate) {
  core.config.callsign = "N0ME";
  core.config.mode = kModeClientDigi;
  core.config.txEnable = true;
  core.config.isEnable = true;
  // The settings above let both digipeater and gate act, so the origin alone keeps these two
  // packets out. They come before the RF one because that one fills both lists.
  hear("N0ABC>APRS,WIDE1-1:>x", Core::Demo);
  hear("N0ABC>APRS,WIDE1-1:>x", Core::Is);
  EXPECT_TRUE(core.digiSeen.empty());
  EXPECT_TRUE(core.gateSeen.empty());
  // Heard on RF, the same packet is taken by both (and sent by neither,
  // with no TNC and no server).
  hear("N0ABC>APRS,WIDE1-1:>x", Core::Rf);
  EXPECT_EQ(core.digiSeen.size(), 1u);
  EXPECT_EQ(core.gateSeen.size(), 1u);
}

TEST_F(ReceiveTest, UndecodableFrameReachesOnlyTheServers) {
  // Three bytes cannot hold even the two AX.25 addresses of 7 bytes each, so the frame is neither
  // counted nor logged.
  core.onRfFrame(std::string("\x01\x02\x03", 3));
  EXPECT_TRUE(core.stations.empty());
  EXPECT_TRUE(core.logLines.empty());
  EXPECT_EQ(core.rfRx, 0);

  Packet packet;
  ASSERT_TRUE(ax25::parseTnc2("N0ABC>APRS,WIDE1-1:>x", packet));
  std::string frame;
  ASSERT_TRUE(ax25::encode(packet, frame));
  // A frame that decodes takes the same way as a packet given to receive with origin Rf: it is
  // counted, recorded and logged with its path unchanged.
  core.onRfFrame(frame);
  EXPECT_EQ(core.rfRx, 1);
  ASSERT_NE(station("N0ABC"), nullptr);
  EXPECT_EQ(core.logLines.back().text, "RF N0ABC>APRS,WIDE1-1:>x");
}

}  // namespace
