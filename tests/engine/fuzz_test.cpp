// Mutated input through the engine's entry points: frames heard on the TNC
// link, lines from the APRS-IS server, and what KISS and AGW clients send.
// Nothing may crash or read out of bounds (the sanitizers watch), every
// store keeps its bound, and what the engine sends stays well formed: one
// line per APRS-IS send, whole KISS frames towards the radio, own packets
// without line ends, and AGW replies of the length their header gives.
// Fixed seeds keep each run the same.
#include <gtest/gtest.h>

#include <memory>

#include "aprs/ax25.h"
#include "aprs/kiss.h"
#include "engine/core.h"
#include "tests/support/agw_client.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fuzzer.h"

namespace {

// Packets of every kind the engine reacts to: positions, objects, status,
// messages to the station (numbered, acknowledged, rejected), bulletins,
// third-party packets, and paths for the digipeater and the iGate.
const char* kLines[] = {
    "N0ABC>APRS,WIDE1-1,WIDE2-1:!4903.50N/07201.75W-Test",
    "N0ABC-9>S32U6T,WIDE1*,WIDE2-1:`(_fn\"Oj/]\"4-}=",
    "N0DEF>APRS,RELAY,TEST:=/5L!!<*e7>7P[comment",
    "N0DEF>APRS,N0ME-1,WIDE2-2:>status text",
    "N0GHI>APRS,WIDE3-3:;LEADER   *092345z4903.50N/07201.75W>088/036",
    "N0GHI>APRS:;LEADER   _092345z4903.50N/07201.75W>",
    "N0GHI>APRS:)AID #2!4903.50N/07201.75WA",
    "N0JKL>APRS,WIDE1-1::N0ME-1   :hello there{12",
    "N0JKL>APRS::N0ME-1   :ack1",
    "N0JKL>APRS::N0ME-1   :rej2",
    "N0JKL>APRS::N0ME-1   :reply-ack{34}5",
    "N0JKL>APRS::BLN1     :bulletin text",
    "N0MNO>APRS,TCPIP*,qAC,T2TEST::N0PEER   :from the net{7",
    "N0MNO>APRS,qAX,N0ME-1:>gated before",
    "N0MNO>APRS,NOGATE:!4903.50N/07201.75W-x",
    "N0MNO>APRS:}N0XYZ>APRS,TCPIP,N0MNO*:!4903.50N/07201.75W-inner",
    "N0MNO>APRS:}N0XYZ>APRS,TCPIP*::N0ME-1   :inner message{9",
    "N0PQR>APRS:T#005,199,000,255,073,123,01101001",
    "N0PQR>APRS:?APRS?",
    "N0ME-1>APZSKV,WIDE1-1:>own echo",
};

// Server lines besides packets.
const char* kComments[] = {
    "# logresp N0ME-1 verified, server T2TEST",
    "# logresp N0ME-1 unverified, server T2TEST",
    "# aprsc 2.1.19",
};

// The DataLen field of the AGW frame starting at at.
uint64_t agwDataLength(const std::string& bytes, size_t at) {
  uint64_t length = 0;
  for (int i = 3; i >= 0; i--) length = length << 8 | static_cast<unsigned char>(bytes[at + 28 + i]);
  return length;
}

struct EngineFuzz : ::testing::Test {
  EngineFuzz() {
    Config& c = core.config;
    c.callsign = "N0ME";
    c.ssid = 1;
    c.txEnable = true;
    c.mode = kModeClientDigi;
    c.tnc = kTncKissTcp;
    c.isEnable = true;
    c.gateRfToIs = true;
    c.gateIsToRf = true;
    c.digiAliases = "RELAY,TEST";
    // Both routes count as up without sockets: what the engine sends waits
    // in their queues, where checkSent reads it.
    core.tncClient.state = 2;
    core.isClient.state = 2;
    core.isVerified = true;
  }

