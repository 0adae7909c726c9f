/*
 * Checks AX.25 addresses and UI frames in both directions. The expected bytes are built by two
 * small helpers instead of the encoder, so a mistake shared by encoder and decoder would still
 * show. One hand-built frame and one sample packet describe the same transmission and serve as
 * each other's expected result; the last test sends a packet at the size limits through both
 * directions.
 */
#include "aprs/ax25.h"

#include <gtest/gtest.h>

namespace {

// Bytes from a list of values, for frames written out by hand.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  // The values come as int so that bytes above 0x7F and zero bytes can be listed without narrowing
  // errors or an early end of string.
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// The 7-byte address of a call with a given SSID byte.
std::string address(const std::string& call, int ssidByte) {
  std::string out;
  std::string padded = call;
  padded.resize(6, ' ');
  // AX.25 keeps each character in the upper seven bits, so 'A' (0x41) becomes 0x82. The cast to
  // unsigned char keeps the shift away from negative values.
  for (char c : padded) out += static_cast<char>(static_cast<unsigned char>(c) << 1);
  // Bit 0 marks the last address, bits 1 to 4 hold the SSID, bits 5 and 6 are reserved and
  // normally set, and bit 7 is the command or repeated flag. SSID 7 without flags is 0x60 + 7 * 2
  // = 0x6E.
  out += static_cast<char>(ssidByte);
  return out;
}

TEST(Ax25Address, DecodesCallAndSsidIgnoringOtherBits) {
  EXPECT_EQ(ax25::decodeAddress(address("N0CALL", 0x60).data()), "N0CALL");
  // 0xE6 shifted right by one is 0x73, and its low four bits give 3. An SSID of 0, as in the line
  // above, adds no suffix.
  EXPECT_EQ(ax25::decodeAddress(address("N0CALL", 0xE6).data()), "N0CALL-3");  // C bit, reserved bits
  EXPECT_EQ(ax25::decodeAddress(address("WIDE2", 0x63).data()), "WIDE2-1");
  EXPECT_EQ(ax25::decodeAddress(address("AB", 0x7F).data()), "AB-15");
  EXPECT_EQ(ax25::decodeAddress(address("A B", 0x74).data()), "AB-10");  // spaces dropped anywhere
  EXPECT_EQ(ax25::decodeAddress(address("a*", 0x60).data()), "a*");      // characters unchecked
}

TEST(Ax25Address, ParseCallAcceptsOnlyValidCallsAndSsids) {
  struct Case {
    const char* text;
    bool ok;
    const char* call;
    int ssid;
  } cases[] = {
      {"N0CALL", true, "N0CALL", 0}, {"N0CALL-7", true, "N0CALL", 7},  {"WIDE2-1", true, "WIDE2", 1},
      {"A-15", true, "A", 15},       {"N0CALL-07", true, "N0CALL", 7}, {"n0call", false, "", 0},
      {"N0CALLX", false, "", 0},     {"N0CALL-16", false, "", 0},      {"", false, "", 0},
      {"-1", false, "", 0},          {"N0CALL-", false, "", 0},        {"N0CALL-123", false, "", 0},
      {"N0CALL-1A", false, "", 0},   {"N0 CAL", false, "", 0},         {"N0CALL-1-2", false, "", 0},
  };
  for (const Case& c : cases) {
    std::string call;
    // Starts at an impossible value, so a call without a suffix passes only if parseCall writes
    // the 0 itself.
    int ssid = -1;
    EXPECT_EQ(ax25::parseCall(c.text, call, ssid), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(call, c.call) << c.text;
      EXPECT_EQ(ssid, c.ssid) << c.text;
    }
  }
}

TEST(Ax25Address, EncodesSsidByteWithFlags) {
  std::string out;
  ASSERT_TRUE(ax25::encodeAddress(out, "WIDE2-1", false, false));
  EXPECT_EQ(out, address("WIDE2", 0x62));
  // encodeAddress appends to the string, so it is emptied between the cases.
  out.clear();
  ASSERT_TRUE(ax25::encodeAddress(out, "WIDE2-1", false, true));
  EXPECT_EQ(out, address("WIDE2", 0x63));
  out.clear();
  ASSERT_TRUE(ax25::encodeAddress(out, "WIDE2-1", true, true));
  // 0x62 is the plain byte for SSID 1; the last-address flag adds 0x01 and the repeated flag 0x80,
  // which makes 0xE3.
  EXPECT_EQ(out, address("WIDE2", 0xE3));
  out = "x";
  EXPECT_FALSE(ax25::encodeAddress(out, "wide2-1", false, false));
  EXPECT_EQ(out, "x");  // nothing appended on failure
}

// The frame of N0CALL-7>APZSKV,WIDE1-1*,WIDE2-1:!hi built by hand.
const std::string kFrame = address("APZSKV", 0xE0) + address("N0CALL", 0x6E) + address("WIDE1", 0xE2) +
                           address("WIDE2", 0x63) + bytes({0x03, 0xF0}) + "!hi";

// The packet that kFrame spells out. Returned by value, so each test can damage its own copy.
Packet samplePacket() {
  Packet p;
  p.source = "N0CALL-7";
  p.destination = "APZSKV";
  p.path = {{"WIDE1-1", true}, {"WIDE2-1", false}};
  p.info = "!hi";
  return p;
}

TEST(Ax25Frame, EncodesTheUiFrameBytes) {
  std::string frame;
  ASSERT_TRUE(ax25::encode(samplePacket(), frame));
  EXPECT_EQ(frame, kFrame);

  Packet noPath = samplePacket();
  noPath.path.clear();
  ASSERT_TRUE(ax25::encode(noPath, frame));
  // Without a path the source is the last address, so its byte goes from 0x6E to 0x6F. frame still
  // held the longer result of the first call, which shows that encode replaces the string.
  EXPECT_EQ(frame, address("APZSKV", 0xE0) + address("N0CALL", 0x6F) + bytes({0x03, 0xF0}) + "!hi");
}

TEST(Ax25Frame, EncodeRejectsWhatCannotBeSent) {
  std::string frame;
  Packet p = samplePacket();
  // 256 bytes of info is the longest accepted, and below eight path entries are the most.
  p.info.assign(256, 'x');
  EXPECT_TRUE(ax25::encode(p, frame));
  p.info.assign(257, 'x');
  EXPECT_FALSE(ax25::encode(p, frame));

  p = samplePacket();
  p.path.assign(8, {"WIDE1-1", false});
  EXPECT_TRUE(ax25::encode(p, frame));
  p.path.assign(9, {"WIDE1-1", false});
  EXPECT_FALSE(ax25::encode(p, frame));

  for (const char* bad : {"n0call", "N0CALLXY", "N0CALL-16", ""}) {
    // The packet is rebuilt before each change, so a single bad call is the sole reason for each
    // refusal.
    p = samplePacket();
    p.source = bad;
    EXPECT_FALSE(ax25::encode(p, frame)) << bad;
    p = samplePacket();
    p.destination = bad;
    EXPECT_FALSE(ax25::encode(p, frame)) << bad;
    p = samplePacket();
    p.path[1].call = bad;
    EXPECT_FALSE(ax25::encode(p, frame)) << bad;
  }
}

TEST(Ax25Frame, DecodesAddressesFlagsAndInfo) {
  Packet p;
  ASSERT_TRUE(ax25::decode(kFrame, p));
  EXPECT_EQ(p.destination, "APZSKV");
  EXPECT_EQ(p.source, "N0CALL-7");
  ASSERT_EQ(p.path.size(), 2u);
  EXPECT_EQ(p.path[0].call, "WIDE1-1");
  EXPECT_TRUE(p.path[0].repeated);
  EXPECT_EQ(p.path[1].call, "WIDE2-1");
  EXPECT_FALSE(p.path[1].repeated);
  EXPECT_EQ(p.info, "!hi");
}

TEST(Ax25Frame, DecodeAcceptsAndRejectsByShape) {
  // Destination and source, 14 bytes, with the end bit set in the last one (0x61). Rows that need
  // more addresses take the first 13 bytes and put 0x60 there instead.
  const std::string two = address("APRS", 0xE0) + address("N0CALL", 0x61);
  const std::string digi = address("WIDE1", 0x62);
  struct Case {
    const char* what;
    std::string frame;
    bool ok;
    const char* sourceAfter;  // "KEEP": a malformed frame leaves the packet alone
  } cases[] = {
      {"no info", two + bytes({0x03, 0xF0}), true, "N0CALL"},
      {"binary info", two + bytes({0x03, 0xCF, 0x00, 0xC0, 0xFF}), true, "N0CALL"},
      {"poll bit", two + bytes({0x13, 0xF0}) + "x", true, "N0CALL"},
      {"no PID", two + bytes({0x03}), false, "KEEP"},
      {"U frame 0x3F", two + bytes({0x3F, 0xF0}), false, "KEEP"},
      {"I frame", two + bytes({0x00, 0xF0}), false, "KEEP"},
      {"one address", address("N0CALL", 0x61) + bytes({0x03, 0xF0}), false, "KEEP"},
      {"no end bit", address("APRS", 0xE0) + address("N0CALL", 0x60) + bytes({0x03, 0xF0}), false, "KEEP"},
      {"cut address", two.substr(0, 12), false, "KEEP"},
      {"empty", "", false, "KEEP"},
      {"8 digipeaters",
       two.substr(0, 13) + bytes({0x60}) +
           [&] {
             // Seven addresses without the end bit and one with it make the full eight; the next
             // row has one more and is refused.
             std::string d;
             for (int i = 0; i < 7; i++) d += digi;
             return d + address("WIDE2", 0x63);
           }() +
           bytes({0x03, 0xF0}),
       true, "N0CALL"},
      {"9 digipeaters",
       two.substr(0, 13) + bytes({0x60}) +
           [&] {
             std::string d;
             for (int i = 0; i < 8; i++) d += digi;
             return d + address("WIDE2", 0x63);
           }() +
           bytes({0x03, 0xF0}),
       false, "KEEP"},
      {"empty source", address("APRS", 0xE0) + address("", 0x61) + bytes({0x03, 0xF0}), false, ""},
  };
  for (const Case& c : cases) {
    Packet p;
    // A marker that shows whether decode touched the packet. Faults of shape leave it in place,
    // but a well-formed frame with a blank source returns false after the source has been
    // overwritten with an empty string.
    p.source = "KEEP";
    EXPECT_EQ(ax25::decode(c.frame, p), c.ok) << c.what;
    EXPECT_EQ(p.source, c.sourceAfter) << c.what;
  }
}

TEST(Ax25Frame, FailedDecodeLeavesPacketUntouched) {
  Packet p = samplePacket();
  // Four addresses take 28 bytes and the control byte is the 29th, so the cut falls just before
  // the PID.
  EXPECT_FALSE(ax25::decode(kFrame.substr(0, 29), p));  // no PID
  EXPECT_EQ(p.source, "N0CALL-7");
  EXPECT_EQ(p.info, "!hi");
  ASSERT_EQ(p.path.size(), 2u);
}

TEST(Ax25Frame, EncodeThenDecodeGivesThePacketBack) {
  Packet in;
  in.source = "AB1CD-15";
  in.destination = "APZSKV-1";
  for (int i = 0; i < 8; i++)
    in.path.push_back({"DIGI" + std::to_string(i) + "-" + std::to_string(i + 1), i < 3});
  // Each byte value once, zero and line ends included, which is also exactly the longest info
  // allowed.
  for (int i = 0; i < 256; i++) in.info += static_cast<char>(i);
  std::string frame;
  ASSERT_TRUE(ax25::encode(in, frame));
  Packet out;
  ASSERT_TRUE(ax25::decode(frame, out));
  EXPECT_EQ(out.source, in.source);
  EXPECT_EQ(out.destination, in.destination);
  // The sizes have to match before the loop indexes both paths.
  ASSERT_EQ(out.path.size(), in.path.size());
  for (size_t i = 0; i < in.path.size(); i++) {
    EXPECT_EQ(out.path[i].call, in.path[i].call);
    EXPECT_EQ(out.path[i].repeated, in.path[i].repeated);
  }
  EXPECT_EQ(out.info, in.info);
}

}  // namespace
