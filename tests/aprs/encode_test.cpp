/*
 * Pins down the text that the aprs:: formatting functions put in a packet's information field,
 * then feeds positions, messages and an acknowledgement back through aprs::parse to see what a
 * receiver recovers. The tables fix exact bytes; the round trips allow only for position rounding
 * and for characters the sender replaces or adds. Oversized input has to be cut, not rejected. The
 * passcode checks stand apart from the packets.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "aprs/aprs.h"
#include "aprs/ax25.h"
#include "common/util.h"

namespace {

aprs::Decoded parseInfo(const std::string& info) {
  Packet p;
  p.source = "N0CALL";
  p.destination = "APZSKV";
  p.info = info;
  return aprs::parse(p);
}

// Minutes have two decimals, and rounding has to carry: 59.995 minutes becomes 60.00, so 10
// degrees turns into 1100.00N and not 1060.00N. Longitude 190 wraps to 170 west, latitude 95 stops
// at 90, and values that are not finite become zero. The first character is = with messaging and !
// without.
TEST(AprsEncode, FormatPositionLayout) {
  struct Case {
    double lat, lon;
    bool messaging;
    const char* info;
  } cases[] = {
      {-6.2, 106.8166, true, "=0612.00S/10649.00E[APRS Skelvo"},
      {0, 0, false, "!0000.00N/00000.00E[APRS Skelvo"},
      {10 + 59.995 / 60, -(10 + 59.996 / 60), true, "=1100.00N/01100.00W[APRS Skelvo"},
      {90, 180, true, "=9000.00N/18000.00E[APRS Skelvo"},
      {-90, -180, true, "=9000.00S/18000.00W[APRS Skelvo"},
      {95, 190, true, "=9000.00N/17000.00W[APRS Skelvo"},  // clamped, wrapped
      {-120, -190.5, true, "=9000.00S/16930.00E[APRS Skelvo"},
      {NAN, INFINITY, true, "=0000.00N/00000.00E[APRS Skelvo"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(aprs::formatPosition(c.lat, c.lon, '/', '[', "APRS Skelvo", c.messaging), c.info)
        << c.lat << " " << c.lon;
}

TEST(AprsEncode, PositionRoundTripOverAGrid) {
  const double lats[] = {-90,    -89.99999,        -45.123456, -6.2,  -0.004, 0,
                         0.0049, 10 + 59.995 / 60, 49.058333,  89.99, 90};
  const double lons[] = {-180, -179.99999, -106.8166, -0.5, 0, 1e-7, 72.029167, 179.999, 179.99999, 180};
  for (double lat : lats) {
    for (double lon : lons) {
      std::string info = aprs::formatPosition(lat, lon, '\\', 'k', "x", false);
      aprs::Decoded d = parseInfo(info);
      ASSERT_EQ(d.type, aprs::Position) << info;
      // The last digit is a hundredth of a minute, 1/6000 degree, so rounding may move a value by
      // half of that; 1e-12 covers floating-point error. Comparing plain numbers also means that
      // -180 must not come back as 180.
      EXPECT_NEAR(d.lat, lat, 0.5 / 6000 + 1e-12) << info;
      EXPECT_NEAR(d.lon, lon, 0.5 / 6000 + 1e-12) << info;
      EXPECT_EQ(d.symbolTable, '\\');
      EXPECT_EQ(d.symbolCode, 'k');
      EXPECT_EQ(d.comment, "x");
    }
  }
}

TEST(AprsEncode, PositionCommentIsCutToFitAFrame) {
  std::string ascii(300, 'c');
  std::string info = aprs::formatPosition(1, 2, '/', '-', ascii, true);
  EXPECT_EQ(info.size(), ax25::kMaxInfo);
  // A three-byte character across the limit is left out whole.
  std::string wide = std::string(235, 'c') + "\xE2\x82\xAC" + "tail";
  // The fixed fields take 20 bytes, so 235 letters reach 255, and the character would need bytes
  // 256 to 258.
  info = aprs::formatPosition(1, 2, '/', '-', wide, true);
  EXPECT_EQ(info.size(), 255u);
  EXPECT_EQ(printableText(info), info);
  Packet p;
  p.source = "N0CALL";
  p.destination = "APZSKV";
  p.info = info;
  std::string frame;
  EXPECT_TRUE(ax25::encode(p, frame));
}

// The addressee is padded or cut to nine characters. Control bytes and the characters {, | and ~
// turn into blanks one for one, but } stays. A blank put in front counts towards the limit: 1 + 3
// + 63 = 67.
TEST(AprsEncode, FormatMessageLayout) {
  struct Case {
    std::string addressee, text, msgNo, info;
  } cases[] = {
      {"N0CALL", "hello", "12", ":N0CALL   :hello{12"},
      {"AB1", "hi", "", ":AB1      :hi"},
      {"N0CALL-123456", "hi", "1", ":N0CALL-12:hi{1"},
      {"N0CALL", "a~b\rc\nd{e|f}", "7", ":N0CALL   :a b c d e f}{7"},
      {"N0CALL", std::string(100, 'x'), "99999", ":N0CALL   :" + std::string(67, 'x') + "{99999"},
      // 66 bytes, then a two-byte character that would end at 68: left out.
      {"N0CALL", std::string(66, 'x') + "\xC3\xA9" + "y", "", ":N0CALL   :" + std::string(66, 'x')},
      {"N0CALL", std::string(65, 'x') + "\xC3\xA9" + "y", "",
       ":N0CALL   :" + std::string(65, 'x') + "\xC3\xA9"},
      // Texts that receivers would read as an acknowledgement, a rejection
      // or a query get a blank in front, within the 67 bytes.
      {"N0CALL", "ack12", "5", ":N0CALL   : ack12{5"},
      {"N0CALL", "rejoice", "", ":N0CALL   : rejoice"},
      {"N0CALL", "?APRSP", "6", ":N0CALL   : ?APRSP{6"},
      {"N0CALL", "ack" + std::string(80, 'x'), "", ":N0CALL   : ack" + std::string(63, 'x')},
      {"N0CALL", "Ack and back", "", ":N0CALL   :Ack and back"},
      {"N0CALL", std::string("a\0b\tc", 5) + "\x7F" + "d", "", ":N0CALL   :a b c d"},
  };
  for (const Case& c : cases) EXPECT_EQ(aprs::formatMessage(c.addressee, c.text, c.msgNo), c.info) << c.text;
  EXPECT_EQ(aprs::formatAck("N0CALL", "12"), ":N0CALL   :ack12");
  EXPECT_EQ(aprs::formatAck("VERYLONGCALL", "3"), ":VERYLONGC:ack3");
}

// Here the number itself is oversized, so limiting the text to 67 bytes isn't enough. Only the
// upper bound is checked, which leaves the exact cut open.
TEST(AprsEncode, FieldsNeverExceedOneFrame) {
  std::string huge(400, '9');
  EXPECT_LE(aprs::formatMessage("N0CALL", std::string(400, 'x'), huge).size(), ax25::kMaxInfo);
  EXPECT_LE(aprs::formatAck("N0CALL", huge).size(), ax25::kMaxInfo);
}

TEST(AprsEncode, MessagesRoundTripThroughTheDecoder) {
  struct Case {
    std::string addressee, text, msgNo, received;
  } cases[] = {
      {"N0CALL-9", "hello there", "12", "hello there"},
      {"BLN1", "Snow expected", "", "Snow expected"},
      {"AB1", "reject this", "7", " reject this"},
      {"N0CALL", "ack12", "5", " ack12"},
      {"N0CALL", "ack12", "", " ack12"},  // unnumbered, still no acknowledgement
      {"N0CALL", "{braces}", "99999", " braces}"},
  };
  // What arrives differs from the text where the sender altered it: {braces} becomes " braces}",
  // so its brace can't be taken for the start of the message number. The addressee comes back
  // without its padding.
  for (const Case& c : cases) {
    aprs::Decoded d = parseInfo(aprs::formatMessage(c.addressee, c.text, c.msgNo));
    EXPECT_EQ(d.type, aprs::Message);
    EXPECT_EQ(d.addressee, c.addressee);
    EXPECT_EQ(d.text, c.received);
    EXPECT_EQ(d.msgNo, c.msgNo);
    EXPECT_FALSE(d.ack || d.rej) << c.text;
  }
  aprs::Decoded ack = parseInfo(aprs::formatAck("N0CALL-7", "123"));
  EXPECT_EQ(ack.type, aprs::Message);
  EXPECT_EQ(ack.addressee, "N0CALL-7");
  EXPECT_TRUE(ack.ack);
  EXPECT_EQ(ack.msgNo, "123");
  EXPECT_EQ(ack.text, "");
}

// Neither the SSID nor letter case may change the code, while a difference in the last letter
// alone must.
TEST(AprsEncode, Passcode) {
  EXPECT_EQ(aprs::passcode("N0CALL"), 13023);  // the well-known value of the placeholder call
  EXPECT_EQ(aprs::passcode("N0CALL-7"), 13023);
  EXPECT_EQ(aprs::passcode("n0call-15"), 13023);
  EXPECT_NE(aprs::passcode("W1AW"), aprs::passcode("W1AX"));
}

}  // namespace
