// APRS information fields: the decoder for every packet heard and the
// encoders for the station's own reports. Pure functions without state;
// any thread (the engine calls them under its lock).
#pragma once

#include <string>
#include <string_view>

#include "aprs/packet.h"

namespace aprs {

enum Type : int {
  None = 0,  // not decoded
  Position = 1,
  MicE = 2,
  Object = 3,
  Item = 4,
  Message = 5,
  Status = 6,
  Weather = 7,
  Telemetry = 8,
  Query = 9,
};

// What a packet reports. Speeds are stored in km/h (knots * 1.852),
// altitudes in metres (feet * 0.3048). The strings carry "{}" so that a
// record written with designated initializers leaves them empty quietly.
struct Decoded {
  Type type = None;
  std::string source{};     // the packet's source, or the relayed packet's for "}"
  bool thirdParty = false;  // relayed inside a "}" packet
  // Position
  bool hasPosition = false;  // lat, lon and the symbol are valid
  double lat = 0, lon = 0;   // degrees, north and east positive
  char symbolTable = '/', symbolCode = '/';
  int course = -1;          // degrees as sent (0 to 999), -1 none
  double speedKmh = -1;     // never negative, -1 none
  double altitudeM = -1e9;  // -1e9 none
  // Object or item
  std::string name{};  // never empty for Object and Item
  bool killed = false;
  std::string comment{};  // text after a position, the status text or the weather text
  // Message, acknowledgement or rejection
  std::string addressee{};  // upper case, blanks trimmed
  std::string text{};       // empty for ack and rej
  std::string msgNo{};      // the message number, or the number acked or rejected
  bool ack = false, rej = false;
};

// Decodes a packet into a fresh record.
Decoded parse(const Packet& packet);
// The same into a record the caller keeps: out is reset to the initial
// values first, its strings keep their storage (no allocation per packet).
void parse(const Packet& packet, Decoded& out);
// The dispatcher on the first information byte; depth 1 only for the packet
// relayed inside a "}" report (which decodes no further "}").
void parseInfo(const Packet& packet, Decoded& decoded, int depth);
// A position (uncompressed or compressed) starting at text[0]; on true the
// position, symbol, hasPosition and comment are set (course, speed and
// altitude when present).
bool parsePosition(std::string_view text, Decoded& decoded);

// Own position report without time stamp: "=" (messaging) or "!", then
// DDMM.hhN, table, DDDMM.hhE, code and the comment. The latitude is clamped
// to -90..90 and the longitude wrapped into -180..180; the comment is cut at
// a character boundary so that the field fits one frame (256 bytes), and its
// control characters (CR, LF, NUL ...) are sent as blanks.
std::string formatPosition(double lat, double lon, char symbolTable, char symbolCode,
                           const std::string& comment, bool messaging);
// The text as a message carries it: "~", "{", "|" and control characters
// (CR, LF, NUL ...) made blanks, one blank put in front of a text starting
// with "ack", "rej" or "?" (which receivers would read as an
// acknowledgement, a rejection or a query), then cut to 67 bytes at a
// character boundary. Its own result comes back unchanged.
std::string messageText(const std::string& text);
// ":ADDRESSEE:text{msgNo": addressee padded or cut to 9, messageText of the
// text; "{msgNo" only when msgNo is not empty (cut only where the field would
// exceed one frame).
std::string formatMessage(const std::string& addressee, const std::string& text, const std::string& msgNo);
// ":ADDRESSEE:ack" and the number.
std::string formatAck(const std::string& addressee, const std::string& msgNo);
// APRS-IS passcode (0..32767) of the upper-cased base callsign (SSID ignored).
int passcode(const std::string& callsign);

}  // namespace aprs
