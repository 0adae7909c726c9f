// Dire Wolf as the peer: its modem makes and hears the frames our AX.25
// code reads, and decode_aprs is an independent reading of the same packets.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "aprs/aprs.h"
#include "aprs/ax25.h"
#include "aprs/kiss.h"
#include "aprs/tnc2.h"
#include "common/util.h"
#include "tests/support/direwolf_tools.h"
#include "tests/support/temp_dir.h"

namespace {

void requireTools() {
  std::string missing = direwolf::missingDirewolfTools();
  ASSERT_EQ(missing, "") << "Dire Wolf's tools are missing (install the direwolf package, scripts/setup)";
}

// The lines sent over the air: every address form and some awkward bytes.
const std::vector<std::string> kAirLines = {
    "N0CALL-7>APZSKV,WIDE1-1,WIDE2-1:!4903.50N/07201.75W-Test",
    "N0CALL>T2SP0W,WIDE1-1,WIDE2-1*:`(_fn\"Oj/]\"4-}=",
    "AB1CD-15>APRS,K1ABC-10,K2ABC-11*,WIDE3-3:=/5L!!<*e7>7P[ compressed",
    "YB0ABC>APZSKV::N0CALL   :Halo \xC3\xA9 dunia{12",
    "N0CALL>APZSKV,A,B,C,D,E,F,G,H*:;LEADER   _092345z4903.50N/07201.75W>",
    "N0CALL>APZSKV:>",
};

// Two routes start from the same lines: text to sound to frame through Dire Wolf's modem, and text
// to frame through ax25::encode. They must meet in the same bytes, so mistakes in our reader and
// writer can't cancel out as in a plain round trip.
TEST(Direwolf, FramesFromItsModemDecodeToTheLinesSent) {
  requireTools();
  TempDir dir;
  std::string error;
  ASSERT_TRUE(direwolf::generateAudio(kAirLines, dir.file("air.wav"), error)) << error;
  std::vector<direwolf::HeardFrame> heard;
  ASSERT_TRUE(direwolf::decodeAudio(dir.file("air.wav"), heard, error)) << error;
  // The loop below pairs heard[i] with kAirLines[i], so a lost or doubled frame has to stop the
  // test here; otherwise the later pairs would be out of step.
  ASSERT_EQ(heard.size(), kAirLines.size());

  // The same frames as one KISS stream, as the soundmodem would deliver them.
  std::string stream;
  // Port 0 and command 0 give a zero KISS type byte, which the comparison with '\0' further down
  // relies on.
  for (const auto& h : heard) stream += kiss::encode(h.frame, 0, 0);
  kiss::Deframer deframer;
  std::vector<std::string> kissFrames = deframer.feed(stream);
  ASSERT_EQ(kissFrames.size(), heard.size());

  for (size_t i = 0; i < heard.size(); i++) {
    SCOPED_TRACE(kAirLines[i]);
    Packet fromAir;
    ASSERT_TRUE(ax25::decode(heard[i].frame, fromAir));
    EXPECT_EQ(ax25::formatTnc2(fromAir), kAirLines[i]);
    // The deframer leaves the type byte in front of the frame. Adding a char to a std::string
    // prepends that one zero byte.
    EXPECT_EQ(kissFrames[i], '\0' + heard[i].frame);

    // Our own encoding of the line is the frame Dire Wolf sent, but for the
    // source's C bit: Dire Wolf sets it as well as the destination's, we
    // send the AX.25 2.0 command form (destination 1, source 0).
    Packet fromText;
    ASSERT_TRUE(ax25::parseTnc2(kAirLines[i], fromText));
    std::string ours;
    ASSERT_TRUE(ax25::encode(fromText, ours));
    std::string theirs = heard[i].frame;
    // Each AX.25 address takes seven bytes: destination 0 to 6, source 7 to 13. Byte 13 is
    // therefore the source's SSID byte with the C bit on top, and the size must be checked before
    // it is indexed.
    ASSERT_GT(theirs.size(), 13u);
    EXPECT_EQ(theirs[13] & 0x80, 0x80);
    theirs[13] = static_cast<char>(theirs[13] & 0x7F);
    EXPECT_EQ(ours, theirs);

    aprs::Decoded a = aprs::parse(fromAir), b = aprs::parse(fromText);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.comment, b.comment);
    EXPECT_EQ(a.text, b.text);
  }
}

// Our decoding of a line, in decode_aprs's terms.
std::string kindOf(const aprs::Decoded& d) {
  if (d.thirdParty) return "third party";
  switch (d.type) {
    case aprs::Position:
      return "position";
    case aprs::MicE:
      return "mic-e";
    case aprs::Object:
      return d.killed ? "killed object" : "object";
    case aprs::Item:
      return d.killed ? "killed item" : "item";
    case aprs::Message:
      return d.ack ? "ack" : d.rej ? "rej" : "message";
    case aprs::Status:
      return "status";
    case aprs::Weather:
      return d.hasPosition ? "position weather" : "weather";
    case aprs::Telemetry:
      return "telemetry";
    case aprs::Query:
      return "query";
    default:
      // The overload for AprsReport never returns "none", so a packet we can't classify always
      // shows as a difference in kind.
      return "none";
  }
}

