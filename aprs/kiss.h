// KISS framing between the station and a TNC or a KISS client.
#pragma once

#include <string>
#include <vector>

namespace kiss {

constexpr unsigned char FEND = 0xC0;
constexpr unsigned char FESC = 0xDB;
constexpr unsigned char TFEND = 0xDC;
constexpr unsigned char TFESC = 0xDD;
// Longest frame collected, type byte included; longer ones are dropped.
constexpr size_t kMaxFrame = 1024;

// One complete frame: FEND, type byte (port << 4 | command), payload, FEND,
// with FEND and FESC escaped in the type byte and the payload.
std::string encode(const std::string& payload, int port, int command);

// Recovers frames from one byte stream (one per TNC link or KISS client;
// used by its owner's thread only). Reset for a new connection by assigning
// a fresh Deframer.
struct Deframer {
  // Frames completed by these bytes, oldest first, each still starting with
  // its type byte. Partial frames are kept for the next call; bytes outside
  // frames are skipped; a frame over kMaxFrame bytes is dropped.
  std::vector<std::string> feed(const std::string& bytes);

  std::string buffer;    // the frame being collected, already unescaped
  bool inFrame = false;  // a FEND was seen and bytes are being collected
  bool escaped = false;  // the previous byte was FESC
};

}  // namespace kiss
