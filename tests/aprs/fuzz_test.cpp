// Random and mutated input through every decoder: nothing may crash or read
// out of bounds (the sanitizers watch), and every output stays within its
// documented bounds. Fixed seeds keep each run the same.
#include <gtest/gtest.h>

#include <cmath>

#include "aprs/aprs.h"
#include "aprs/ax25.h"
#include "aprs/kiss.h"
#include "aprs/tnc2.h"
#include "tests/support/fuzzer.h"

namespace {

// Starting points for the mutator, covering different shapes of information field: plain and
// compressed positions, Mic-E, objects, items, messages, telemetry and third-party packets. Purely
// random bytes seldom get past a parser's first checks, so a format without a seed here is hardly
// exercised.
const char* kInfos[] = {
    "!4903.50N/07201.75W-Test",
    "=4903.  N/0720 .  W>088/036/A=001234rest",
    "@092345z4903.50N/07201.75W_220/004g005t077",
    "!/5L!!<*e7>7P[",
    "=/5L!!<*e7OS]Scomment",
    "`(_fn\"Oj/]\"4-}=",
    "'(_fn\"Oj/\"4-}Hi {bob}",
    ";LEADER   *092345z4903.50N/07201.75W>088/036",
    ";LEADER   _092345z/5L!!<*e7>7P[",
    ")AID #2!4903.50N/07201.75WA",
    ":N0CALL   :hello{12",
    ":N0CALL   :ack12}AB",
    ">Status",
    "T#005,199,000,255,073,123,01101001",
    "?APRS?",
    "}W1AW>APRS,TCPIP,N0CALL*:!4903.50N/07201.75W-x/A=000100",
    "}W1AW>S32U6T:`(_fn\"Oj/",
    "$GPRMC,x!4903.50N/07201.75W-x",
};
// Mic-E carries its latitude in the destination address, so the destination is varied as well as
// the information field.
const char* kDestinations[] = {"APRS", "S32U6T", "S32U6T-5", "KLZ0Z0", "Y9Y0Y0", "APZSKV"};

// Holds the rules that the packet tests share. A failed ASSERT leaves just this function, so the
// calling loop goes on with its next input. The trace adds the information field to the failure
// message.
void checkDecoded(const aprs::Decoded& d, const Packet& p) {
  SCOPED_TRACE(testing::PrintToString(p.info));
  ASSERT_GE(static_cast<int>(d.type), 0);
  ASSERT_LE(static_cast<int>(d.type), 9);
  // A third-party packet has a second header inside its information field, so its source may
  // differ from the outer one.
  if (!d.thirdParty) {
    ASSERT_EQ(d.source, p.source);
  }
  if (d.hasPosition) {
    ASSERT_TRUE(std::isfinite(d.lat) && std::fabs(d.lat) <= 90);
    ASSERT_TRUE(std::isfinite(d.lon) && std::fabs(d.lon) <= 180);
  } else {
    ASSERT_TRUE(d.type != aprs::Position && d.type != aprs::MicE);
  }
  // -1 stands for no course. The bound is 999 and not 360, the most that three digits such as the
  // "088" in "088/036" can hold.
  ASSERT_TRUE(d.course == -1 || (d.course >= 0 && d.course <= 999)) << d.course;
  ASSERT_TRUE(d.speedKmh == -1 || (std::isfinite(d.speedKmh) && d.speedKmh >= 0)) << d.speedKmh;
  ASSERT_TRUE(std::isfinite(d.altitudeM));
  if (d.type == aprs::Object || d.type == aprs::Item) {
    ASSERT_FALSE(d.name.empty());
    ASSERT_LE(d.name.size(), 9u);
  } else {
    ASSERT_TRUE(d.name.empty());
  }
  ASSERT_LE(d.comment.size(), p.info.size());
  ASSERT_LE(d.addressee.size(), 9u);
  ASSERT_LE(d.text.size(), p.info.size());
  // An acknowledgement or rejection is told by its flag and number alone, so no text may remain
  // beside it.
  if (d.ack || d.rej) {
    ASSERT_FALSE(d.ack && d.rej);
    ASSERT_TRUE(d.text.empty());
    ASSERT_GE(d.msgNo.size(), 1u);
    ASSERT_LE(d.msgNo.size(), 5u);
  }
  if (d.type != aprs::Message) {
    ASSERT_TRUE(d.addressee.empty() && d.msgNo.empty() && !d.ack && !d.rej);
  }
}

TEST(AprsFuzz, InformationFields) {
  Fuzzer f(20240611);
  Packet p;
  aprs::Decoded reused;
  for (int i = 0; i < 60000; i++) {
    p.source = "N0CALL";
    p.destination = f.below(3) != 0 ? kDestinations[f.below(std::size(kDestinations))] : f.randomBytes(8);
    p.info = f.below(4) == 0 ? f.randomBytes(80) : f.mutate(kInfos[f.below(std::size(kInfos))]);
    aprs::Decoded d = aprs::parse(p);
    checkDecoded(d, p);
    // The same object takes the result of every round, so a type or comment left over from the
    // packet before would differ from the fresh result.
    aprs::parse(p, reused);
    ASSERT_EQ(reused.type, d.type);
    ASSERT_EQ(reused.comment, d.comment);
  }
}

TEST(AprsFuzz, Ax25Frames) {
  Fuzzer f(7);
  Packet valid;
  valid.source = "N0CALL-7";
  valid.destination = "APZSKV";
  valid.path = {{"WIDE1-1", true}, {"WIDE2-1", false}, {"RELAY", false}};
  valid.info = "!4903.50N/07201.75W-Test";
  std::string validFrame;
  ASSERT_TRUE(ax25::encode(valid, validFrame));
  Packet p;
  for (int i = 0; i < 40000; i++) {
    std::string frame = f.below(3) == 0 ? f.randomBytes(120) : f.mutate(validFrame);
    if (f.below(4) == 0)  // end bits at random places
      for (size_t at = 6; at < frame.size(); at += 7) frame[at] = static_cast<char>(frame[at] | f.below(2));
    if (!ax25::decode(frame, p)) continue;
    ASSERT_FALSE(p.source.empty());
    ASSERT_LE(p.path.size(), ax25::kMaxPath);
    // Seven bytes each for destination, source and path entries, then control and protocol bytes.
    // The unmutated frame has three path entries, so 7 * 5 + 2 = 37 bytes precede its 24 bytes of
    // information.
    ASSERT_EQ(p.info.size(), frame.size() - 7 * (2 + p.path.size()) - 2);
    // Six characters, a hyphen and a two-digit SSID make nine.
    for (const std::string* text : {&p.source, &p.destination}) ASSERT_LE(text->size(), 9u);
    for (const auto& digi : p.path) ASSERT_LE(digi.call.size(), 9u);
    checkDecoded(aprs::parse(p), p);
    // What decodes and holds only valid calls encodes to a frame of the
    // same size (the C bits and reserved bits aside) that reads the same.
    std::string again;
    if (ax25::encode(p, again)) {
      ASSERT_EQ(again.size(), frame.size());
      Packet back;
      ASSERT_TRUE(ax25::decode(again, back));
      ASSERT_EQ(ax25::formatTnc2(back), ax25::formatTnc2(p));
      // The text form has a single star, so the flags false, true print just like true, true.
      // Comparing the texts is not enough.
      for (size_t n = 0; n < p.path.size(); n++) ASSERT_EQ(back.path[n].repeated, p.path[n].repeated);
    }
  }
}

TEST(AprsFuzz, Tnc2Lines) {
  Fuzzer f(99);
  const std::string line = "N0CALL-7>APZSKV,WIDE1-1*,WIDE2-1,qAC,T2TEST:!4903.50N/07201.75W-a:b";
  Packet p;
  for (int i = 0; i < 40000; i++) {
    std::string text = f.below(3) == 0 ? f.randomBytes(60) : f.mutate(line);
    if (!ax25::parseTnc2(text, p)) continue;
    ASSERT_FALSE(p.source.empty());
    ASSERT_FALSE(p.destination.empty());
    // The first colon ends the header; later ones belong to the information field.
    ASSERT_EQ(p.info, text.substr(text.find(':') + 1));
    checkDecoded(aprs::parse(p), p);
    // Formatting gives back a line that reads the same.
    Packet again;
    ASSERT_TRUE(ax25::parseTnc2(ax25::formatTnc2(p), again));
    ASSERT_EQ(again.source, p.source);
    ASSERT_EQ(again.destination, p.destination);
    ASSERT_EQ(again.path.size(), p.path.size());
    for (size_t n = 0; n < p.path.size(); n++) {
      ASSERT_EQ(again.path[n].call, p.path[n].call);
      ASSERT_EQ(again.path[n].repeated, p.path[n].repeated);
    }
    ASSERT_EQ(again.info, p.info);
  }
}

TEST(AprsFuzz, KissStreams) {
  Fuzzer f(31337);
  // One deframer lives through all chunks, so an unfinished frame or escape from one chunk runs
  // into the next.
  kiss::Deframer d;
  size_t frames = 0;
  for (int i = 0; i < 3000; i++) {
    std::string chunk;
    if (f.below(2) == 0) {
      chunk = f.randomBytes(400);
    } else {
      // One in ten encoded chunks asks for 1200 bytes, to reach the path that drops overlong
      // frames.
      chunk = kiss::encode(f.randomBytes(f.below(10) == 0 ? 1200 : 300), 0, 0);
      chunk = f.below(2) == 0 ? chunk : f.mutate(chunk);
    }
    for (const std::string& frame : d.feed(chunk)) {
      ASSERT_FALSE(frame.empty());
      ASSERT_LE(frame.size(), kiss::kMaxFrame);
      frames++;
    }
    ASSERT_LE(d.buffer.size(), kiss::kMaxFrame);
  }
  // About a quarter of the 3000 chunks are whole encoded frames, so a low count means the checks
  // in the loop hardly ran.
  EXPECT_GT(frames, 100u);
}

}  // namespace
