// The AGW (AGWPE) TCP server: the unconnected part of the protocol. Port and
// version queries, callsign registration, heard UI frames as monitor text,
// raw frames both ways and UI frames sent with or without digipeaters.
// Connected-mode AX.25 is not offered; its requests are ignored.
#include <algorithm>
#include <cstdint>

#include "common/util.h"
#include "engine/core.h"

namespace {

constexpr size_t kHeaderBytes = 36;
constexpr uint32_t kMaxDataBytes = 4096;  // a client announcing more is closed
constexpr size_t kCallBytes = 10;         // CallFrom and CallTo fields
constexpr size_t kCallChars = 9;          // written calls, so a NUL always follows
constexpr size_t kMaxVia = 8;             // digipeaters of a "V" frame

uint32_t readLe32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void putLe32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string le32(uint32_t value) {
  std::string bytes(4, '\0');
  putLe32(bytes, 0, value);
  return bytes;
}

// A NUL-padded text field: its bytes up to the first NUL.
std::string fieldText(const std::string& bytes, size_t at, size_t size) {
  std::string text = bytes.substr(at, size);
  return text.substr(0, text.find('\0'));
}

// The AGWPE on-air baud-rate code of a modem speed (300 baud counts as 1200).
char baudCode(int baud) {
  switch (baud) {
    case 2400:
      return 1;
    case 4800:
      return 2;
    case 9600:
      return 3;
    default:
      return 0;
  }
}

// The monitor text of a heard UI frame, in the form AGWPE programs read.
std::string monitorText(const Packet& packet) {
  std::string text = " 1:Fm " + packet.source + " To " + packet.destination;
  for (size_t i = 0; i < packet.path.size(); ++i) {
    text += i == 0 ? " Via " : ",";
    text += packet.path[i].call;
    if (packet.path[i].repeated) text += '*';
  }
  text += format(" <UI pid=F0 Len=%d >[", static_cast<int>(packet.info.size()));
  text += clockText(wallSeconds()) + "]\r" + packet.info + "\r";
  return text;
}

}  // namespace

std::string agwFrame(char kind, const std::string& from, const std::string& to, const std::string& data,
                     int pid) {
  std::string frame(kHeaderBytes, '\0');
  frame[4] = kind;
  frame[6] = static_cast<char>(pid);
  frame.replace(8, std::min(from.size(), kCallChars), from, 0, kCallChars);
  frame.replace(18, std::min(to.size(), kCallChars), to, 0, kCallChars);
  putLe32(frame, 28, static_cast<uint32_t>(data.size()));
  return frame + data;
}

void Core::serveAgwClient(net::TcpServer::Client& client) {
  // Frames are taken from the front; the handled part leaves the buffer once.
  size_t at = 0;
  while (client.rx.size() - at >= kHeaderBytes) {
    uint32_t length = readLe32(client.rx, at + 28);
    if (length > kMaxDataBytes) {
      client.dead = true;
      break;
    }
    if (client.rx.size() - at < kHeaderBytes + length) break;
    char kind = client.rx[at + 4];
    std::string from = fieldText(client.rx, at + 8, kCallBytes);
    std::string to = fieldText(client.rx, at + 18, kCallBytes);
    std::string data = client.rx.substr(at + kHeaderBytes, length);
    at += kHeaderBytes + length;

    AgwFlags& flags = agwClients[client.id];
    auto reply = [&](const std::string& replyData) {
      agwServer.send(client, agwFrame(kind, from, to, replyData, 0));
    };
    switch (kind) {
      case 'G':
        reply(std::string("1;Port1 APRS Skelvo;") + '\0');
        break;
      case 'R':
        reply(le32(2005) + le32(127));
        break;
      case 'X':
        reply(std::string(1, '\x01'));
        break;
      case 'Y':
      case 'y':
        reply(le32(0));
        break;
      case 'g': {
        std::string capabilities(12, '\0');
        capabilities[0] = baudCode(config.modemBaud);
        capabilities[1] = static_cast<char>(255);
        reply(capabilities);
        break;
      }
      case 'm':
        flags.monitor = !flags.monitor;
        break;
      case 'k':
        flags.raw = !flags.raw;
        break;
      case 'K':
        if (data.size() >= 2 && sendFrame(data.substr(1))) log(TxRf, "AGW>RF (raw)");
        break;
      case 'M':
      case 'V': {
        Packet packet;
        packet.source = toUpper(from);
        packet.destination = toUpper(to);
        size_t infoAt = 0;
        if (kind == 'V') {
          if (data.empty()) break;
          size_t count = static_cast<unsigned char>(data[0]);
          if (count > kMaxVia || data.size() < 1 + kCallBytes * count) break;
          for (size_t i = 0; i < count; ++i)
            packet.path.push_back(Packet::Digi{fieldText(data, 1 + kCallBytes * i, kCallBytes), false});
          infoAt = 1 + kCallBytes * count;
        }
        packet.info = data.substr(infoAt);
        sendRf(packet, "AGW>RF", TxRf);
        break;
      }
      default:
        break;  // connect, disconnect, connected data and the rest
    }
  }
  client.rx.erase(0, at);
}

void Core::forwardToAgwClients(const std::string& ax25Frame, const Packet& decoded) {
  std::string raw, monitor;  // each made once, for the first client that wants it
  for (auto& client : agwServer.clients) {
    AgwFlags& flags = agwClients[client->id];
    if (flags.raw) {
      if (raw.empty()) raw = agwFrame('K', decoded.source, decoded.destination, '\0' + ax25Frame, 0);
      agwServer.send(*client, raw);
    }
    if (flags.monitor && !decoded.source.empty()) {
      if (monitor.empty())
        monitor = agwFrame('U', decoded.source, decoded.destination, monitorText(decoded) + '\0', 0xF0);
      agwServer.send(*client, monitor);
    }
  }
}
