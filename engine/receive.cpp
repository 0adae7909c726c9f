// The receive path: every heard packet (RF, APRS-IS, demo) is decoded,
// counted, logged and entered into the station table, queued as a packet
// event, handed to the message store and, by origin, offered to the
// digipeater and the iGate.
#include <cmath>

#include "aprs/ax25.h"
#include "common/util.h"
#include "engine/core.h"

namespace {

// Generic path entries (aliases, APRS-IS hops and q constructs) are no named
// digipeaters.
bool isGeneric(const std::string& call) {
  return call.compare(0, 4, "WIDE") == 0 || call.compare(0, 5, "TRACE") == 0 || call == "RELAY" ||
         call.compare(0, 3, "TCP") == 0 || (!call.empty() && call[0] == 'q');
}

// A position moves the track only when it differs by more than this, degrees.
constexpr double kTrackStep = 1e-5;

// Duplicate filters: a key is held this long, s.
constexpr double kDigiHold = 30;
constexpr double kGateHold = 30;
// APRS-IS to RF: at most kIsToRfMax transmissions in any kIsToRfWindow s.
constexpr double kIsToRfWindow = 60;
constexpr size_t kIsToRfMax = 6;

}  // namespace

void Core::onRfFrame(const std::string& ax25Frame) {
  Packet packet;
  bool decoded = ax25::decode(ax25Frame, packet);
  if (!decoded) packet = Packet();  // the servers get an empty packet for an undecodable frame
  forwardToServers(ax25Frame, packet);
  if (decoded) receive(packet, Rf);
}

