// Decoding speed of heard packets: TNC2 text through ax25::parseTnc2 and
// aprs::parse, over a generated mix like an APRS-IS feed (positions plain,
// compressed and Mic-E, objects, items, messages, status, weather,
// relayed packets). Prints packets per second on one thread.
//
//   aprs_decode [seconds per measurement, default 2]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "aprs/aprs.h"
#include "aprs/tnc2.h"
#include "common/util.h"

namespace {

// The fixed seed repeats the same corpus on each run of one build, so speeds can be compared.
// Another standard library may draw other values from the same seed.
std::mt19937 rng(1);

// Both ends are included, which is why pick passes N - 1.
int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
double uniformReal(double low, double high) { return std::uniform_real_distribution<double>(low, high)(rng); }
template <size_t N>
const char* pick(const char* const (&items)[N]) {
  return items[uniform(0, N - 1)];
}

const char* const kComments[] = {"",
                                 "PHG5132/Digipeater Gunung Gede",
                                 "Mobile 144.390MHz",
                                 "iGate RX only, 73 de YB0",
                                 "/A=000312 Kantor",
                                 "Hello from the road",
                                 "APRS Skelvo"};
const char* const kPaths[] = {"WIDE1-1,WIDE2-1", "WIDE2-2", "TCPIP*,qAC,T2JAKARTA",
                              "YB0ABC-10*,WIDE2-1,qAR,YC1XYZ", ""};

std::string call() {
  static const char* const kPrefixes[] = {"YB0", "YC1", "YD2", "N0", "W1", "DL1", "JA1", "VK2"};
  std::string c = pick(kPrefixes);
  for (int i = 0; i < 3; i++) c += static_cast<char>('A' + uniform(0, 25));
  // Two calls in three get an SSID; 0 is not drawn because address text leaves it out.
  if (uniform(0, 2) > 0) c += "-" + std::to_string(uniform(1, 15));
  return c;
}

std::string header(const std::string& destination) {
  std::string path = pick(kPaths);
  // An empty path drops its comma as well, otherwise the line would carry a digipeater entry
  // without a call.
  return call() + ">" + destination + (path.empty() ? "" : "," + path) + ":";
}

// Writes value as base-91 digits, the most significant first, each shifted to start at "!". With 3
// digits, 10000 gives 1, 18, 81 and so the characters "3r after the shift. The buffer allows 4
// digits, value must not be negative, and anything from 91^digits up loses its high part.
void base91(std::string& out, long value, int digits) {
  char buffer[4];
  for (int i = digits - 1; i >= 0; i--) {
    buffer[i] = static_cast<char>('!' + value % 91);
    value /= 91;
  }
  out.append(buffer, digits);
}

std::string compressed(double lat, double lon) {
  std::string text = "/";
  // Both scaled values fit four digits, whose limit is 91^4 = 68574961: latitude -60 gives 380926
  // * 150 = 57138900 and longitude 179 gives 190463 * 359 = 68376217.
  base91(text, std::lround(380926 * (90 - lat)), 4);
  base91(text, std::lround(190463 * (180 + lon)), 4);
  text += '>';
  text += static_cast<char>('!' + uniform(0, 89));  // course
  text += static_cast<char>('!' + uniform(0, 40));  // speed
  text += 'C';
  return text + pick(kComments);
}

// Mic-E: latitude digits and flags in the destination, the rest in the info.
std::string micE(double lat, double lon) {
  // Latitude in hundredths of a minute: 6.5 degrees is 39000, which prints as 06, 30 and 00. The
  // sign is dropped here and returns as a flag in the fourth character.
  int hundredths = static_cast<int>(std::fabs(lat) * 6000);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d%02d%02d", hundredths / 6000, (hundredths % 6000) / 100,
                hundredths % 100);
  int degrees = static_cast<int>(std::fabs(lon));
  // The longitude byte covers only part of the range, so degrees below 10 and from 100 up are sent
  // with the +100 flag.
  bool offset = degrees >= 100 || degrees < 10;
  std::string dest = digits;
  // Moving a digit from "0".."9" to "P".."Y" sets the flag of its position and keeps the digit:
  // here north, below the longitude offset and west.
  if (lat >= 0) dest[3] = static_cast<char>(dest[3] - '0' + 'P');
  if (offset) dest[4] = static_cast<char>(dest[4] - '0' + 'P');
  if (lon < 0) dest[5] = static_cast<char>(dest[5] - '0' + 'P');
  dest[0] = static_cast<char>(dest[0] - '0' + 'P');  // message bits

  int minutes = static_cast<int>((std::fabs(lon) - degrees) * 6000);
  // Keeps d within 10..99. Degrees 5 becomes 95, 105 becomes 85, 150 becomes 50 and 45 stays 45;
  // the ranges do not collide because the first three carry the offset flag.
  int d = degrees < 10                      ? degrees + 90
          : degrees >= 100 && degrees < 110 ? degrees - 100 + 80
                                            : degrees - (offset ? 100 : 0);
  int knots = uniform(0, 120), course = uniform(0, 359);
  std::string info = "`";
  info += static_cast<char>(d + 28);
  // Minutes below 10 are sent 60 higher, so 5 becomes 65 + 28 = 93.
  info += static_cast<char>(minutes / 100 < 10 ? minutes / 100 + 60 + 28 : minutes / 100 + 28);
  info += static_cast<char>(minutes % 100 + 28);
  info += static_cast<char>(knots / 10 + 28);
  // Shares one byte between the units of the speed and the hundreds of the course. 57 knots on
  // course 231 gives the three bytes 5 + 28 = 33, 70 + 2 + 28 = 100 and 31 + 28 = 59.
  info += static_cast<char>((knots % 10) * 10 + course / 100 + 28);
  info += static_cast<char>(course % 100 + 28);
  info += ">/]";
  // Mic-E altitude in metres, counted from 10000 below sea level and closed by the "}" that
  // follows; this range means 0 to 2000 m.
  base91(info, uniform(10000, 12000), 3);
  info += "}Mobile=";
  return header(dest) + info;
}

