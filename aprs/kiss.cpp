/*
 * Wraps payloads for a KISS byte stream and recovers them from it. Escaping leaves FEND as a pure
 * delimiter, so the receiver can resynchronise at the next one. The receiver's buffer and flags
 * outlive a feed() call, so a frame or an escape pair may be split across calls.
 */
#include "aprs/kiss.h"

namespace kiss {

namespace {

void appendEscaped(std::string& out, unsigned char byte) {
  if (byte == FEND) {
    out += static_cast<char>(FESC);
    out += static_cast<char>(TFEND);
  } else if (byte == FESC) {
    out += static_cast<char>(FESC);
    out += static_cast<char>(TFESC);
  } else {
    out += static_cast<char>(byte);
  }
}

}  // namespace

std::string encode(const std::string& payload, int port, int command) {
  std::string frame;
  frame.reserve(payload.size() + 8);
  frame += static_cast<char>(FEND);
  // Port 12 with command 0 makes 0xC0, the value of FEND, so this byte needs escaping too.
  appendEscaped(frame, static_cast<unsigned char>((port << 4) | command));
  for (char c : payload) appendEscaped(frame, static_cast<unsigned char>(c));
  frame += static_cast<char>(FEND);
  return frame;
}

std::vector<std::string> Deframer::feed(const std::string& bytes) {
  std::vector<std::string> frames;
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == FEND) {
      // One FEND can close a frame and open the next; back-to-back FENDs yield no empty frames.
      if (inFrame && !buffer.empty()) frames.push_back(std::move(buffer));
      buffer.clear();
      inFrame = true;
      escaped = false;
      continue;
    }
    if (!inFrame) continue;
    if (escaped) {
      buffer += static_cast<char>(byte == TFEND ? FEND : byte == TFESC ? FESC : byte);
      escaped = false;
    } else if (byte == FESC) {
      escaped = true;
      continue;
    } else {
      buffer += c;
    }
    if (buffer.size() > kMaxFrame) {
      buffer.clear();
      // The rest of an oversized frame is ignored until the next FEND.
      inFrame = false;
    }
  }
  return frames;
}

}  // namespace kiss
