// The digipeater: which paths are repeated and how the copy's path reads,
// and the duplicate window of the receive path that repeats a packet once.
#include <gtest/gtest.h>

#include "common/translate.h"
#include "engine/core.h"
#include "tests/engine/linked_engine.h"

namespace {

// The path with every repeated entry starred (TNC2 text stars only the last).
std::string pathText(const Packet& packet) {
  std::string text;
  for (const Packet::Digi& digi : packet.path)
    text += (text.empty() ? "" : ",") + digi.call + (digi.repeated ? "*" : "");
  return text;
}

struct DigiCase {
  const char* name;
  int mode;
  int maxN;
  bool fillIn;
  const char* aliases;
  const char* heard;  // TNC2 line; the own station is N0ME-1
  const char* out;    // the copy's path with every repeated entry starred; nullptr: not repeated
};

const DigiCase digiCases[] = {
    // WIDEn-N: the own call goes in front, N counts down, N = 1 becomes WIDEn*.
    {"first hop of two", 2, 2, false, "", "N0ABC>APRS,WIDE1-1,WIDE2-1:>x", "N0ME-1*,WIDE1*,WIDE2-1"},
    {"WIDE2-2", 2, 2, false, "", "N0ABC>APRS,WIDE2-2:>x", "N0ME-1*,WIDE2-1"},
    {"WIDE2-1", 2, 2, false, "", "N0ABC>APRS,WIDE2-1:>x", "N0ME-1*,WIDE2*"},
    {"WIDE3-3 over the limit", 2, 2, false, "", "N0ABC>APRS,WIDE3-3:>x", nullptr},
    {"WIDE3-3 within the limit", 2, 3, false, "", "N0ABC>APRS,WIDE3-3:>x", "N0ME-1*,WIDE3-2"},
    {"WIDE7-7 at the largest limit", 1, 7, false, "", "N0ABC>APRS,WIDE7-7:>x", "N0ME-1*,WIDE7-6"},
    {"second hop after a digipeater", 2, 2, false, "", "N0ABC>APRS,N0DIG*,WIDE1*,WIDE2-1:>x",
     "N0DIG*,WIDE1*,N0ME-1*,WIDE2*"},
    // Fill-in: WIDE1-1 only, whatever the limit says.
    {"fill-in WIDE1-1", 2, 7, true, "", "N0ABC>APRS,WIDE1-1,WIDE2-1:>x", "N0ME-1*,WIDE1*,WIDE2-1"},
    {"fill-in WIDE2-1", 2, 7, true, "", "N0ABC>APRS,WIDE2-1:>x", nullptr},
    {"fill-in WIDE2-2", 2, 7, true, "", "N0ABC>APRS,WIDE2-2:>x", nullptr},
    // The own call named in the path: marked, nothing inserted.
    {"own call named", 2, 2, false, "", "N0ABC>APRS,N0ME-1,WIDE2-1:>x", "N0ME-1*,WIDE2-1"},
    {"own call without SSID is another station", 2, 2, false, "", "N0ABC>APRS,N0ME,WIDE2-1:>x", nullptr},
    // Aliases: upper-cased, trimmed, empty pieces skipped; tested before WIDEn-N.
    {"alias RELAY", 2, 2, false, " relay , wide1-1 ,,", "N0ABC>APRS,RELAY,WIDE2-1:>x", "N0ME-1*,WIDE2-1"},
    {"alias WIDE1-1 before the WIDE rule", 2, 2, false, " relay , wide1-1 ,,",
     "N0ABC>APRS,WIDE1-1,WIDE2-1:>x", "N0ME-1*,WIDE2-1"},
    {"RELAY without an alias", 2, 2, false, "", "N0ABC>APRS,RELAY,WIDE2-1:>x", nullptr},
    {"alias only for the first free entry", 2, 2, false, "N0XYZ", "N0ABC>APRS,WIDE1-1,N0XYZ:>x",
     "N0ME-1*,WIDE1*,N0XYZ"},
    // Entries that are never repeated.
    {"TRACE", 2, 7, false, "", "N0ABC>APRS,TRACE2-2:>x", nullptr},
    {"another station's call", 2, 7, false, "", "N0ABC>APRS,N0OTH,WIDE2-1:>x", nullptr},
    {"N above n", 2, 7, false, "", "N0ABC>APRS,WIDE2-3:>x", nullptr},
    {"N of 0", 2, 7, false, "", "N0ABC>APRS,WIDE2-0:>x", nullptr},
    {"bare WIDE2", 2, 7, false, "", "N0ABC>APRS,WIDE2:>x", nullptr},
    {"n of 8", 2, 7, false, "", "N0ABC>APRS,WIDE8-1:>x", nullptr},
    {"letter for n", 2, 7, false, "", "N0ABC>APRS,WIDEX-1:>x", nullptr},
    {"two-digit N", 2, 7, false, "", "N0ABC>APRS,WIDE2-11:>x", nullptr},
    // Already repeated paths.
    {"own call in the repeated part", 2, 2, false, "", "N0ABC>APRS,N0ME-1*,WIDE2-1:>x", nullptr},
    {"own call earlier in the repeated part", 2, 2, false, "", "N0ABC>APRS,N0ME-1,N0DIG*,WIDE2-1:>x",
     nullptr},
    {"every entry repeated", 2, 2, false, "", "N0ABC>APRS,N0DIG,WIDE1*:>x", nullptr},
    {"empty path", 2, 2, false, "", "N0ABC>APRS:>x", nullptr},
    // The 8-entry limit: a full path goes without the inserted call.
    {"seven entries grow to eight", 2, 2, false, "", "N0ABC>APRS,N1A,N1B,N1C,N1D,N1E,N1F*,WIDE2-1:>x",
     "N1A*,N1B*,N1C*,N1D*,N1E*,N1F*,N0ME-1*,WIDE2*"},
    {"eight entries stay eight", 2, 2, false, "", "N0ABC>APRS,N1A,N1B,N1C,N1D,N1E,N1F,N1G*,WIDE2-1:>x",
     "N1A*,N1B*,N1C*,N1D*,N1E*,N1F*,N1G*,WIDE2*"},
    {"eight entries counting down", 2, 2, false, "", "N0ABC>APRS,N1A,N1B,N1C,N1D,N1E,N1F,N1G*,WIDE2-2:>x",
     "N1A*,N1B*,N1C*,N1D*,N1E*,N1F*,N1G*,WIDE2-1"},
    // Modes and the own packets.
    {"client mode never repeats", 0, 7, false, "relay", "N0ABC>APRS,WIDE1-1:>x", nullptr},
    {"client mode and own call", 0, 7, false, "", "N0ABC>APRS,N0ME-1:>x", nullptr},
    {"digipeater mode", 1, 2, false, "", "N0ABC>APRS,WIDE1-1:>x", "N0ME-1*,WIDE1*"},
    {"own packet", 2, 2, false, "", "N0ME-1>APZSKV,WIDE1-1:>x", nullptr},
};

TEST(Digipeater, RepeatsByTheRules) {
  for (const DigiCase& c : digiCases) {
    SCOPED_TRACE(c.name);
    Core core;
    core.config.callsign = "N0ME";
    core.config.ssid = 1;
    core.config.mode = c.mode;
    core.config.digiMaxN = c.maxN;
    core.config.digiFillIn = c.fillIn;
    core.config.digiAliases = c.aliases;
    Packet heard = packetOf(c.heard);
    Packet out;
    bool repeated = core.digipeat(heard, out);
    ASSERT_EQ(repeated, c.out != nullptr);
    if (!repeated) continue;
    EXPECT_EQ(pathText(out), c.out);
    // Everything but the path is the heard packet's.
    EXPECT_EQ(out.source, heard.source);
    EXPECT_EQ(out.destination, heard.destination);
    EXPECT_EQ(out.info, heard.info);
  }
}

TEST(Digipeater, PacketKeyLeavesThePathOut) {
  EXPECT_EQ(packetKey(packetOf("N0ABC>APRS,WIDE1-1:>hello \r\n")), "N0ABC>APRS:>hello");
  EXPECT_EQ(packetKey(packetOf("N0ABC>APRS,N0DIG*,WIDE2-1:>hello")), "N0ABC>APRS:>hello");
  EXPECT_NE(packetKey(packetOf("N0ABC>APRT:>hello")), "N0ABC>APRS:>hello");
}

TEST(Digipeater, DuplicateFilterHoldsWithoutExtending) {
  FakeClock clock;
  Core core;
  std::map<std::string, double> filter;
  EXPECT_FALSE(core.seenRecently(filter, "k", 30));
  clock.advance(29.9);
  EXPECT_TRUE(core.seenRecently(filter, "k", 30));  // a repeat does not extend the hold
  clock.advance(0.1);
  EXPECT_FALSE(core.seenRecently(filter, "k", 30));  // expired at 30 s: taken afresh
  EXPECT_TRUE(core.seenRecently(filter, "k", 30));
  // Other keys expire on their own; each call sweeps the expired ones.
  EXPECT_FALSE(core.seenRecently(filter, "other", 5));
  clock.advance(10);
  EXPECT_FALSE(core.seenRecently(filter, "third", 300));
  EXPECT_EQ(filter.count("other"), 0u);
  EXPECT_EQ(filter.size(), 2u);
}

// Through the receive path: heard on the radio, repeated on the radio.
struct DigipeaterLinkTest : ::testing::Test {
  DigipeaterLinkTest() {
    setLanguage(0);
    digi.core.config.mode = kModeClientDigi;
  }
  FakeClock clock;
  LinkedEngine digi{"N0ME", 1};
};

TEST_F(DigipeaterLinkTest, OnePacketIsRepeatedOnceWhileItsKeyIsHeld) {
  ASSERT_TRUE(digi.up(true, false));
  ASSERT_TRUE(digi.hearRf("N0ABC>APRS,WIDE1-1,WIDE2-1:!4903.50N/07201.75W-hello"));
  ASSERT_TRUE(digi.waitRf(0));
  EXPECT_EQ(digi.onAir()[0], "N0ABC>APRS,N0ME-1,WIDE1*,WIDE2-1:!4903.50N/07201.75W-hello");
  EXPECT_EQ(digi.core.digipeated, 1);
  EXPECT_EQ(
      loggedLines(digi.core, "DIGI N0ABC>APRS,N0ME-1,WIDE1*,WIDE2-1:!4903.50N/07201.75W-hello", Core::Digi),
      1);

  // 5 s later through another digipeater, and again at 29 s: held.
  clock.advance(5);
  ASSERT_TRUE(digi.hearRf("N0ABC>APRS,N0DIG*,WIDE2-1:!4903.50N/07201.75W-hello"));
  clock.advance(24);
  ASSERT_TRUE(digi.hearRf("N0ABC>APRS,WIDE1-1,WIDE2-1:!4903.50N/07201.75W-hello"));
  EXPECT_EQ(digi.core.digipeated, 1);
  // 30 s after the first time the hold is over: the repeats did not extend it.
  clock.advance(1);
  ASSERT_TRUE(digi.hearRf("N0ABC>APRS,N0DIG*,WIDE2-1:!4903.50N/07201.75W-hello"));
  ASSERT_TRUE(digi.waitRf(1));
  EXPECT_EQ(digi.onAir()[1], "N0ABC>APRS,N0DIG,N0ME-1,WIDE2*:!4903.50N/07201.75W-hello");
  EXPECT_EQ(digi.core.digipeated, 2);
  EXPECT_EQ(digi.core.rfTx, 2);
}

TEST_F(DigipeaterLinkTest, NothingIsRepeatedWithoutTxAndARefusedCopyIsNotCounted) {
  ASSERT_TRUE(digi.up(true, false));
  digi.core.config.txEnable = false;
  ASSERT_TRUE(digi.hearRf("N0ABC>APRS,WIDE1-1:>first"));
  EXPECT_EQ(digi.core.digipeated, 0);
  // The key was never taken: with TX back on the same packet goes out.
  digi.core.config.txEnable = true;
  ASSERT_TRUE(digi.hearRf("N0ABC>APRS,WIDE1-1:>first"));
  EXPECT_EQ(digi.core.digipeated, 1);

  // A copy the TNC link refuses (the link is gone) is not counted; its key
  // stays, so the same packet is not tried again within the hold.
  digi.core.tncClient.close();
  Packet heard = packetOf("N0ABC>APRS,WIDE1-1:>second");
  digi.core.receive(heard, Core::Rf);
  EXPECT_EQ(digi.core.digipeated, 1);
  EXPECT_TRUE(digi.core.seenRecently(digi.core.digiSeen, packetKey(heard), 30));
}

}  // namespace
