/*
 * Pins down the text form of packets and the KISS byte framing with exact expected results. The
 * text half formats and parses lines of source, destination, path and information, then joins both
 * directions in a round trip. The KISS half checks the encoder's bytes, feeds a deframer whole and
 * split streams, and finally sends an AX.25 frame through encoder and deframer back to a packet. A
 * deframer keeps state between feeds, so tests that need a clean start make a new one.
 */
#include <gtest/gtest.h>

#include "aprs/ax25.h"
#include "aprs/kiss.h"
#include "aprs/tnc2.h"

namespace {

// Builds a string from byte values, so that zeros and values above 127 can be written without
// escapes or an explicit length.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

TEST(Tnc2, FormatsOneStarAfterTheLastRepeatedEntry) {
  Packet p;
  p.source = "N0CALL-7";
  p.destination = "APZSKV";
  // The length is given because a plain literal would end at the NUL. The expected lines below do
  // the same: 16 header characters plus these 5 make 21.
  p.info = std::string("x:y\0z", 5);
  EXPECT_EQ(ax25::formatTnc2(p), std::string("N0CALL-7>APZSKV:x:y\0z", 21));
  p.path = {{"WIDE1-1", true}, {"WIDE2-1", false}};
  EXPECT_EQ(ax25::formatTnc2(p), std::string("N0CALL-7>APZSKV,WIDE1-1*,WIDE2-1:x:y\0z", 38));
  p.path = {{"WIDE1-1", true}, {"WIDE2-1", true}};
  EXPECT_EQ(ax25::formatTnc2(p).substr(0, 33), "N0CALL-7>APZSKV,WIDE1-1,WIDE2-1*:");
}

TEST(Tnc2, ParsesPathWithRepeatedMarks) {
  Packet p;
  // The star after D marks C as repeated too, since a packet passes its path from left to right.
  // E, after the star, is still unused.
  ASSERT_TRUE(ax25::parseTnc2("A>B,C,D*,E:x", p));
  EXPECT_EQ(p.source, "A");
  EXPECT_EQ(p.destination, "B");
  ASSERT_EQ(p.path.size(), 3u);
  EXPECT_EQ(p.path[0].call, "C");
  EXPECT_TRUE(p.path[0].repeated);
  EXPECT_EQ(p.path[1].call, "D");
  EXPECT_TRUE(p.path[1].repeated);
  EXPECT_EQ(p.path[2].call, "E");
  EXPECT_FALSE(p.path[2].repeated);
  EXPECT_EQ(p.info, "x");
}

// The first colon ends the header, and source and destination must not be empty. Empty path
// entries are kept, spaces are allowed, and line ends stay in the information. A star inside an
// entry, as in "C*D", is part of the call.
TEST(Tnc2, ParseTable) {
  struct Case {
    const char* line;
    bool ok;
    const char* source;
    const char* destination;
    std::vector<std::string> path;  // calls, "*" suffix for repeated
    const char* info;
  } cases[] = {
      {"A>B:", true, "A", "B", {}, ""},
      {"A>B::x", true, "A", "B", {}, ":x"},
      {"A>B:x>y:z\r\n", true, "A", "B", {}, "x>y:z\r\n"},
      {"A>B,,C:x", true, "A", "B", {"", "C"}, "x"},
      {"A>B,C,:x", true, "A", "B", {"C", ""}, "x"},
      {"A>B,C*D,E*:x", true, "A", "B", {"C*D*", "E*"}, "x"},
      {"A>B,*:x", true, "A", "B", {"*"}, "x"},
      {"W1AW>APRS,TCPIP*,qAC,T2TEST:x", true, "W1AW", "APRS", {"TCPIP*", "qAC", "T2TEST"}, "x"},
      {"any thing>b c:x", true, "any thing", "b c", {}, "x"},
      {"A:x>B", false, "", "", {}, ""},
      {">B:x", false, "", "", {}, ""},
      {"A>B", false, "", "", {}, ""},
      {"A>,B:x", false, "A", "", {}, ""},
      {"A>:x", false, "A", "", {}, ""},
      {"", false, "", "", {}, ""},
  };
  for (const Case& c : cases) {
    Packet p;
    // Old values show whether a parse replaces the packet's contents or leaves them alone.
    p.source = "OLD";
    p.path = {{"OLD", true}};
    p.info = "old";
    bool ok = ax25::parseTnc2(c.line, p);
    EXPECT_EQ(ok, c.ok) << c.line;
    // An empty expected source marks lines that must not touch the packet. "A>,B:x" is also
    // refused, but after the source was stored: the packet then holds "A" with the destination,
    // path and information empty.
    if (!ok && std::string(c.source).empty()) {
      EXPECT_EQ(p.source, "OLD") << c.line << ": rejected line must leave the packet";
      continue;
    }
    EXPECT_EQ(p.source, c.source) << c.line;
    EXPECT_EQ(p.destination, c.destination) << c.line;
    std::vector<std::string> path;
    for (const auto& d : p.path) path.push_back(d.call + (d.repeated ? "*" : ""));
    EXPECT_EQ(path, c.path) << c.line;
    EXPECT_EQ(p.info, c.info) << c.line;
  }
}

TEST(Tnc2, FormatThenParseRoundTrips) {
  Packet in;
  in.source = "N0CALL-7";
  in.destination = "APZSKV";
  // The repeated entries must come first for the flags to survive, because the single star in the
  // text marks everything before it.
  in.path = {{"WIDE1-1", true}, {"WIDE2-2", true}, {"WIDE3-3", false}};
  in.info = "=4903.50N/07201.75W-a:b>c";
  Packet out;
  ASSERT_TRUE(ax25::parseTnc2(ax25::formatTnc2(in), out));
  EXPECT_EQ(out.source, in.source);
  EXPECT_EQ(out.destination, in.destination);
  ASSERT_EQ(out.path.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(out.path[i].call, in.path[i].call);
    EXPECT_EQ(out.path[i].repeated, in.path[i].repeated);
  }
  EXPECT_EQ(out.info, in.info);
}

TEST(Kiss, EncodeEscapesTypeAndPayload) {
  // 0xC0 delimits frames and 0xDB starts an escape. Inside a frame they become 0xDB 0xDC and 0xDB
  // 0xDD.
  EXPECT_EQ(kiss::encode(bytes({0xC0, 0xDB}), 0, 0), bytes({0xC0, 0x00, 0xDB, 0xDC, 0xDB, 0xDD, 0xC0}));
  // The port goes into the high four bits of the type byte and the command into the low four, so
  // port 1 with command 0 gives 0x10.
  EXPECT_EQ(kiss::encode("A", 1, 0), bytes({0xC0, 0x10, 'A', 0xC0}));
  EXPECT_EQ(kiss::encode("", 12, 0), bytes({0xC0, 0xDB, 0xDC, 0xC0}));   // type byte 0xC0 escaped
  EXPECT_EQ(kiss::encode("", 13, 11), bytes({0xC0, 0xDB, 0xDD, 0xC0}));  // type byte 0xDB escaped
}

TEST(Kiss, DeframerTable) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> frames;
  } cases[] = {
      {"escaped FEND", bytes({0xC0, 0x00, 0x41, 0xDB, 0xDC, 0xC0}), {bytes({0x00, 0x41, 0xC0})}},
      {"escaped FESC", bytes({0xC0, 0x00, 0xDB, 0xDD, 0xC0}), {bytes({0x00, 0xDB})}},
      {"FESC then other byte", bytes({0xC0, 0x00, 0xDB, 0x41, 0xC0}), {bytes({0x00, 0x41})}},
      {"only FENDs", bytes({0xC0, 0xC0, 0xC0}), {}},
      {"garbage before", "junk" + bytes({0xC0, 0x00, 'x', 0xC0}), {bytes({0x00, 'x'})}},
      {"shared FEND", bytes({0xC0, 0x00, 'a', 0xC0, 0x00, 'b', 0xC0}), {bytes({0, 'a'}), bytes({0, 'b'})}},
      {"unfinished", bytes({0xC0, 0x00, 'a'}), {}},
      {"FESC before FEND",
       bytes({0xC0, 0x00, 'a', 0xDB, 0xC0, 0x00, 'b', 0xC0}),
       {bytes({0, 'a'}), bytes({0, 'b'})}},
  };
  for (const Case& c : cases) {
    kiss::Deframer d;
    // Frames come out with their type byte and without escapes. Bytes before the first 0xC0 are
    // dropped, and one 0xC0 can end a frame and start the next. An escape cut off by 0xC0 is
    // forgotten, yet the frame is delivered.
    EXPECT_EQ(d.feed(c.input), c.frames) << c.what;
  }
}

