// A small AGWPE client for tests, written from the protocol itself rather
// than from the station's server code, so that it can be proved against
// Dire Wolf's AGW port first and then pointed at the station's own server.
//
// Every frame, both ways, is a 36-byte header (port, DataKind at byte 4, PID
// at byte 6, CallFrom at 8 and CallTo at 18 as NUL-padded 10-byte fields,
// DataLen as a little-endian uint32 at 28) followed by DataLen bytes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/loopback_peer.h"

// One AGWPE frame, fields as they stand in the header.
struct AgwMessage {
  char kind = 0;
  int port = 0;
  int pid = 0;
  std::string from;  // CallFrom up to its first NUL
  std::string to;    // CallTo up to its first NUL
  std::string data;
};

// The bytes of a frame: the calls are written as given, at most 10 bytes
// each; DataLen is dataLength when it is not negative, else data's length.
std::string agwBytes(char kind, const std::string& from = "", const std::string& to = "",
                     const std::string& data = "", int pid = 0, long long dataLength = -1);

// A monitor ("U") text taken apart: " 1:Fm FROM To TO [Via A,B] <UI pid=F0
// Len=N [PF=0] >[hh:mm:ss]" CR, the information field, CR, NUL.
struct AgwMonitorText {
  std::string from, to;
  std::vector<std::string> via;  // as written, "*" marks kept
  int length = -1;               // the Len= value
  std::string time;              // between "[" and "]"
  std::string info;
};
// False when data is not a monitor text of that form.
bool parseAgwMonitor(const std::string& data, AgwMonitorText& text);

struct AgwClient {
  bool connect(int port, int receiveBuffer = 0) { return link.connect(port, receiveBuffer); }
  bool send(char kind, const std::string& from = "", const std::string& to = "",
            const std::string& data = "") {
    return link.send(agwBytes(kind, from, to, data));
  }
  // Receives, running step before each look, until count frames have come
  // in all (frames.size() >= count); at most seconds.
  bool waitFrames(size_t count, const std::function<void()>& step = {}, double seconds = 10);
  // Takes the complete frames out of what has been received.
  void parse();
  // Frames of a kind received so far.
  std::vector<AgwMessage> framesOf(char kind) const;

  LoopbackClient link;
  std::vector<AgwMessage> frames;  // every complete frame received, oldest first
};
