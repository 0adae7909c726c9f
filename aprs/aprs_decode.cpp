// The APRS decoder: one dispatcher on the first information byte and one
// reader per format. Runs on every packet heard, so it works on views of
// the information field and writes straight into the caller's record.
//
// [SECTION] Helpers
// [SECTION] Positions: uncompressed and compressed
// [SECTION] Mic-E
// [SECTION] Messages
// [SECTION] Dispatcher
#include <algorithm>
#include <cmath>

#include "aprs/aprs.h"
#include "aprs/tnc2.h"
#include "common/util.h"

namespace aprs {

namespace {

// [SECTION] Helpers

constexpr double kKmhPerKnot = 1.852;
constexpr double kMetresPerFoot = 0.3048;

using View = std::string_view;

unsigned byteAt(View text, size_t i) { return static_cast<unsigned char>(text[i]); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Base-91 digit of compressed positions and Mic-E altitudes.
bool isBase91(char c) { return c >= '!' && c <= '{'; }

// A copy of the field without outer blanks (the rule of trim()).
std::string trimmed(View field) { return trim(std::string(field)); }

// [SECTION] Positions: uncompressed and compressed

// DDMM.hhN/DDDMM.hhW$ followed by the comment; spaces in digit places mean
// position ambiguity and count as 0.
bool parseUncompressed(View t, Decoded& d) {
  if (t.size() < 19 || t[4] != '.' || t[14] != '.') return false;
  static constexpr int kDigitPlaces[] = {0, 1, 2, 3, 5, 6, 9, 10, 11, 12, 13, 15, 16};
  int v[17] = {};
  for (int i : kDigitPlaces) {
    if (isDigit(t[i]))
      v[i] = t[i] - '0';
    else if (t[i] != ' ')
      return false;
  }
  if ((t[7] != 'N' && t[7] != 'S') || (t[17] != 'E' && t[17] != 'W')) return false;
  double lat = (v[0] * 10 + v[1]) + ((v[2] * 10 + v[3]) + (v[5] * 10 + v[6]) / 100.0) / 60.0;
  double lon =
      (v[9] * 100 + v[10] * 10 + v[11]) + ((v[12] * 10 + v[13]) + (v[15] * 10 + v[16]) / 100.0) / 60.0;
  if (t[7] == 'S') lat = -lat;
  if (t[17] == 'W') lon = -lon;
  if (std::fabs(lat) > 90 || std::fabs(lon) > 180) return false;

  d.lat = lat;
  d.lon = lon;
  d.symbolTable = t[8];
  d.symbolCode = t[18];
  d.hasPosition = true;
  View comment = t.substr(19);
  // Course and speed "CCC/SSS" (not for weather stations, whose comment
  // starts with wind direction and speed in the same shape).
  if (comment.size() >= 7 && comment[3] == '/' && d.symbolCode != '_' && isDigit(comment[0]) &&
      isDigit(comment[1]) && isDigit(comment[2])) {
    int speed = 0;
    bool valid = true;
    for (size_t i = 4; i < 7; i++) {
      if (isDigit(comment[i]))
        speed = speed * 10 + (comment[i] - '0');
      else if (comment[i] == ' ')
        speed *= 10;
      else
        valid = false;
    }
    if (valid) {
      d.course = (comment[0] - '0') * 100 + (comment[1] - '0') * 10 + (comment[2] - '0');
      d.speedKmh = speed * kKmhPerKnot;
      comment.remove_prefix(7);
    }
  }
  d.comment.assign(comment);
  return true;
}

// Base-91 compressed position: table, 4 latitude and 4 longitude digits,
// code, then c, s and the compression type t.
bool parseCompressed(View t, Decoded& d) {
  if (t.size() < 13) return false;
  for (size_t i = 1; i <= 8; i++)
    if (!isBase91(t[i])) return false;
  auto base91 = [&](size_t at) {
    return ((byteAt(t, at) - 33) * 91 * 91 * 91 + (byteAt(t, at + 1) - 33) * 91 * 91 +
            (byteAt(t, at + 2) - 33) * 91 + (byteAt(t, at + 3) - 33));
  };
  double lat = 90 - base91(1) / 380926.0;
  double lon = -180 + base91(5) / 190463.0;
  if (std::fabs(lat) > 90 || std::fabs(lon) > 180) return false;

  d.lat = lat;
  d.lon = lon;
  d.symbolTable = (t[0] >= 'a' && t[0] <= 'j') ? static_cast<char>(t[0] - 'a' + '0') : t[0];
  d.symbolCode = t[9];
  int c = static_cast<int>(byteAt(t, 10)), s = static_cast<int>(byteAt(t, 11));
  int type = static_cast<int>(byteAt(t, 12));
  // c and s are base-91 digits; other bytes would give negative or absurd
  // speeds and altitudes, so they set nothing.
  if (c != ' ' && isBase91(t[10]) && isBase91(t[11])) {
    if (((type - 33) & 0x18) == 0x10) {
      d.altitudeM = std::pow(1.002, (c - 33) * 91 + (s - 33)) * kMetresPerFoot;
    } else if (c >= '!' && c <= 'z') {
      d.course = (c - 33) * 4;
      d.speedKmh = (std::pow(1.08, s - 33) - 1) * kKmhPerKnot;
    }
  }
  d.hasPosition = true;
  d.comment.assign(t.substr(13));
  return true;
}

// The feet of a "/A=" altitude: six digits, or "-" and five digits.
bool altitudeFeet(View field, int& feet) {
  if (field.size() < 6) return false;
  bool negative = field[0] == '-';
  feet = 0;
  for (size_t i = negative ? 1 : 0; i < 6; i++) {
    if (!isDigit(field[i])) return false;
    feet = feet * 10 + (field[i] - '0');
  }
  if (negative) feet = -feet;
  return true;
}

// "/A=" altitude in the comment, and the weather symbol; applied once to the
// packet that is reported. A "/A=" without its digits is plain text (a
// street number, a program name) and stays in the comment.
void finishPosition(Decoded& d) {
  if (!d.hasPosition) return;
  if (d.symbolCode == '_' && d.type == Position) d.type = Weather;
  for (size_t k = d.comment.find("/A="); k != std::string::npos; k = d.comment.find("/A=", k + 1)) {
    int feet;
    if (!altitudeFeet(View(d.comment).substr(k + 3, 6), feet)) continue;
    d.altitudeM = feet * kMetresPerFoot;
    d.comment.erase(k, 9);
    return;
  }
}

// [SECTION] Mic-E

// The digit a destination character encodes, -1 for a character Mic-E does
// not use.
int micEDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'J') return c - 'A';
  if (c >= 'P' && c <= 'Y') return c - 'P';
  if (c == 'K' || c == 'L' || c == 'Z') return 0;
  return -1;
}

// First byte of a Mic-E comment that names the radio type or telemetry
// (Kenwood ">" and "]", "`" and "'") and may stand before the altitude.
bool isMicEType(char c) { return c == '>' || c == ']' || c == '`' || c == '\''; }

// The latitude and direction bits travel in the destination address, the
// longitude, speed, course and symbol in the information field.
bool parseMicE(const Packet& packet, View info, Decoded& d) {
  View dest = packet.destination;
  dest = dest.substr(0, dest.find('-'));
  if (dest.size() != 6 || info.size() < 9) return false;
  int digit[6];
  for (int i = 0; i < 6; i++)
    if ((digit[i] = micEDigit(dest[i])) < 0) return false;
  double lat =
      (digit[0] * 10 + digit[1]) + ((digit[2] * 10 + digit[3]) + (digit[4] * 10 + digit[5]) / 100.0) / 60.0;

  int degrees = static_cast<int>(byteAt(info, 1)) - 28;
  if (dest[4] >= 'P') degrees += 100;
  if (degrees >= 180 && degrees <= 189)
    degrees -= 80;
  else if (degrees >= 190 && degrees <= 199)
    degrees -= 190;
  int minutes = static_cast<int>(byteAt(info, 2)) - 28;
  if (minutes > 59) minutes -= 60;
  int hundredths = static_cast<int>(byteAt(info, 3)) - 28;
  if (degrees < 0 || degrees > 179 || minutes < 0 || hundredths < 0 || hundredths > 99) return false;
  double lon = degrees + (minutes + hundredths / 100.0) / 60.0;
  if (dest[3] < 'P') lat = -lat;
  if (dest[5] >= 'P') lon = -lon;
  if (std::fabs(lat) > 90 || std::fabs(lon) > 180) return false;

  d.lat = lat;
  d.lon = lon;
  int sp = static_cast<int>(byteAt(info, 4)) - 28;
  int dc = static_cast<int>(byteAt(info, 5)) - 28;
  int se = static_cast<int>(byteAt(info, 6)) - 28;
  if (sp >= 0 && dc >= 0 && se >= 0) {  // bytes below 28 carry no speed or course
    int knots = sp * 10 + dc / 10;
    if (knots >= 800) knots -= 800;
    int course = (dc % 10) * 100 + se;
    if (course >= 400) course -= 400;
    d.course = course;
    d.speedKmh = knots * kKmhPerKnot;
  }
  d.symbolCode = info[7];
  d.symbolTable = info[8];
  d.hasPosition = true;

  // Altitude: three base-91 digits and "}" at the start of the comment, or
  // right after a type byte; only those four characters are removed.
  View comment = info.substr(9);
  size_t at = std::string_view::npos;
  if (comment.size() >= 4 && comment[3] == '}')
    at = 0;
  else if (comment.size() >= 5 && comment[4] == '}' && isMicEType(comment[0]))
    at = 1;
  if (at != std::string_view::npos && isBase91(comment[at]) && isBase91(comment[at + 1]) &&
      isBase91(comment[at + 2])) {
    d.altitudeM = (byteAt(comment, at) - 33) * 8281.0 + (byteAt(comment, at + 1) - 33) * 91.0 +
                  (byteAt(comment, at + 2) - 33) - 10000;
    d.comment.assign(comment.substr(0, at));
    d.comment.append(comment.substr(at + 4));
  } else {
    d.comment.assign(comment);
  }
  d.type = MicE;
  return true;
}

// [SECTION] Messages

// ":ADDRESSEE:text{msgNo", ":ADDRESSEE:ackNN", ":ADDRESSEE:rejNN".
void parseMessage(View info, Decoded& d) {
  d.type = Message;
  d.addressee = toUpper(trimmed(info.substr(1, 9)));
  View text = info.substr(11);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);

