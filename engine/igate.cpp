// The iGate between the radio side and APRS-IS, and the one exit towards
// APRS-IS.
//
// RF to APRS-IS: what the station hears goes to the server as a TNC2 line
// with a q construct ("qAR" two-way, "qAO" receive only) and the own call.
// APRS-IS to RF: messages to stations local on RF go out wrapped in the "}"
// relay format. The receive path drives both, with the shared duplicate
// filter gateSeen and the rate window isToRfTimes.
#include "aprs/ax25.h"
#include "common/util.h"
#include "engine/core.h"

namespace {

// Path entries that keep a packet away from APRS-IS, and from RF.
bool stopsGateToIs(const std::string& call) {
  return call == "TCPIP" || call == "TCPXX" || call == "NOGATE" || call == "RFONLY";
}
bool stopsGateToRf(const std::string& call) {
  return call == "qAX" || call == "TCPXX" || call == "NOGATE" || call == "RFONLY";
}

bool pathHolds(const Packet& packet, bool (*stops)(const std::string&)) {
  for (const Packet::Digi& digi : packet.path)
    if (stops(digi.call)) return true;
  return false;
}

// An address that can stand in a TNC2 header: letters, digits and "-".
// Heard addresses are not checked by the frame decoder; a ":", ",", ">",
// blank or line end in one would change the line the server reads.
bool plainAddress(const std::string& call) {
  if (call.empty()) return false;
  for (char c : call)
    if (!letterOrDigit(c) && c != '-') return false;
  return true;
}

bool plainAddresses(const Packet& packet) {
  if (!plainAddress(packet.source) || !plainAddress(packet.destination)) return false;
  for (const Packet::Digi& digi : packet.path)
    if (!plainAddress(digi.call)) return false;
  return true;
}

std::string untilLineEnd(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// The record of a station ever heard on RF, or nullptr.
const Core::Station* heardOnRf(const std::map<std::string, Core::Station>& stations,
                               const std::string& call) {
  auto it = stations.find(call);
  return it == stations.end() || it->second.lastHeardRf == 0 ? nullptr : &it->second;
}

constexpr int64_t kLocalWindow = 1800;  // s a station counts as local on RF
constexpr uint32_t kLocalHops = 2;      // hops a local addressee may be away
constexpr size_t kRelayHops = 2;        // path entries of a relayed message

}  // namespace

bool Core::gateToIs(const Packet& heard, std::string& line) {
  const std::string own = config.stationId();
  if (heard.source == own || pathHolds(heard, stopsGateToIs)) return false;

  Packet p = heard;
  if (!p.info.empty() && p.info[0] == '}') {
    Packet inner;
    if (!ax25::parseTnc2(std::string_view(heard.info).substr(1), inner) || pathHolds(inner, stopsGateToIs))
      return false;
    p = std::move(inner);
  }
  if (!plainAddresses(p)) return false;

  p.info = untilLineEnd(p.info);
  if (p.info.empty() || p.info[0] == '?') return false;

  bool twoWay = config.gateIsToRf && config.txEnable;
  p.path.push_back(Packet::Digi{twoWay ? "qAR" : "qAO", false});
  p.path.push_back(Packet::Digi{own, false});
  line = ax25::formatTnc2(p);
  return true;
}

bool Core::gateToRf(const Packet& fromIs, Packet& out) {
  // Source and destination travel inside the relayed information field.
  if (pathHolds(fromIs, stopsGateToRf) || !plainAddress(fromIs.source) || !plainAddress(fromIs.destination))
    return false;
  // Every message goes on, acknowledgements and rejections too: without them
  // a station on RF would never learn that its message arrived.
  aprs::Decoded d = aprs::parse(fromIs);
  if (d.type != aprs::Message || d.thirdParty) return false;

  int64_t now = wallSeconds();
  const Station* addressee = heardOnRf(stations, d.addressee);
  if (!addressee || now - addressee->lastHeardRf > kLocalWindow || addressee->hops > kLocalHops) return false;
  const Station* sender = heardOnRf(stations, fromIs.source);
  if (sender && now - sender->lastHeardRf < kLocalWindow) return false;

  const std::string own = config.stationId();
  if (fromIs.source == own || d.addressee == own) return false;

  // An own packet that goes at most two hops.
  out = ownPacket("}" + fromIs.source + ">" + fromIs.destination + ",TCPIP," + own +
                  "*:" + untilLineEnd(fromIs.info));
  if (out.path.size() > kRelayHops) out.path.resize(kRelayHops);
  return true;
}

bool Core::sendIs(const std::string& line) {
  // One line only: a line end or NUL inside would carry a second line (or
  // cut this one short) on the server's side.
  if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) return false;
  if (!isVerified || isClient.state != 2) return false;
  isClient.send(line + "\r\n");
  isTx += 1;
  return true;
}
