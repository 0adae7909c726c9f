// Duplicate filters and the digipeater.
#include "common/util.h"
#include "engine/core.h"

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

bool Core::digipeat(const Packet&, Packet&) { return false; }
