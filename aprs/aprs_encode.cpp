// The information fields the station sends itself.
#include <algorithm>
#include <cmath>

#include "aprs/aprs.h"
#include "aprs/ax25.h"
#include "common/util.h"

namespace aprs {

namespace {

// Messages carry at most this many bytes of text.
constexpr size_t kMaxMessageText = 67;

// One coordinate as degrees, minutes and hundredths of a minute, rounded
// to the nearest hundredth (the carry goes into minutes and degrees).
std::string coordinate(double value, int width, char positive, char negative) {
  long long h = std::llround(std::fabs(value) * 6000);
  return format("%0*d%02d.%02d%c", width, static_cast<int>(h / 6000), static_cast<int>((h % 6000) / 100),
                static_cast<int>(h % 100), value >= 0 ? positive : negative);
}

// ":ADDRESSEE:" with the addressee cut or padded to exactly 9 bytes.
std::string addresseeField(const std::string& addressee) {
  std::string field = ":" + addressee.substr(0, utf8Prefix(addressee, 9));
  field.resize(10, ' ');
  field += ':';
  return field;
}

// A byte no text of an own packet may carry: a control character (CR, LF
// and NUL among them would end or cut the line a TNC2 text or APRS-IS line is).
bool controlByte(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

std::string messageText(const std::string& text) {
  std::string carried = text;
  for (char& c : carried)
    if (c == '~' || c == '{' || c == '|' || controlByte(c)) c = ' ';
  // Receivers read a text starting so as an acknowledgement, a rejection or
  // a query; a blank in front keeps it a message.
  if (carried.rfind("ack", 0) == 0 || carried.rfind("rej", 0) == 0 || carried.rfind('?', 0) == 0)
    carried.insert(0, 1, ' ');
  return carried.substr(0, utf8Prefix(carried, kMaxMessageText));
}

std::string formatPosition(double lat, double lon, char symbolTable, char symbolCode,
                           const std::string& comment, bool messaging) {
  if (!std::isfinite(lat)) lat = 0;
  if (!std::isfinite(lon)) lon = 0;
  lat = std::clamp(lat, -90.0, 90.0);
  if (lon < -180 || lon > 180) lon = std::remainder(lon, 360.0);

  std::string info(1, messaging ? '=' : '!');
  info += coordinate(lat, 2, 'N', 'S');
  info += symbolTable;
  info += coordinate(lon, 3, 'E', 'W');
  info += symbolCode;
  size_t start = info.size();
  info.append(comment, 0, utf8Prefix(comment, ax25::kMaxInfo - info.size()));
  for (size_t i = start; i < info.size(); i++)
    if (controlByte(info[i])) info[i] = ' ';
  return info;
}

std::string formatMessage(const std::string& addressee, const std::string& text, const std::string& msgNo) {
  std::string info = addresseeField(addressee) + messageText(text);
  if (!msgNo.empty()) {
    info += '{';
    info.append(msgNo, 0, utf8Prefix(msgNo, ax25::kMaxInfo - info.size()));
  }
  return info;
}

std::string formatAck(const std::string& addressee, const std::string& msgNo) {
  std::string info = addresseeField(addressee) + "ack";
  info.append(msgNo, 0, utf8Prefix(msgNo, ax25::kMaxInfo - info.size()));
  return info;
}

int passcode(const std::string& callsign) {
  std::string base = toUpper(callsign.substr(0, callsign.find('-')));
  unsigned hash = 0x73e2;
  for (size_t i = 0; i < base.size(); i += 2) {
    hash ^= static_cast<unsigned char>(base[i]) << 8;
    if (i + 1 < base.size()) hash ^= static_cast<unsigned char>(base[i + 1]);
  }
  return static_cast<int>(hash & 0x7fff);
}

}  // namespace aprs
