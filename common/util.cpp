/*
 * Scans text byte by byte, reads clocks and wraps POSIX file calls for the rest of the program.
 * Character tests compare fixed byte ranges, so the locale has no effect and bytes above 0x7F
 * count as neither letter nor digit. The two clock readers share a pair of atomic override
 * pointers, the only state kept here. Whole-file reads go through openRegularFile, and file errors
 * come back as return values rather than exceptions.
 */
#include "common/util.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>

std::string trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  // Text that is empty or all blanks ends here; substr with npos as its start would throw.
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::string toUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool letterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool lettersAndDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!letterOrDigit(c)) return false;
  return true;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    if (at == std::string::npos) break;
    fields.emplace_back(text, start, at - start);
    start = at + 1;
  }
  // The rest after the last separator is a field even when empty: "a,,b," split at ',' gives "a",
  // "", "b" and "".
  fields.emplace_back(text, start);
  return fields;
}

std::string format(const char* fmt, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  if (n < 0) return std::string();
  // vsnprintf returns the length the whole text needs, not what it stored: for 1500 the buffer
  // holds 1023 bytes and a NUL.
  return std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

namespace {
bool continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Bytes of the sequence that lead starts (1 for ASCII); 0 for a byte that
// starts no character.
size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}
}  // namespace

size_t utf8Prefix(const std::string& text, size_t max) {
  if (text.size() <= max) return text.size();
  // The cut falls inside a character only when a lead byte at most three
  // bytes back, followed by nothing but continuation bytes, owns the byte at
  // max. Stray continuation bytes belong to no character.
  if (!continuation(static_cast<unsigned char>(text[max]))) return max;
  size_t lead = max;
  while (lead > 0 && max - lead < 3 && continuation(static_cast<unsigned char>(text[lead]))) lead--;
  // For the bytes 61 C3 A9 and max 2, lead steps back to 1; 1 + 2 is past 2, so the cut moves to
  // 1. A length of 0 leaves the cut at max.
  return lead + sequenceLength(static_cast<unsigned char>(text[lead])) > max ? lead : max;
}

std::string clockText(time_t wallSeconds) {
  struct tm local {};
  if (!localtime_r(&wallSeconds, &local)) return "00:00:00";
  return format("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

namespace {
std::atomic<double (*)()> monotonicOverride{nullptr};
std::atomic<time_t (*)()> wallOverride{nullptr};
}  // namespace

double nowSeconds() {
  // The pointer is loaded once, so the one tested is the one called.
  if (auto source = monotonicOverride.load()) return source();
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 1e9;
}

time_t wallSeconds() {
  if (auto source = wallOverride.load()) return source();
  return time(nullptr);
}

void setClockOverride(double (*monotonic)(), time_t (*wall)()) {
  monotonicOverride = monotonic;
  wallOverride = wall;
}

double distanceKm(double lat1, double lon1, double lat2, double lon2) {
  const double rad = 0.017453292519943295;
  double dLat = (lat2 - lat1) * rad, dLon = (lon2 - lon1) * rad;
  double s1 = std::sin(dLat / 2), s2 = std::sin(dLon / 2);
  double a = s1 * s1 + std::cos(lat1 * rad) * std::cos(lat2 * rad) * s2 * s2;
  // Rounding can lift the root just above 1, where asin gives NaN. One degree of latitude gives
  // 12742 * 0.0087266, about 111.2 km.
  return 12742.0 * std::asin(std::min(std::sqrt(a), 1.0));
}

void makeDirs(const std::string& path, unsigned mode) {
  // "/a/b" makes "/a", then "/a/b". Starting at 1 keeps a leading slash from producing an empty
  // name.
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), mode);
}

FILE* openFile(const std::string& path, const char* mode) {
  std::string withCloexec = std::string(mode) + "e";
  return fopen(path.c_str(), withCloexec.c_str());
}

std::string canonicalPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string result = resolved;
  std::free(resolved);
  return result;
}

bool replaceFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

void sleepMs(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void keepLibrariesLoaded() {
  std::vector<std::string> names;
  // The callback only collects names; dlopen runs after the walk, not from inside it. Returning 0
  // continues the walk.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  // RTLD_NOLOAD maps nothing new, and RTLD_NODELETE marks the library already loaded, so the
  // handle need not be kept.
  for (const auto& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

int openRegularFile(const std::string& path, uint64_t* size) {
  int fd;
  // O_NONBLOCK lets a FIFO open without a writer, and O_NOCTTY keeps a terminal from becoming the
  // controlling one.
  do fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info {};
  // The type is checked on the open descriptor, so a path swapped after the open cannot change the
  // answer.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  if (size) *size = static_cast<uint64_t>(info.st_size);
  return fd;
}

bool readFile(const std::string& path, std::string& out, size_t maxBytes) {
  uint64_t size = 0;
  int fd = openRegularFile(path, &size);
  if (fd < 0) return false;
  std::string data;
  // The reported size only refuses early and sizes the buffer; the loop reads until end of file.
  // data never exceeds maxBytes, so the subtraction below cannot wrap.
  bool ok = size <= maxBytes;
  if (ok) data.reserve(static_cast<size_t>(size));
  char chunk[65536];
  while (ok) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) break;
    // A read error, or a file that grew past the bound while it was read.
    ok = n > 0 && static_cast<size_t>(n) <= maxBytes - data.size();
    if (ok) data.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  if (ok) out = std::move(data);
  return ok;
}

bool writeFile(const std::string& path, const std::string& data, unsigned mode) {
  int fd;
  do fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  // write may take only part of the data, so each pass resumes at done. A result of 0 counts as
  // failure instead of looping forever.
  while (ok && done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  // close runs after a failure too, to release the descriptor, and its own error also fails the
  // call.
  if (close(fd) != 0) ok = false;
  return ok;
}

std::string printableText(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t length = 0;
    if (c >= 0x20 && c <= 0x7E)
      length = 1;
    else if (c >= 0xC2 && c <= 0xDF)
      length = 2;
    else if (c >= 0xE0 && c <= 0xEF)
      length = 3;
    else if (c >= 0xF0 && c <= 0xF4)
      length = 4;
    // The remaining length is tested first, so the loop below cannot read past the end.
    bool whole = length > 0 && n - i >= length;
    for (size_t k = 1; whole && k < length; ++k)
      whole = continuation(static_cast<unsigned char>(bytes[i + k]));
    if (whole) {
      out.append(bytes, i, length);
      i += length;
    } else {
      // Only one byte is consumed, so the next is judged afresh: C3 41 becomes ".A".
      out.push_back('.');
      ++i;
    }
  }
  return out;
}