TEST(Kiss, OverlongFrameIsDroppedAndTheNextDelivered) {
  // 1024 bytes is the longest frame delivered; one byte more drops it. No type byte is added here,
  // as the deframer passes on what lies between delimiters.
  std::string exact(1024, 'x');
  std::string longer(1025, 'y');
  kiss::Deframer d;
  std::string stream = bytes({0xC0}) + exact + bytes({0xC0}) + longer + bytes({0xC0}) + "ok" + bytes({0xC0});
  EXPECT_EQ(d.feed(stream), (std::vector<std::string>{exact, "ok"}));
  // A stream without FENDs does not grow the buffer.
  d.feed(bytes({0xC0}) + std::string(100000, 'z'));
  EXPECT_LE(d.buffer.size(), kiss::kMaxFrame);
}

TEST(Kiss, EncodedFramesSurviveEverySplitOfTheStream) {
  // The payloads are full of bytes that need escaping, so some cuts fall between an escape byte
  // and its partner.
  std::vector<std::string> payloads = {bytes({0xC0, 0xDB, 0xDC, 0xDD}), "hello",
                                       bytes({0xDB, 0xDB, 0xC0, 0xC0, 0x00})};
  std::string stream = "noise";
  std::vector<std::string> expected;
  for (const auto& payload : payloads) {
    stream += kiss::encode(payload, 0, 0);
    // The zero is the type byte for port 0 and command 0, which the deframer leaves in front.
    expected.push_back('\0' + payload);
  }
  // Every cut into two chunks, and every chunk size for a run of chunks.
  for (size_t cut = 0; cut <= stream.size(); cut++) {
    kiss::Deframer d;
    std::vector<std::string> frames = d.feed(stream.substr(0, cut));
    for (auto& f : d.feed(stream.substr(cut))) frames.push_back(f);
    EXPECT_EQ(frames, expected) << "cut at " << cut;
  }
  for (size_t chunk = 1; chunk <= stream.size(); chunk++) {
    kiss::Deframer d;
    std::vector<std::string> frames;
    for (size_t at = 0; at < stream.size(); at += chunk)
      for (auto& f : d.feed(stream.substr(at, chunk))) frames.push_back(f);
    EXPECT_EQ(frames, expected) << "chunks of " << chunk;
  }
}

TEST(Kiss, CarriesAnAx25FrameIntact) {
  Packet in;
  in.source = "N0CALL";
  in.destination = "APZSKV";
  in.info = bytes({0xC0, 0xDB, '!', 0x00});
  std::string frame;
  ASSERT_TRUE(ax25::encode(in, frame));
  kiss::Deframer d;
  auto frames = d.feed(kiss::encode(frame, 0, 0));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0][0], '\0');
  Packet out;
  // The type byte belongs to KISS and not to AX.25, so it comes off before decoding.
  ASSERT_TRUE(ax25::decode(frames[0].substr(1), out));
  EXPECT_EQ(out.info, in.info);
}

}  // namespace