std::string kindOf(const direwolf::AprsReport& r) {
  static const std::pair<const char*, const char*> kPrefixes[] = {
      {"Positionless Weather Report", "weather"},  // before "Position", which it starts with
      {"Position", "position"},                    // also "Position with time"
      {"Weather Report", "position weather"},
      {"MIC-E", "mic-e"},
      {"Killed Object", "killed object"},
      {"Object", "object"},
      {"Killed Item", "killed item"},
      {"Item", "item"},
      {"APRS Message", "message"},
      {"ACK message", "ack"},
      {"REJ message", "rej"},
      {"Status Report", "status"},
      {"Telemetry", "telemetry"},
      {"General Query", "query"},
      {"Third Party Header", "third party"},
  };
  // rfind from position 0 can match only at the start, so this is a prefix test. The first hit
  // wins, which is why order matters where one heading begins with another.
  for (const auto& [prefix, kind] : kPrefixes)
    if (r.description.rfind(prefix, 0) == 0) return kind;
  return "other: " + r.description;
}

// Where we read a packet differently from decode_aprs on purpose.
const std::map<std::string, const char*> kDeliberateDifferences = {
    {"N0CALL>APRS:}W1AW>APRS,TCPIP,N0CALL*:!4903.50N/07201.75W-inner",
     "relayed packets are decoded one level deep (decode_aprs reports only the header)"},
    {"N0CALL>APRS::N0CALL   :reject{7",
     "a numbered text starting \"rej\" is a message, not a rejection of \"ect{7\""},
    {"N0CALL>APRS:!/:Gh=:j)#<% ! ",
     "a speed byte outside base 91 (here a blank) gives no course or speed, not -0 MPH"},
    {"N0CALL>S32FVE:`(_fn\"Oj/>mobile",
     "destination letters A-J are read as digits in every place, so place 4 means south "
     "(decode_aprs calls them invalid and takes north)"},
};

TEST(Direwolf, DecodeAprsAgreesExceptWhereWeDifferOnPurpose) {
  requireTools();
  std::string corpus;
  ASSERT_TRUE(readFile(SKELVO_TEST_DATA "/aprs/decode_aprs_corpus.txt", corpus));
  std::vector<std::string> lines;
  for (const std::string& line : split(corpus, '\n'))
    if (!line.empty()) lines.push_back(line);
  std::vector<direwolf::AprsReport> reports;
  std::string error;
  ASSERT_TRUE(direwolf::decodeAprs(lines, reports, error)) << error;

  size_t differing = 0;
  for (const direwolf::AprsReport& r : reports) {
    SCOPED_TRACE(r.line);
    Packet p;
    ASSERT_TRUE(ax25::parseTnc2(r.line, p));
    aprs::Decoded d = aprs::parse(p);

    // Differences are gathered rather than asserted one by one, because for the listed lines their
    // presence is the expected result.
    std::vector<std::string> differences;
    if (kindOf(d) != kindOf(r)) differences.push_back("kind " + kindOf(d) + " / " + kindOf(r));
    if (d.hasPosition != r.hasPosition) differences.push_back("position present");
    // The tolerance is about 0.2 m of latitude. A position found on one side only has been noted
    // already and is not compared.
    if (d.hasPosition && r.hasPosition &&
        (std::fabs(d.lat - r.lat) > 2e-6 || std::fabs(d.lon - r.lon) > 2e-6))
      differences.push_back(format("position %.6f %.6f / %.6f %.6f", d.lat, d.lon, r.lat, r.lon));
    if (d.course != r.course) differences.push_back(format("course %d / %d", d.course, r.course));
    double mph = d.speedKmh < 0 ? -1 : d.speedKmh / 1.609344;
    // A missing speed on our side must match a report with neither speed nor course; a report with
    // a course but no speed needs some speed from us, zero included. Reported speeds are whole
    // numbers, so half a mile per hour is allowed: 36.4 agrees with 36, 36.6 does not.
    if ((mph < 0) != (r.mph < 0 && r.course < 0) || (r.mph >= 0 && std::fabs(mph - r.mph) > 0.5 + 1e-9))
      differences.push_back(format("speed %.2f mph / %d", mph, r.mph));
    // Zero and negative altitudes are real values, so absence is marked by a number far below
    // them. In the comparison 30.48 m is 100 ft and agrees with 99 to 101.
    bool hasAltitude = d.altitudeM > -1e9;
    if (hasAltitude != r.hasAltitude || (hasAltitude && std::fabs(d.altitudeM / 0.3048 - r.altitudeFt) > 1))
      differences.push_back(format("altitude %.1f ft / %d", d.altitudeM / 0.3048, r.altitudeFt));
    // Unnumbered plain messages are compared by kind alone. The rest must open with a header such
    // as ACK message 12 for "N0CALL"; what follows it is not looked at.
    if (d.type == aprs::Message && (d.ack || d.rej || !d.msgNo.empty())) {
      std::string expected = (d.ack   ? "ACK message "
                              : d.rej ? "REJ message "
                                      : "APRS Message ") +
                             d.msgNo + " for \"" + d.addressee + "\"";
      if (r.description.rfind(expected, 0) != 0) differences.push_back("message header " + expected);
    }

    auto known = kDeliberateDifferences.find(r.line);
    if (known == kDeliberateDifferences.end()) {
      EXPECT_TRUE(differences.empty())
          << testing::PrintToString(differences) << "\n"
          << r.description << "\n"
          << testing::PrintToString(r.details) << " " << testing::PrintToString(r.warnings);
    } else {
      // A listed line that starts to agree fails too, so an entry can't outlive its difference.
      EXPECT_FALSE(differences.empty()) << "listed as different but agrees: " << known->second;
      differing++;
    }
  }
  // Catches an entry whose line is no longer in the corpus. A listed line that came twice would
  // also upset the count.
  EXPECT_EQ(differing, kDeliberateDifferences.size());
}

}  // namespace