  // A packet line, often one of the known ones mutated.
  std::string line() {
    return f.below(5) == 0 ? f.randomBytes(120) : f.mutate(kLines[f.below(std::size(kLines))]);
  }
  // The AX.25 frame of a line, or the bytes of a mutated frame.
  std::string frame() {
    Packet packet;
    std::string bytes;
    std::string text = kLines[f.below(std::size(kLines))];
    if (f.below(2) == 0) text = f.mutate(text);
    if (!ax25::parseTnc2(text, packet) || !ax25::encode(packet, bytes)) return f.randomBytes(100);
    return f.below(3) == 0 ? f.mutate(bytes) : bytes;
  }

  // fromClients: the frames towards the radio are a client's own, sent on
  // unchanged, so only their framing is the engine's.
  void checkSent(bool fromClients = false) {
    // APRS-IS: whole lines, each one a TNC2 packet, with no CR, LF or NUL inside.
    std::string& lines = core.isClient.tx;
    ASSERT_TRUE(lines.empty() || (lines.size() >= 2 && lines.compare(lines.size() - 2, 2, "\r\n") == 0));
    size_t start = 0;
    for (size_t end; (end = lines.find("\r\n", start)) != std::string::npos; start = end + 2) {
      std::string sent = lines.substr(start, end - start);
      ASSERT_EQ(sent.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << sent;
      Packet packet;
      ASSERT_TRUE(ax25::parseTnc2(sent, packet)) << sent;
    }
    lines.clear();
    // The radio: whole KISS data frames; own packets carry no line end or NUL.
    kiss::Deframer deframer;
    for (const std::string& kissFrame : deframer.feed(core.tncClient.tx)) {
      ASSERT_EQ(kissFrame[0], 0);
      Packet packet;
      if (fromClients || !ax25::decode(kissFrame.substr(1), packet) || packet.source != "N0ME-1" ||
          packet.info[0] == '}')
        continue;
      ASSERT_EQ(packet.info.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << packet.info;
    }
    ASSERT_TRUE(deframer.buffer.empty());
    core.tncClient.tx.clear();
  }

  void checkBounds() {
    ASSERT_LE(core.logLines.size(), Core::maxLogLines);
    ASSERT_LE(core.messages.size(), Core::maxMessages);
    ASSERT_LE(core.packetEvents.size(), Core::maxPacketEvents);
    for (const auto& [call, station] : core.stations) {
      ASSERT_EQ(station.call, call);
      ASSERT_LE(station.track.size(), Core::maxTrack);
    }
  }

  // Moves the clock on now and then, so that duplicate filters let repeats through.
  void passTime() {
    if (f.below(4) == 0) clock.advance(static_cast<double>(f.below(40)));
  }

  FakeClock clock;
  Fuzzer f{20250101};
  Core core;
};

TEST_F(EngineFuzz, FramesHeardOnTheRadio) {
  // A KISS and an AGW client that take everything, so that every heard
  // frame is also copied to them.
  auto& kissClient = core.kissServer.clients.emplace_back(std::make_unique<net::TcpServer::Client>());
  kissClient->id = 1;
  auto& agwClient = core.agwServer.clients.emplace_back(std::make_unique<net::TcpServer::Client>());
  agwClient->id = 2;
  core.agwClients[2] = Core::AgwFlags{true, true};
  for (int i = 0; i < 20000; i++) {
    core.onRfFrame(frame());
    ASSERT_NO_FATAL_FAILURE(checkSent());
    ASSERT_NO_FATAL_FAILURE(checkBounds());
    kissClient->tx.clear();
    agwClient->tx.clear();
    passTime();
  }
  // The paths were reached, not only the decoders' refusals.
  EXPECT_GT(core.rfRx, 8000);
  EXPECT_GT(core.digipeated, 1000);
  EXPECT_GT(core.gatedToIs, 3000);
}

TEST_F(EngineFuzz, LinesFromAprsIs) {
  // A station heard on the radio now and then, so that messages to it are
  // gated to the radio.
  Packet local;
  std::string localFrame;
  ASSERT_TRUE(ax25::parseTnc2("N0PEER>APRS,WIDE1*:>on the air", local) && ax25::encode(local, localFrame));
  for (int i = 0; i < 20000; i++) {
    if (i % 50 == 0) core.onRfFrame(localFrame);
    core.isVerified = true;
    std::string text = f.below(8) == 0 ? f.mutate(kComments[f.below(std::size(kComments))]) : line();
    if (f.below(20) == 0) text += std::string(f.below(6000), 'x');  // now and then a long one
    // Whole lines with CR LF or LF, and now and then a piece of one.
    text += f.below(10) == 0 ? "" : f.below(2) == 0 ? "\r\n" : "\n";
    core.isClient.rx += text;
    core.takeIsLines(clock.now());
    ASSERT_LE(core.isClient.rx.size(), 4096u);
    ASSERT_NO_FATAL_FAILURE(checkSent());
    ASSERT_NO_FATAL_FAILURE(checkBounds());
    passTime();
  }
  EXPECT_GT(core.isRx, 5000);
  EXPECT_GT(core.gatedToRf, 50);
}

TEST_F(EngineFuzz, WhatKissClientsSend) {
  net::TcpServer::Client client;
  client.id = 1;
  for (int i = 0; i < 20000; i++) {
    std::string stream = kiss::encode(frame(), static_cast<int>(f.below(3)), f.below(8) == 0 ? 1 : 0);
    if (f.below(3) == 0) stream = f.mutate(stream);
    client.rx = stream;
    core.serveKissClient(client);
    ASSERT_TRUE(client.rx.empty());
    ASSERT_LE(core.kissClients[1].buffer.size(), kiss::kMaxFrame);
    ASSERT_NO_FATAL_FAILURE(checkSent(true));
    ASSERT_NO_FATAL_FAILURE(checkBounds());
  }
  EXPECT_GT(core.rfTx, 5000);
}

TEST_F(EngineFuzz, WhatAgwClientsSend) {
  const char kKinds[] = "GRXYygmkKMVCvDdHPx\0Z";
  net::TcpServer::Client client;
  client.id = 1;
  for (int i = 0; i < 20000; i++) {
    char kind = kKinds[f.below(sizeof kKinds - 1)];
    std::string data;
    if (kind == 'K') {
      data = std::string(1, '\0') + frame();
    } else if (kind == 'V') {
      size_t count = f.below(10);
      data = std::string(1, static_cast<char>(count));
      for (size_t n = 0; n < count; n++) data += f.mutate(std::string("WIDE2-2\0\0\0", 10));
      data += f.mutate(">via digipeaters");
    } else {
      data = f.randomBytes(f.below(4) == 0 ? 300 : 30);
    }
    std::string request = agwBytes(kind, f.mutate("N0ME-1"), f.mutate("APRS"), data, 0);
    if (f.below(3) == 0) request = f.mutate(request);
    client.rx += request;
    client.dead = false;
    core.serveAgwClient(client);
    // Left over: at most the start of one frame, unless the client was dropped.
    if (!client.dead && client.rx.size() >= 36) {
      uint64_t length = agwDataLength(client.rx, 0);
      ASSERT_GT(36 + length, client.rx.size());
      ASSERT_LE(length, 4096u);
    }
    if (client.dead) client.rx.clear();
    // Every reply is whole: a header and the data length it gives.
    for (size_t at = 0; at < client.tx.size();) {
      ASSERT_GE(client.tx.size() - at, 36u);
      at += 36 + agwDataLength(client.tx, at);
      ASSERT_LE(at, client.tx.size());
    }
    client.tx.clear();
    ASSERT_NO_FATAL_FAILURE(checkSent(true));
    ASSERT_NO_FATAL_FAILURE(checkBounds());
  }
  EXPECT_GT(core.rfTx, 200);
}

}  // namespace
