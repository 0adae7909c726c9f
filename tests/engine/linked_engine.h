// An engine under test with its two routes on peers of the test's own, both
// on 127.0.0.1: the KISS TNC at the far end of its radio link (tnc 1) and the
// APRS-IS server it logs in to. The test reads what went out on either side
// and feeds frames in from the radio side. Waits run on the real clock (the
// sockets), so the engine's own clock can stay a FakeClock of the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "aprs/ax25.h"
#include "aprs/kiss.h"
#include "engine/core.h"
#include "tests/support/fake_clock.h"
#include "tests/support/loopback_peer.h"

// The packet of a TNC2 line (the test fails when it is not one).
inline Packet packetOf(const std::string& tnc2) {
  Packet packet;
  EXPECT_TRUE(ax25::parseTnc2(tnc2, packet)) << tnc2;
  return packet;
}

// The AX.25 frame of a TNC2 line (the test fails when it has none).
inline std::string frameOf(const std::string& tnc2) {
  std::string frame;
  EXPECT_TRUE(ax25::encode(packetOf(tnc2), frame)) << tnc2;
  return frame;
}

// Event-log lines of a kind (any kind for -1) whose text is text.
inline int loggedLines(const Core& core, const std::string& text, int kind = -1) {
  int n = 0;
  for (const Core::LogLine& line : core.logLines) n += line.text == text && (kind < 0 || line.kind == kind);
  return n;
}

struct LinkedEngine {
  // An engine of callsign-ssid that may transmit, with both routes off.
  LinkedEngine(const std::string& callsign, int ssid) {
    core.config.callsign = callsign;
    core.config.ssid = ssid;
    core.config.txEnable = true;
    core.config.tnc = kTncNone;
    core.config.isEnable = false;
  }
  ~LinkedEngine() { core.stop(); }
  LinkedEngine(const LinkedEngine&) = delete;
  LinkedEngine& operator=(const LinkedEngine&) = delete;

  // Starts the engine with the chosen routes and waits until they are up:
  // the TNC link connected, and the APRS-IS login answered (verified or not).
  bool up(bool rf, bool aprsIs, bool verified = true) {
    core.config.tnc = rf ? 1 : 3;
    core.config.kissHost = "127.0.0.1";
    core.config.kissPort = tnc.port;
    core.config.isEnable = aprsIs;
    core.config.isHost = "127.0.0.1";
    core.config.isPort = is.port;
    core.start();
    tick();
    if (rf && !(tnc.accept() && until([&] { return core.tncClient.state == 2; }))) return false;
    if (aprsIs) {
      if (!is.accept() || !until([&] { return core.isLoginSent; }) || !waitIs(0)) return false;
      std::string id = core.config.stationId();
      is.send("# logresp " + id + (verified ? " verified" : " unverified") + ", server T2TEST\r\n");
      auto answered = [&] {
        for (const Core::LogLine& line : core.logLines)
          if (line.text.find("logresp") != std::string::npos) return true;
        return false;
      };
      if (!until(answered) || core.isVerified != verified) return false;
    }
    return true;
  }

  // One engine tick, then whatever reached the peers is collected.
  void tick() {
    core.tick();
    collect();
  }
  // Ticks until condition holds, at most 10 s of real time.
  bool until(const std::function<bool()>& condition) {
    return waitReal(condition, 10, [&] { tick(); });
  }
  // Ticks until the TNC has received more than count frames, or the server
  // more than count lines after the login.
  bool waitRf(size_t count) {
    return until([&] { return frames.size() > count; });
  }
  bool waitIs(size_t count) {
    return until([&] { return isLines.size() + (login.empty() ? 0 : 1) > count; });
  }

  // A frame heard on the radio: sent by the TNC, ticked until received.
  bool hearRf(const std::string& tnc2) {
    std::string frame;
    if (!ax25::encode(packetOf(tnc2), frame)) return false;
    return hearFrame(frame);
  }
  bool hearFrame(const std::string& frame) {
    int32_t before = core.rfRx;
    return tnc.send(kiss::encode(frame, 0, 0)) && until([&] { return core.rfRx > before; });
  }
  // A line from the APRS-IS server, ticked until received.
  bool hearIs(const std::string& line) {
    int32_t before = core.isRx;
    return is.send(line + "\r\n") && until([&] { return core.isRx > before; });
  }

  // The frames that went on the air, as TNC2 text, oldest first.
  std::vector<std::string> onAir() const {
    std::vector<std::string> out;
    for (const std::string& frame : frames) {
      Packet packet;
      out.push_back(ax25::decode(frame, packet) ? ax25::formatTnc2(packet) : "(undecodable)");
    }
    return out;
  }

  void collect() {
    tnc.receive();
    for (const std::string& frame : tncFrames.feed(tnc.received)) frames.push_back(frame.substr(1));
    tnc.received.clear();
    is.receive();
    for (size_t lf; (lf = is.received.find("\r\n")) != std::string::npos; is.received.erase(0, lf + 2)) {
      std::string line = is.received.substr(0, lf);
      if (login.empty())
        login = line;
      else
        isLines.push_back(line);
    }
  }

  Core core;
  LoopbackListener tnc;  // the TNC at the far end of the radio link
  LoopbackListener is;   // the APRS-IS server
  kiss::Deframer tncFrames;
  std::vector<std::string> frames;   // AX.25 frames the TNC received, oldest first
  std::string login;                 // the first line the server received
  std::vector<std::string> isLines;  // the lines after it, without CR LF
};

// A shared radio frequency between engines: every frame one of them sends
// is heard by all the others.
struct KissChannel {
  explicit KissChannel(std::vector<LinkedEngine*> engines)
      : stations(std::move(engines)), delivered(stations.size()) {}

  // One tick of every engine; then each frame sent since is heard by the others.
  void tick() {
    for (LinkedEngine* s : stations) s->tick();
    for (size_t i = 0; i < stations.size(); ++i) {
      for (; delivered[i] < stations[i]->frames.size(); ++delivered[i]) {
        for (size_t j = 0; j < stations.size(); ++j)
          if (j != i) stations[j]->tnc.send(kiss::encode(stations[i]->frames[delivered[i]], 0, 0));
      }
    }
  }
  bool until(const std::function<bool()>& condition) {
    return waitReal(condition, 10, [&] { tick(); });
  }

  std::vector<LinkedEngine*> stations;
  std::vector<size_t> delivered;  // frames of each station handed to the others
};
