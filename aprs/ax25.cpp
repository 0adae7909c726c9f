/*
 * Converts between Packet records and the bytes of AX.25 UI frames. Encoding checks each address
 * with parseCall() and appends destination, source and path in that order, marking the last one.
 * Decoding first walks the address field to find that mark, then checks the control byte, and only
 * then fills the packet through appendAddress().
 */
#include "aprs/ax25.h"

namespace ax25 {

namespace {

// Appends the text of the 7-byte address at b to out.
void appendAddress(std::string& out, const unsigned char* b) {
  for (int i = 0; i < 6; i++) {
    char c = static_cast<char>(b[i] >> 1);
    if (c != ' ') out += c;
  }
  int ssid = (b[6] >> 1) & 0x0F;
  if (ssid == 0) return;
  out += '-';
  if (ssid >= 10) out += '1';
  // SSID 11 gives '1' from the line above and '1' from 11 % 10, so "-11".
  out += static_cast<char>('0' + ssid % 10);
}

}  // namespace

std::string decodeAddress(const char* bytes) {
  std::string text;
  appendAddress(text, reinterpret_cast<const unsigned char*>(bytes));
  return text;
}

bool parseCall(const std::string& text, std::string& call, int& ssid) {
  ssid = 0;
  size_t dash = text.find('-');
  size_t callLength = dash == std::string::npos ? text.size() : dash;
  if (callLength < 1 || callLength > 6) return false;
  for (size_t i = 0; i < callLength; i++) {
    char c = text[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  // Stored before the SSID is checked: "N0CALL-16" returns false with call already set, so callers
  // may use call only on true.
  call.assign(text, 0, callLength);
  if (dash == std::string::npos) return true;
  size_t digits = text.size() - dash - 1;
  if (digits < 1 || digits > 2) return false;
  int value = 0;
  for (size_t i = dash + 1; i < text.size(); i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (value > 15) return false;
  ssid = value;
  return true;
}

bool encodeAddress(std::string& out, const std::string& text, bool bit7, bool last) {
  std::string call;
  int ssid = 0;
  if (!parseCall(text, call, ssid)) return false;
  call.resize(6, ' ');
  for (char c : call) out += static_cast<char>(static_cast<unsigned char>(c) << 1);
  // SSID 7 as the last address with bit7 off gives 0x0E | 0x01 | 0x60 = 0x6F; appendAddress()
  // shifts and masks this back to 7.
  out += static_cast<char>((ssid << 1) | (last ? 1 : 0) | 0x60 | (bit7 ? 0x80 : 0));
  return true;
}

bool encode(const Packet& packet, std::string& out) {
  out.clear();
  if (packet.path.size() > kMaxPath || packet.info.size() > kMaxInfo) return false;
  out.reserve(kAddressBytes * (2 + packet.path.size()) + 2 + packet.info.size());
  if (!encodeAddress(out, packet.destination, true, false)) return false;
  // Without a path the source is the final address and has to carry the end bit.
  if (!encodeAddress(out, packet.source, false, packet.path.empty())) return false;
  for (size_t i = 0; i < packet.path.size(); i++) {
    const Packet::Digi& digi = packet.path[i];
    if (!encodeAddress(out, digi.call, digi.repeated, i + 1 == packet.path.size())) return false;
  }
  out += '\x03';
  out += '\xF0';
  out += packet.info;
  return true;
}

bool decode(const std::string& frame, Packet& packet) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(frame.data());
  size_t count = 0;  // addresses in the field
  bool ended = false;
  // The size test admits only whole addresses, so the end bit read below, in the seventh byte of
  // each, lies inside the frame.
  while (count < kMaxAddresses && (count + 1) * kAddressBytes <= frame.size()) {
    count++;
    if (bytes[count * kAddressBytes - 1] & 0x01) {
      ended = true;
      break;
    }
  }
  if (!ended || count < 2) return false;
  size_t control = count * kAddressBytes;
  if (control + 2 > frame.size()) return false;
  // Masking out 0x10, the poll/final bit, lets 0x13 pass as 0x03.
  if ((bytes[control] & ~0x10) != 0x03) return false;

  packet.destination.clear();
  appendAddress(packet.destination, bytes);
  packet.source.clear();
  appendAddress(packet.source, bytes + kAddressBytes);
  // Entries from an earlier decode survive the resize, so each call is cleared before
  // appendAddress() adds to it.
  packet.path.resize(count - 2);
  for (size_t i = 2; i < count; i++) {
    Packet::Digi& digi = packet.path[i - 2];
    digi.call.clear();
    appendAddress(digi.call, bytes + i * kAddressBytes);
    digi.repeated = (bytes[i * kAddressBytes + 6] & 0x80) != 0;
  }
  // Skips control and PID. A frame ending right there yields an empty information field.
  packet.info.assign(frame, control + 2, std::string::npos);
  return !packet.source.empty();
}

}  // namespace ax25