void Core::receive(const Packet& packet, Origin origin) {
  aprs::Decoded decoded = aprs::parse(packet);
  std::string text = ax25::formatTnc2(packet);

  if (origin == Is) {
    isRx += 1;
    log(RxIs, "IS " + text);
  } else {
    rfRx += 1;
    log(RxRf, (origin == Rf ? "RF " : "DEMO ") + text);
  }

  // A packet relayed inside "}" was not heard from its source on the air.
  bool rfLike = origin != Is && !decoded.thirdParty;

  PacketEvent event;
  event.call = packet.source;
  bool viaDigi = false;
  for (const Packet::Digi& digi : packet.path) {
    if (!digi.repeated) continue;
    viaDigi = true;
    if (!isGeneric(digi.call)) {
      event.digis.push_back(digi.call);
      event.hops += 1;
    }
  }
  if (viaDigi && event.hops == 0) event.hops = 1;
  event.kind = origin == Is ? PacketEvent::FromIs : viaDigi ? PacketEvent::ViaDigi : PacketEvent::Direct;

  // Destination and path as received: the TNC2 text between its first ">"
  // and its first ":".
  std::string pathText;
  size_t gt = text.find('>'), colon = text.find(':');
  if (gt != std::string::npos && colon != std::string::npos && colon > gt)
    pathText.assign(text, gt + 1, colon - gt - 1);

  // Records touched by this packet; the eviction below never takes them.
  const std::string* touched[3] = {nullptr, nullptr, nullptr};
  size_t touchedCount = 0;

  auto touchStation = [&](const std::string& key, uint8_t kind) -> Station& {
    auto it = stations.find(key);
    if (it == stations.end())
      it = stations.emplace(key, Station()).first;
    else
      stationAge.erase({it->second.lastHeard, key});
    Station& s = it->second;
    s.call = key;
    s.kind = kind;
    s.lastHeard = wallSeconds();
    s.packets += 1;
    s.demo = origin == Demo;
    if (s.demo) demoPeers.insert(key);
    s.path = pathText;
    stationAge.emplace(s.lastHeard, key);
    if (origin == Is) {
      s.heardIs = true;
    } else if (rfLike && kind == 0) {
      s.heardRf = true;
      s.direct = !viaDigi;
      if (origin == Rf) s.lastHeardRf = s.lastHeard;
      s.hops = static_cast<uint32_t>(event.hops);
    }
    if (touchedCount < 3) touched[touchedCount++] = &it->first;
    return s;
  };

  // The station the report is about (for "}" packets the inner source), and
  // the station that carried a relayed packet.
  const std::string& key = decoded.source.empty() ? packet.source : decoded.source;
  Station* record = &touchStation(key, 0);
  if (key != packet.source) touchStation(packet.source, 0);

  bool killed = false;
  if (decoded.type == aprs::Object || decoded.type == aprs::Item) {
    if (!decoded.killed) {
      record = &touchStation(decoded.name, 1);
    } else {
      killed = true;
      auto it = stations.find(decoded.name);
      if (it != stations.end()) {
        if (&it->second == record) record = nullptr;
        for (size_t i = 0; i < touchedCount; ++i)
          if (touched[i] == &it->first) touched[i] = nullptr;
        stationAge.erase({it->second.lastHeard, it->first});
        stations.erase(it);
      }
    }
  }

  if (decoded.hasPosition && !killed && record) {
    Station& s = *record;
    if (!s.hasPos || std::fabs(s.lat - decoded.lat) > kTrackStep || std::fabs(s.lon - decoded.lon) > kTrackStep) {
      s.track.push_back({decoded.lat, decoded.lon});
      if (s.track.size() > maxTrack) s.track.erase(s.track.begin());
    }
    s.lat = decoded.lat;
    s.lon = decoded.lon;
    s.hasPos = true;
    s.symTable = decoded.symbolTable;
    s.symCode = decoded.symbolCode;
    // Copied even when absent, so a report without them clears older values.
    s.course = decoded.course;
    s.speed = decoded.speedKmh;
    s.altitude = decoded.altitudeM;
    s.comment = decoded.comment;
  }

  if (decoded.type == aprs::Status && record) record->status = decoded.comment;

  // One record at most per packet: the one heard longest ago (first in key
  // order among equals), never one this packet touched.
  if (stations.size() > maxStations) evictOldestStation(touched, touchedCount);
  // Records the interface removed leave stale entries; keep them bounded.
  if (stationAge.size() > 2 * stations.size() + 64) rebuildStationAge();

  pushEvent(std::move(event));

  if (decoded.type == aprs::Message) onMessage(decoded, origin);

  if (origin == Rf) {
    Packet out;
    if (config.txEnable && digipeat(packet, out)) {
      if (!seenRecently(digiSeen, packetKey(packet), kDigiHold) && sendRf(out, "DIGI", Digi)) digipeated += 1;
    }
    std::string line;
    if (config.isEnable && config.gateRfToIs && gateToIs(packet, line)) {
      if (!seenRecently(gateSeen, packetKey(packet), kGateHold) && sendIs(line)) {
        gatedToIs += 1;
        log(TxIs, "IGATE>IS " + line);
      }
    }
  } else if (origin == Is && config.gateIsToRf && config.txEnable) {
    Packet out;
    if (gateToRf(packet, out) && !seenRecently(gateSeen, "rf:" + packetKey(packet), kGateHold)) {
      double now = nowSeconds();
      while (!isToRfTimes.empty() && isToRfTimes.front() < now - kIsToRfWindow) isToRfTimes.pop_front();
      // Over the limit the message is dropped; its key stays in the filter.
      if (isToRfTimes.size() < kIsToRfMax && sendRf(out, "IGATE>RF", TxRf)) {
        isToRfTimes.push_back(now);
        gatedToRf += 1;
      }
    }
  }
}

void Core::evictOldestStation(const std::string* const* keep, size_t keepCount) {
  for (int pass = 0; pass < 2; ++pass) {
    for (auto age = stationAge.begin(); age != stationAge.end();) {
      auto it = stations.find(age->second);
      if (it == stations.end() || it->second.lastHeard != age->first) {
        age = stationAge.erase(age);  // the record went or was heard again
        continue;
      }
      bool kept = false;
      for (size_t i = 0; i < keepCount; ++i) kept = kept || (keep[i] && *keep[i] == it->first);
      if (kept) {
        ++age;
        continue;
      }
      stationAge.erase(age);
      stations.erase(it);
      return;
    }
    // Every entry was stale or kept: the interface changed records behind
    // the index's back. Build it again from the table once.
    rebuildStationAge();
  }
}

void Core::rebuildStationAge() {
  stationAge.clear();
  for (const auto& [call, station] : stations) stationAge.emplace(station.lastHeard, call);
}
