// Packets per second through Core::receive for an APRS-IS-like stream:
// many distinct stations (so the station table stays full at its bound and
// drops a record for most packets), a mix of uncompressed, compressed and
// Mic-E positions, objects, status reports, messages to other stations and
// weather and telemetry lines, all with APRS-IS paths.
//
//   bench/receive [seconds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "aprs/tnc2.h"
#include "common/util.h"
#include "engine/core.h"

namespace {

// The fixed seed makes every run of one build replay the same stream, so figures from two runs can
// be compared.
std::mt19937 generator(20261219);

int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator); }

// Turns a number into a station name, the same one each time. Letters are base-26 digits, lowest
// first, and what is left goes to the SSID: 20000 gives N, 0, G, P, D and a rest of 1, so
// "N0GPD-1". Names stay distinct for n from 0 to 281215 (26 * 26 * 26 * 16 values).
std::string callsign(int n) {
  static const char* prefixes[] = {"N", "K", "W", "YB", "YC", "DL", "G", "VK", "JA", "PY"};
  std::string call = prefixes[n % 10];
  call += static_cast<char>('0' + n % 10);
  for (int i = 0; i < 3; ++i, n /= 26) call += static_cast<char>('A' + n % 26);
  // The loop has divided n by 17576 by now, so the SSID is 0, and left out, for numbers below
  // that.
  int ssid = n % 16;
  return ssid ? call + "-" + std::to_string(ssid) : call;
}

std::string uncompressed() {
  // C++ leaves the order in which these arguments are evaluated open, so another compiler may draw
  // different positions from the same seed.
  std::string info = format("%c%02d%02d.%02d%c/%03d%02d.%02d%c>", pick(0, 1) ? '!' : '=', pick(0, 89),
                            pick(0, 59), pick(0, 99), pick(0, 1) ? 'N' : 'S', pick(0, 179), pick(0, 59),
                            pick(0, 99), pick(0, 1) ? 'E' : 'W');
  switch (pick(0, 2)) {
    case 0: return info + format("%03d/%03d/A=%06d mobile", pick(1, 360), pick(0, 120), pick(0, 9000));
    case 1: return info + "PHG5130 home station";
    default: return info + "APRS client";
  }
}

std::string compressed() {
  std::string info = "!/";
  // 33 to 123 covers the 91 digits of the base-91 coordinates, four for latitude and then four for
  // longitude.
  for (int i = 0; i < 8; ++i) info += static_cast<char>(pick(33, 123));
  info += '>';
  info += static_cast<char>(pick(33, 122));
  info += static_cast<char>(pick(33, 80));
  info += '[';
  return info + "compressed";
}

// Mic-E with a destination that encodes the latitude (north, west).
void micE(std::string& destination, std::string& info) {
  destination.clear();
  destination += static_cast<char>('1' + pick(0, 4));
  destination += static_cast<char>('0' + pick(0, 9));
  destination += static_cast<char>('0' + pick(0, 5));
  destination += static_cast<char>('P' + pick(0, 9));
  destination += static_cast<char>('0' + pick(0, 9));
  destination += static_cast<char>('P' + pick(0, 9));
  int knots = pick(0, 80), course = pick(0, 359);
  info = "`";
  info += static_cast<char>(pick(10, 90) + 28);
  info += static_cast<char>(pick(0, 59) + 28);
  info += static_cast<char>(pick(0, 90) + 28);
  info += static_cast<char>(knots / 10 + 28);
  // Shares one byte between the units of the speed and the hundreds of the course: 57 knots at 234
  // degrees gives 5, 72 and 34 before the 28 is added to each.
  info += static_cast<char>((knots % 10) * 10 + course / 100 + 28);
  info += static_cast<char>(course % 100 + 28);
  info += ">/";
  if (pick(0, 1)) info += "\"4V}";  // altitude
  info += "Mic-E radio";
}

Packet makePacket(int station) {
  std::string source = callsign(station), destination = "APRS", info;
  // The gap between two bounds is a kind's share: 70 - 50 makes about 20 in 100 packets Mic-E.
  int kind = pick(0, 99);
  if (kind < 35) {
    info = uncompressed();
  } else if (kind < 50) {
    info = compressed();
  } else if (kind < 70) {
    micE(destination, info);
  } else if (kind < 78) {
    info = format(";OBJ%05d  *092345z4903.50N/07201.75W>object", pick(0, 499));
  } else if (kind < 86) {
    info = ">status text of the station";
  } else if (kind < 94) {
    std::string to = callsign(pick(0, 50000));
    // The addressee field is nine characters wide, and callsign() returns at most nine, so this
    // pads and cuts nothing off.
    to.resize(9, ' ');
    info = ":" + to + ":hello there{" + std::to_string(pick(1, 999));
  } else if (kind < 97) {
    info = "_10090556c220s004g005t077r000p000P000h50b09900wRSW";
  } else {
    info = "T#005,199,000,255,073,123,01101001";
  }
  std::string line = source + ">" + destination + ",TCPIP*,qAC,T2SERVER:" + info;
  Packet packet;
  ax25::parseTnc2(line, packet);
  return packet;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const int distinctStations = 20000;
  std::vector<Packet> stream;
  stream.reserve(200000);
  // Parsing happens here, outside the timed loop; each station sends about ten packets on average.
  for (int i = 0; i < 200000; ++i) stream.push_back(makePacket(pick(0, distinctStations - 1)));

  Core core;
  // Generated names have three letters after the digit, so no message is addressed to this one.
  core.config.callsign = "N0ME";
  for (const Packet& packet : stream) core.receive(packet, Core::Is);  // fills the table

  auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  long count = 0;
  // The clock is read after whole passes only, so a run may exceed the requested time by up to one
  // pass.
  while (elapsed < seconds) {
    for (const Packet& packet : stream) core.receive(packet, Core::Is);
    count += static_cast<long>(stream.size());
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::printf("receive: %.0f packets per second (%ld packets, %zu records in the station table)\n",
              count / elapsed, count, core.stations.size());
  return 0;
}
