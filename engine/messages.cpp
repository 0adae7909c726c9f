// Own packets, transmission on RF or to APRS-IS, and the message store.
#include "aprs/ax25.h"
#include "common/util.h"
#include "engine/core.h"

namespace {

constexpr size_t kMaxPath = 8;

}  // namespace

Packet Core::ownPacket(const std::string& info) {
  Packet packet;
  packet.source = config.stationId();
  packet.destination = "APZSKV";
  for (const std::string& piece : split(config.path, ',')) {
    std::string call = toUpper(trim(piece));
    if (!call.empty() && packet.path.size() < kMaxPath) packet.path.push_back(Packet::Digi{call, false});
  }
  packet.info = info;
  return packet;
}

bool Core::sendRf(const Packet& packet, const char* tag, int logKind) {
  std::string frame;
  if (!ax25::encode(packet, frame) || !sendFrame(frame)) return false;
  log(logKind, std::string(tag) + " " + ax25::formatTnc2(packet));
  return true;
}

bool Core::transmit(const std::string& info, bool preferIs) {
  if (!callsignSet()) return false;
  auto viaIs = [&] {
    std::string line = config.stationId() + ">APZSKV,TCPIP*:" + info;
    if (!sendIs(line)) return false;
    log(TxIs, "TX-IS " + line);
    return true;
  };
  auto viaRf = [&] {
    if (!sendRf(ownPacket(info), "TX-RF", TxRf)) return false;
    packetEvents.push_back(PacketEvent{3, config.stationId(), {}, 0});
    return true;
  };
  return preferIs ? (viaIs() || viaRf()) : (viaRf() || viaIs());
}

void Core::onMessage(const aprs::Decoded&, Origin) {}

bool Core::sendMessage(const std::string&, const std::string&) { return false; }

void Core::deleteConversation(const std::string& call) {
  std::erase_if(messages, [&](const Message& m) { return call.empty() || m.peer == call; });
  unread = 0;
}
