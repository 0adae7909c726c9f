// The APRS-IS client: connect with a growing back-off, log in with the
// callsign, passcode and filter, split the received bytes into lines, read
// the login response and reconnect after 120 s of silence.
#include <algorithm>

#include "aprs/ax25.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"

namespace {

constexpr double kSilenceLimit = 120;      // s without any line before reconnecting
constexpr size_t kMaxLine = 4096;          // bytes kept without a line feed
constexpr int32_t kFirstBackoff = 5;       // s
constexpr int32_t kMaxBackoff = 300;       // s

// A callsign that may stand on the login line: 1 to 6 letters and digits.
// Anything else (blanks, control characters) could change the line.
bool loginCallValid(const std::string& call) { return call.size() <= 6 && lettersAndDigits(call); }

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

std::string Core::isLoginLine() const {
  const Config& c = config;
  bool named = c.callsignSet() && loginCallValid(c.callsign) && c.ssid >= 0 && c.ssid <= 15;
  std::string line = "user " + (named ? c.stationId() : std::string("N0CALL")) + " pass " +
                     std::to_string(named ? c.passcode : -1) + " vers AprsSkelvo 1.0";
  // The filter ends at a line end or NUL: nothing after it reaches the line.
  std::string filter = c.isFilter.substr(0, c.isFilter.find_first_of(std::string("\r\n\0", 3)));
  if (!filter.empty()) line += " filter " + filter;
  return line + "\r\n";
}

void Core::pollIs() {
  if (!config.isEnable) return;
  double now = nowSeconds();

  if (isClient.state != 0) {
    int state = isClient.poll();
    if (state == 2 && !isLoginSent) {
      isClient.send(isLoginLine());
      isLoginSent = true;
      lastIsRx = now;
      log(Info, tr("Terhubung ke APRS-IS ") + config.isHost);
    }

    takeIsLines(now);

    if (state == 0) {
      log(Error, "APRS-IS: " + isClient.error);
    } else if (state == 2 && now - lastIsRx > kSilenceLimit) {
      isClient.close();
      log(Error, tr("APRS-IS timeout, konek ulang"));
    }
  }

  if (isClient.state == 0 && now >= nextIs) {
    isLoginSent = isVerified = isSkippingLine = false;
    int32_t wait = isBackoff;
    isBackoff = std::min(2 * wait, kMaxBackoff);
    nextIs = now + wait;
    isClient.connect(config.isHost, config.isPort);
  }
}

void Core::takeIsLines(double now) {
  // Complete lines; a CR before the LF goes too. The buffer is cut once.
  std::string& rx = isClient.rx;
  size_t start = 0;
  for (size_t lf; (lf = rx.find('\n', start)) != std::string::npos; start = lf + 1) {
    size_t end = lf > start && rx[lf - 1] == '\r' ? lf - 1 : lf;
    lastIsRx = now;
    // A line too long to keep goes whole, also when its line feed came in
    // the same read; so does the rest of one whose start was dropped below.
    if (!isSkippingLine && end - start <= kMaxLine) onIsLine(rx.substr(start, end - start));
    isSkippingLine = false;
  }
  rx.erase(0, start);
  if (rx.size() > kMaxLine) {
    rx.clear();
    isSkippingLine = true;
  } else if (isSkippingLine) {
    rx.clear();
  }
}

void Core::onIsLine(const std::string& line) {
  if (line.empty()) return;
  if (line[0] == '#') {
    if (contains(line, "logresp")) {
      isVerified = contains(line, " verified") && !contains(line, " unverified");
      isBackoff = kFirstBackoff;
      log(Info, line);
    }
    return;
  }
  Packet packet;
  if (ax25::parseTnc2(line, packet) && packet.source != config.stationId()) receive(packet, Is);
}