  size_t brace = text.rfind('{');
  if (brace != View::npos && text.size() - brace <= 6) {
    View number = text.substr(brace + 1);
    d.msgNo.assign(number.substr(0, number.find('}')));
    text = text.substr(0, brace);
  } else if (text.size() >= 4 && text.size() <= 8 &&
             (text.substr(0, 3) == "ack" || text.substr(0, 3) == "rej")) {
    // Only an unnumbered text can be an acknowledgement or a rejection, and
    // only of a number of 1 to 5 letters or digits.
    View number = text.substr(3);
    number = number.substr(0, number.find('}'));
    if (number.size() <= 5 && lettersAndDigits(number)) {
      d.ack = text[0] == 'a';
      d.rej = text[0] == 'r';
      d.msgNo.assign(number);
      text = View();
    }
  }
  d.text.assign(text);
}

// [SECTION] Dispatcher

void resetDecoded(Decoded& d) {
  d.type = None;
  d.source.clear();
  d.thirdParty = false;
  d.hasPosition = false;
  d.lat = d.lon = 0;
  d.symbolTable = d.symbolCode = '/';
  d.course = -1;
  d.speedKmh = -1;
  d.altitudeM = -1e9;
  d.name.clear();
  d.killed = false;
  d.comment.clear();
  d.addressee.clear();
  d.text.clear();
  d.msgNo.clear();
  d.ack = d.rej = false;
}

}  // namespace

