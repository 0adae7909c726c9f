// Own packets, transmission on RF or to APRS-IS, and the message store:
// sending numbered messages, receiving messages, acknowledgements,
// rejections and bulletins. The retries of unacknowledged messages run in
// the once-a-second step of tick.
#include "aprs/ax25.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"

namespace {

constexpr size_t kMaxPeer = 9;           // characters of a message addressee
constexpr int32_t kMaxMsgId = 99999;     // message numbers run 1 to this, then 1 again
constexpr double kFirstRetry = 30;       // s after the first send
constexpr double kMsgHold = 300;         // s a received message counts as a repeat
constexpr int64_t kRfPeerWindow = 3600;  // s a peer heard on RF is messaged on RF first

// A message number that may be acknowledged: 1 to 5 letters or digits. An
// acknowledgement carries the number back; anything else in it could turn
// the reply into something other than an acknowledgement.
bool ackableNumber(const std::string& number) { return number.size() <= 5 && lettersAndDigits(number); }

// Bulletins and announcements: addressed to no one, so no one acknowledges them.
bool isBulletin(const std::string& addressee) { return addressee.compare(0, 3, "BLN") == 0; }

// An addressee is one word: a blank, a control character (a CR, LF or NUL
// would break the frame's text or the APRS-IS line) or DEL has no place in it.
bool plainAddressee(const std::string& peer) {
  for (char c : peer)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

Packet Core::ownPacket(const std::string& info) {
  Packet packet;
  packet.source = config.stationId();
  packet.destination = "APZSKV";
  for (const std::string& piece : split(config.path, ',')) {
    std::string call = toUpper(trim(piece));
    if (!call.empty() && packet.path.size() < ax25::kMaxPath)
      packet.path.push_back(Packet::Digi{call, false});
  }
  packet.info = info;
  return packet;
}

std::string Core::ownIsLine(const std::string& info) const {
  return config.stationId() + ">APZSKV,TCPIP*:" + info;
}

bool Core::sendRf(const Packet& packet, const char* tag, int logKind) {
  std::string frame;
  if (!ax25::encode(packet, frame) || !sendFrame(frame)) return false;
  log(logKind, std::string(tag) + " " + ax25::formatTnc2(packet));
  return true;
}

bool Core::transmit(const std::string& info, bool preferIs) {
  if (!config.callsignSet()) return false;
  auto viaIs = [&] {
    std::string line = ownIsLine(info);
    if (!sendIs(line)) return false;
    log(TxIs, "TX-IS " + line);
    return true;
  };
  auto viaRf = [&] {
    if (!sendRf(ownPacket(info), "TX-RF", TxRf)) return false;
    pushEvent(PacketEvent{PacketEvent::OwnRf, config.stationId(), {}, 0});
    return true;
  };
  return preferIs ? (viaIs() || viaRf()) : (viaRf() || viaIs());
}

std::string Core::messageAddressee(const std::string& typed) {
  std::string p = toUpper(trim(typed));
  if (p.size() > kMaxPeer || !plainAddressee(p)) return "";
  return p;
}

bool Core::sendMessage(const std::string& peer, const std::string& text) {
  std::string p = messageAddressee(peer);
  std::string t = trim(text);
  if (config.mode == kModeDigipeater || p.empty() || t.empty()) return false;

  Message entry;
  entry.time = wallSeconds();
  entry.peer = p;
  entry.text = aprs::messageText(t);  // as it goes out, so every retry carries the same
  entry.msgId = isBulletin(p) ? "" : std::to_string(nextMsgId);
  entry.outgoing = true;

  auto store = [&] {
    messages.push_back(std::move(entry));
    while (messages.size() > maxMessages) messages.pop_front();
  };

  if (demoPeers.contains(p)) {
    // The demo's stations answer at once and never on the air, also once
    // demo mode is off and their records are gone.
    entry.msgId.clear();
    entry.acked = true;
    store();
    return true;
  }

  auto known = stations.find(p);
  bool preferIs = true;
  if (known != stations.end() && known->second.lastHeardRf != 0 &&
      entry.time - known->second.lastHeardRf < kRfPeerWindow)
    preferIs = false;
  entry.viaIs = preferIs;

  // The first copy carries the same text as every retry.
  if (!transmit(aprs::formatMessage(p, entry.text, entry.msgId), preferIs)) {
    log(Error, tr("Pesan tidak terkirim: aktifkan TX + TNC, atau login APRS-IS dengan passcode"));
    return false;
  }
  if (!entry.msgId.empty()) nextMsgId = nextMsgId % kMaxMsgId + 1;
  entry.sends = 1;
  entry.nextRetry = nowSeconds() + kFirstRetry;
  store();
  return true;
}

void Core::onMessage(const aprs::Decoded& decoded, Origin origin) {
  const std::string own = config.stationId();
  const std::string& sender = decoded.source;
  const std::string& addressee = decoded.addressee;
  bool toMe = addressee == own;
  bool bulletin = !toMe && isBulletin(addressee);
  if (!toMe && !bulletin) return;

  if (decoded.ack || decoded.rej) {
    for (Message& m : messages) {
      if (m.outgoing && !m.acked && m.peer == sender && m.msgId == decoded.msgNo) {
        m.acked = decoded.ack;
        m.failed = decoded.rej;
      }
    }
    return;
  }

  if (config.mode == kModeDigipeater) return;

  // Every copy is acknowledged, repeats included: the sender retries until
  // one acknowledgement reaches it. A sender that is no plain word (a CR or
  // NUL from an APRS-IS line or a relayed packet) cannot be answered: the
  // acknowledgement's addressee would break the line.
  if (toMe && origin != Demo && ackableNumber(decoded.msgNo) && plainAddressee(sender))
    transmit(aprs::formatAck(sender, decoded.msgNo), origin == Is);

  if (seenRecently(msgSeen, sender + "|" + addressee + "|" + decoded.msgNo + "|" + decoded.text, kMsgHold))
    return;

  Message entry;
  entry.time = wallSeconds();
  entry.peer = bulletin ? "BULETIN" : sender;
  entry.text = bulletin ? sender + ": " + decoded.text : decoded.text;
  entry.viaIs = origin == Is;
  messages.push_back(std::move(entry));
  while (messages.size() > maxMessages) messages.pop_front();
  unread += 1;
}

void Core::deleteConversation(const std::string& call) {
  std::erase_if(messages, [&](const Message& m) { return call.empty() || m.peer == call; });
  unread = 0;
}
