/*
 * Builds AGW frames as raw bytes and turns received bytes back into frames. The link gathers bytes
 * in link.received; parse cuts complete frames off its front and appends them to frames, where
 * waitFrames counts them and framesOf picks them by kind. parseAgwMonitor stands apart and splits
 * the text of a monitor frame into its parts.
 */
#include "tests/support/agw_client.h"

#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kHeader = 36;

// Needs four bytes from at onwards. The cast to unsigned char keeps a byte of 0x80 or more from
// being sign-extended over the higher bytes.
uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// A field filled to its last byte has no NUL; find then returns npos and the whole field is kept.
std::string untilNul(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

// Moves at past prefix when the text continues with it there.
bool take(const std::string& text, size_t& at, const std::string& prefix) {
  if (text.compare(at, prefix.size(), prefix) != 0) return false;
  at += prefix.size();
  return true;
}

}  // namespace

// Names are cut at 10 bytes and shorter ones stay padded with NULs. A dataLength of 0 or more is
// written even when it disagrees with data; a negative one means the real size.
std::string agwBytes(char kind, const std::string& from, const std::string& to, const std::string& data,
                     int pid, long long dataLength) {
  std::string bytes(kHeader, '\0');
  bytes[4] = kind;
  bytes[6] = static_cast<char>(pid);
  for (size_t i = 0; i < from.size() && i < 10; ++i) bytes[8 + i] = from[i];
  for (size_t i = 0; i < to.size() && i < 10; ++i) bytes[18 + i] = to[i];
  uint32_t length = static_cast<uint32_t>(dataLength >= 0 ? dataLength : static_cast<long long>(data.size()));
  for (size_t i = 0; i < 4; ++i) bytes[28 + i] = static_cast<char>(length >> (8 * i));
  return bytes + data;
}

// On failure, text keeps the parts read so far. " 1:Fm A To B Via C,D <UI pid=F0 Len=2 PF=0
// >[12:00]\rhi\r" plus a NUL gives via {C, D}, length 2 and info "hi".
bool parseAgwMonitor(const std::string& data, AgwMonitorText& text) {
  text = AgwMonitorText();
  size_t at = 0;
  if (!take(data, at, " 1:Fm ")) return false;
  size_t to = data.find(" To ", at);
  if (to == std::string::npos) return false;
  text.from = data.substr(at, to - at);
  at = to + 4;
  size_t end = data.find(' ', at);
  if (end == std::string::npos) return false;
  text.to = data.substr(at, end - at);
  at = end;
  if (take(data, at, " Via ")) {
    end = data.find(' ', at);
    if (end == std::string::npos) return false;
    std::string list = data.substr(at, end - at);
    for (size_t start = 0;;) {
      size_t comma = list.find(',', start);
      text.via.push_back(list.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    at = end;
  }
  if (!take(data, at, " <UI pid=F0 Len=")) return false;
  char* after = nullptr;
  text.length = static_cast<int>(std::strtol(data.c_str() + at, &after, 10));
  at = static_cast<size_t>(after - data.c_str());
  // This part is optional, so the result is ignored; take leaves at alone when it is absent.
  take(data, at, " PF=0");
  if (!take(data, at, " >[")) return false;
  end = data.find("]\r", at);
  if (end == std::string::npos) return false;
  text.time = data.substr(at, end - at);
  at = end + 2;
  // The size check keeps the "\r" after the time from also counting as the closing one.
  if (data.size() < at + 2 || data.compare(data.size() - 2, 2, std::string("\r\0", 2)) != 0) return false;
  text.info = data.substr(at, data.size() - 2 - at);
  return true;
}

void AgwClient::parse() {
  std::string& bytes = link.received;
  // The first test guards the length read at byte 28. An incomplete frame stays buffered: with a
  // length of 5, nothing is taken before 41 bytes are there.
  while (bytes.size() >= kHeader && bytes.size() >= kHeader + le32(bytes, 28)) {
    AgwMessage frame;
    frame.port = static_cast<unsigned char>(bytes[0]);
    frame.kind = bytes[4];
    frame.pid = static_cast<unsigned char>(bytes[6]);
    frame.from = untilNul(bytes.substr(8, 10));
    frame.to = untilNul(bytes.substr(18, 10));
    size_t length = le32(bytes, 28);
    frame.data = bytes.substr(kHeader, length);
    frames.push_back(frame);
    bytes.erase(0, kHeader + length);
  }
}

// The count covers all frames held so far, including those from earlier waits.
bool AgwClient::waitFrames(size_t count, const std::function<void()>& step, double seconds) {
  return link.receiveUntil(
      [&] {
        parse();
        return frames.size() >= count;
      },
      step, seconds);
}

std::vector<AgwMessage> AgwClient::framesOf(char kind) const {
  std::vector<AgwMessage> out;
  for (const AgwMessage& frame : frames)
    if (frame.kind == kind) out.push_back(frame);
  return out;
}