bool parsePosition(std::string_view text, Decoded& decoded) {
  if (text.empty()) return false;
  char first = text[0];
  if (first == ' ' || isDigit(first)) return parseUncompressed(text, decoded);
  if (first == '/' || first == '\\' || (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'j'))
    return parseCompressed(text, decoded);
  return false;
}

void parseInfo(const Packet& packet, Decoded& d, int depth) {
  d.source = packet.source;
  View info = packet.info;
  if (info.empty()) return;

  switch (info[0]) {
    case '!':
    case '=':
      if (parsePosition(info.substr(1), d)) d.type = Position;
      break;
    case '/':
    case '@':
      if (info.size() >= 9 && parsePosition(info.substr(8), d)) d.type = Position;
      break;
    case '\'':
    case '`':
      parseMicE(packet, info, d);
      break;
    case ';': {
      if (info.size() < 19 || (info[10] != '*' && info[10] != '_')) break;
      std::string name = trimmed(info.substr(1, 9));
      if (name.empty()) break;  // an object needs a name to be kept under
      d.type = Object;
      d.name = std::move(name);
      d.killed = info[10] == '_';
      parsePosition(info.substr(18), d);
      break;
    }
    case ')': {
      size_t end = info.find_first_of("!_", 1);
      if (end == View::npos || end < 4 || end > 10) break;
      View name = info.substr(1, end - 1);
      if (trimmed(name).empty()) break;
      d.type = Item;
      d.name.assign(name);
      d.killed = info[end] == '_';
      if (end + 1 < info.size()) parsePosition(info.substr(end + 1), d);
      break;
    }
    case ':':
      if (info.size() >= 11 && info[10] == ':') parseMessage(info, d);
      break;
    case '>': {
      d.type = Status;
      // A leading time stamp (day, hour, minute and "z") is not part of the text.
      View status = info.substr(1);
      if (status.size() >= 7 && status[6] == 'z' && std::all_of(status.begin(), status.begin() + 6, isDigit))
        status.remove_prefix(7);
      d.comment.assign(status);
      break;
    }
    case '_':
      d.type = Weather;
      d.comment.assign(info.substr(1));
      break;
    case 'T':
      if (info.size() >= 2 && info[1] == '#') d.type = Telemetry;
      break;
    case '?':
      d.type = Query;
      break;
    case '}': {
      if (depth != 0) break;
      Packet inner;
      if (!ax25::parseTnc2(info.substr(1), inner)) break;
      d.thirdParty = true;
      parseInfo(inner, d, 1);  // finishes the relayed packet's position itself
      return;
    }
    default: {
      size_t bang = info.substr(0, 40).find('!');
      if (bang != View::npos && parsePosition(info.substr(bang + 1), d)) d.type = Position;
      break;
    }
  }
  finishPosition(d);
}

void parse(const Packet& packet, Decoded& out) {
  resetDecoded(out);
  parseInfo(packet, out, 0);
}

Decoded parse(const Packet& packet) {
  Decoded decoded;
  parseInfo(packet, decoded, 0);
  return decoded;
}

}  // namespace aprs
