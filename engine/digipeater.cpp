// Duplicate filters and the digipeater.
//
// packetKey gives a packet an identity without its path, so that copies of
// one packet heard through different digipeaters share it; seenRecently is a
// time-limited set of such keys (digipeater and iGate 30 s, messages 300 s).
// digipeat applies the digipeater rules to a packet heard on RF and builds
// the copy to send; the receive path filters it through digiSeen and sends it.
#include "aprs/ax25.h"
#include "common/util.h"
#include "engine/core.h"

namespace {

// "WIDEn-N" with 1 <= n <= 7 and 1 <= N <= n: n and N on true. Anything
// else (another length, a letter for a digit, N above n) is no WIDE entry.
bool parseWide(const std::string& call, int& n, int& hops) {
  if (call.size() != 7 || call.compare(0, 4, "WIDE") != 0 || call[5] != '-') return false;
  n = call[4] - '0';
  hops = call[6] - '0';
  return n >= 1 && n <= 7 && hops >= 1 && hops <= n;
}

}  // namespace

std::string packetKey(const Packet& packet) {
  return packet.source + ">" + packet.destination + ":" + trim(packet.info);
}

bool Core::seenRecently(std::map<std::string, double>& filter, const std::string& key, double holdSeconds) {
  double now = nowSeconds();
  std::erase_if(filter, [now](const auto& entry) { return entry.second <= now; });
  // The expiry is not extended: a packet repeated every few seconds passes
  // again once its first entry expires.
  return !filter.emplace(key, now + holdSeconds).second;
}

bool Core::digipeat(const Packet& heard, Packet& out) {
  if (config.mode == kModeClient) return false;
  const std::string own = config.stationId();
  if (heard.source == own) return false;

  // The first entry not yet repeated is ours to handle; one already repeated
  // by us means we have sent this packet before.
  size_t candidate = heard.path.size();
  for (size_t i = 0; i < heard.path.size(); ++i) {
    if (!heard.path[i].repeated) {
      candidate = i;
      break;
    }
    if (heard.path[i].call == own) return false;
  }
  if (candidate == heard.path.size()) return false;

  out = heard;
  Packet::Digi& entry = out.path[candidate];

  if (entry.call == own) {
    entry.repeated = true;
    return true;
  }

  // Aliases take the entry's place under the own call; nothing is inserted.
  for (const std::string& piece : split(toUpper(config.digiAliases), ',')) {
    std::string alias = trim(piece);
    if (!alias.empty() && entry.call == alias) {
      entry.call = own;
      entry.repeated = true;
      return true;
    }
  }

  int n = 0, hops = 0;
  if (!parseWide(entry.call, n, hops)) return false;
  if (config.digiFillIn ? n != 1 : n > config.digiMaxN) return false;
  if (hops == 1) {
    entry.call = "WIDE" + std::to_string(n);
    entry.repeated = true;
  } else {
    entry.call[6] = static_cast<char>('0' + hops - 1);
  }
  // A full path is repeated without the own call.
  if (out.path.size() < ax25::kMaxPath)
    out.path.insert(out.path.begin() + static_cast<std::ptrdiff_t>(candidate), Packet::Digi{own, true});
  return true;
}