std::vector<std::string> corpus(size_t count) {
  std::vector<std::string> lines;
  while (lines.size() < count) {
    double lat = uniformReal(-60, 70), lon = uniformReal(-179, 179);
    // The limits below are cumulative percentages: 30 plain positions, 15 compressed, 20 Mic-E, 7
    // objects, 3 items, 10 messages, 7 status, 5 weather and 3 relayed.
    int kind = uniform(0, 99);
    if (kind < 30) {
      std::string comment = uniform(0, 1) ? format("%03d/%03d", uniform(0, 359), uniform(0, 80)) : "";
      lines.push_back(header("APRS") +
                      aprs::formatPosition(lat, lon, '/', '>', comment + pick(kComments), true));
    } else if (kind < 45) {
      lines.push_back(header("APZSKV") + "!" + compressed(lat, lon));
    } else if (kind < 65) {
      lines.push_back(micE(lat, lon));
    } else if (kind < 72) {
      // The first character is cut off because the object line brings its own type character and
      // time.
      std::string pos = aprs::formatPosition(lat, lon, '/', 'E', "Event", false).substr(1);
      lines.push_back(header("APRS") + format(";%-9s*%06dz", "NET-EV", uniform(0, 235959)) + pos);
    } else if (kind < 75) {
      lines.push_back(header("APRS") + ")AID#" + std::to_string(uniform(1, 99)) + "!" +
                      aprs::formatPosition(lat, lon, '/', 'A', "", false).substr(1));
    } else if (kind < 85) {
      // Three in four are messages, the rest acknowledgements.
      std::string text = uniform(0, 3) ? aprs::formatMessage(call(), "Selamat pagi, apa kabar?", "12")
                                       : aprs::formatAck(call(), std::to_string(uniform(1, 99999)));
      lines.push_back(header("APRS") + text);
    } else if (kind < 92) {
      lines.push_back(header("APRS") + ">Net tonight 20:00 on 145.500");
    } else if (kind < 97) {
      lines.push_back(
          header("APRS") + "@092345z" +
          aprs::formatPosition(lat, lon, '/', '_', "220/004g005t077r000p000P000h50b09900", false).substr(1));
    } else {
      // The relayed packet is a complete TNC2 line inside the information field; its own ">" and
      // ":" do no harm, as the outer header ends at the first colon.
      lines.push_back(header("APRS") + "}" + call() + ">APRS,TCPIP," + call() +
                      "*:" + aprs::formatPosition(lat, lon, '/', '-', "relayed", false));
    }
  }
  return lines;
}

using Clock = std::chrono::steady_clock;

// Runs decodeAll over the corpus until at least seconds have passed;
// returns packets per second.
template <typename Decode>
double measure(const std::vector<std::string>& lines, double seconds, Decode decode, long& checksum) {
  size_t packets = 0;
  auto start = Clock::now();
  double elapsed = 0;
  do {
    // Summing a value from each decode makes the results count, so the compiler cannot drop the
    // work being timed.
    for (const std::string& line : lines) checksum += decode(line);
    packets += lines.size();
    // The clock is read once per pass over the corpus, which keeps its cost out of the figure; at
    // least one pass runs, and the last may overshoot the time.
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return packets / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 2;
  // Written as a negation so that NaN also falls back to 2, like zero, negative numbers and text
  // that atof reads as 0.
  if (!(seconds > 0)) seconds = 2;
  std::vector<std::string> lines = corpus(20000);

  // Check the mix once: every line must read as TNC2 and most must decode.
  int types[10] = {};
  for (const std::string& line : lines) {
    Packet p;
    if (!ax25::parseTnc2(line, p)) {
      std::fprintf(stderr, "bad corpus line: %s\n", line.c_str());
      return 1;
    }
    // The type indexes the counters directly, so its values must stay below 10.
    types[aprs::parse(p).type]++;
  }
  std::printf(
      "corpus: %zu lines; none %d, position %d, mic-e %d, object %d, item %d, message %d, status %d, "
      "weather %d\n",
      lines.size(), types[aprs::None], types[aprs::Position], types[aprs::MicE], types[aprs::Object],
      types[aprs::Item], types[aprs::Message], types[aprs::Status], types[aprs::Weather]);

  long checksum = 0;
  // Both records live across all lines, so their strings can keep their storage from one packet to
  // the next.
  Packet packet;
  aprs::Decoded decoded;
  double reused = measure(
      lines, seconds,
      [&](const std::string& line) {
        // The result can be ignored: every line already passed this parser in the check above.
        ax25::parseTnc2(line, packet);
        aprs::parse(packet, decoded);
        return static_cast<long>(decoded.type) + static_cast<long>(decoded.comment.size());
      },
      checksum);
  double fresh = measure(
      lines, seconds,
      [&](const std::string& line) {
        ax25::parseTnc2(line, packet);
        // Only the decoded record is new for each line; packet is still reused, so the two figures
        // differ by the cost of a fresh record.
        aprs::Decoded d = aprs::parse(packet);
        return static_cast<long>(d.type) + static_cast<long>(d.comment.size());
      },
      checksum);
  std::printf("parseTnc2 + aprs::parse into a kept record: %.0f packets/s\n", reused);
  std::printf("parseTnc2 + aprs::parse into a fresh record: %.0f packets/s\n", fresh);
  // Printing the sum makes it an observable result. It grows with the number of passes, so it
  // varies between runs.
  std::printf("(checksum %ld)\n", checksum);
  return 0;
}
