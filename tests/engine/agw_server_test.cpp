// The AGW server: request bytes against reply bytes for every kind it
// answers, the monitor and raw switches with the exact monitor text, sending
// UI and raw frames, the connection limits, and an AGW client first proved
// on Dire Wolf's own AGW port that must see the same packets from ours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "common/util.h"
#include "tests/engine/server_test.h"
#include "tests/support/agw_client.h"
#include "tests/support/direwolf_tools.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

std::string le32(uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

std::string withNul(const std::string& text) { return text + '\0'; }

// A version request and its reply, marking the end of what went before.
const std::string kMark = agwBytes('R', "MARK");
const std::string kMarkReply = agwBytes('R', "MARK", "", le32(2005) + le32(127));

struct AgwServerTest : ServerTest {
  AgwServerTest() : ServerTest(true) {}
  // Sends bytes followed by the mark; returns every byte the server sent
  // since the last answer and before the mark's reply (which is taken away).
  std::string answer(AgwClient& client, const std::string& bytes) {
    std::string& got = client.link.received;
    EXPECT_TRUE(client.link.send(bytes + kMark));
    auto marked = [&] {
      return got.size() >= kMarkReply.size() &&
             got.compare(got.size() - kMarkReply.size(), std::string::npos, kMarkReply) == 0;
    };
    client.link.receiveUntil([&] { return marked() || client.link.closed; }, ticking());
    EXPECT_TRUE(marked()) << "no reply to the mark; received " << got.size() << " bytes"
                          << (client.link.closed ? ", then the server closed" : "");
    std::string before = marked() ? got.substr(0, got.size() - kMarkReply.size()) : got;
    got.clear();
    return before;
  }
};

TEST_F(AgwServerTest, RepliesToEveryQueryKind) {
  ASSERT_TRUE(up(false));
  EXPECT_EQ(loggedLines(engine.core, format(tr("AGW server di port %d"), port()), Core::Info), 1);
  AgwClient client;
  ASSERT_TRUE(join(client));

  std::string ports = withNul("1;Port1 APRS Skelvo;");
  std::string zeros10(10, '\0');
  struct Case {
    const char* name;
    int modemBaud;
    std::string request;
    std::string reply;
  };
  const Case cases[] = {
      {"port information", 1200, agwBytes('G'), agwBytes('G', "", "", ports)},
      {"port information with calls", 1200, agwBytes('G', "N0ME-1", "APRS"),
       agwBytes('G', "N0ME-1", "APRS", ports)},
      {"version", 1200, agwBytes('R'), agwBytes('R', "", "", le32(2005) + le32(127))},
      {"register callsign", 1200, agwBytes('X', "N0ME-1"), agwBytes('X', "N0ME-1", "", "\x01")},
      {"frames on a connection", 1200, agwBytes('Y', "N0ME-1", "N0ABC"),
       agwBytes('Y', "N0ME-1", "N0ABC", le32(0))},
      {"frames on the port", 1200, agwBytes('y'), agwBytes('y', "", "", le32(0))},
      {"capabilities at 1200", 1200, agwBytes('g'),
       agwBytes('g', "", "", std::string("\0\xFF", 2) + zeros10)},
      {"capabilities at 300", 300, agwBytes('g'), agwBytes('g', "", "", std::string("\0\xFF", 2) + zeros10)},
      {"capabilities at 9600", 9600, agwBytes('g'), agwBytes('g', "", "", "\x03\xFF" + zeros10)},
      {"calls of 10 characters come back cut to 9", 1200, agwBytes('X', "ABCDEFGHIJ", "0123456789"),
       agwBytes('X', "ABCDEFGHI", "012345678", "\x01")},
      {"calls end at their first NUL", 1200, agwBytes('X', std::string("N0ME\0XYZ", 8)),
       agwBytes('X', "N0ME", "", "\x01")},
      {"port byte and PID of a request are ignored", 1200, "\x03" + agwBytes('y', "", "", "", 0xCF).substr(1),
       agwBytes('y', "", "", le32(0))},
      {"several frames in one read, in order", 1200, agwBytes('y') + agwBytes('X', "A") + agwBytes('G'),
       agwBytes('y', "", "", le32(0)) + agwBytes('X', "A", "", "\x01") + agwBytes('G', "", "", ports)},
      {"monitoring on and off again", 1200, agwBytes('m') + agwBytes('m'), ""},
      {"raw frames on and off again", 1200, agwBytes('k') + agwBytes('k'), ""},
      {"data of 4096 bytes is handled", 1200, agwBytes('G', "", "", std::string(4096, 'd')),
       agwBytes('G', "", "", ports)},
      {"unknown kind with 4096 bytes", 1200, agwBytes('Z', "", "", std::string(4096, 'z')), ""},
      {"raw frame without a frame", 1200, agwBytes('K', "", "", std::string(1, '\0')), ""},
      {"connect", 1200, agwBytes('C', "N0ME-1", "N0ABC"), ""},
      {"connect through digipeaters", 1200, agwBytes('v', "N0ME-1", "N0ABC", "\x01WIDE1-1\0\0\0"), ""},
      {"connected data", 1200, agwBytes('D', "N0ME-1", "N0ABC", "text"), ""},
      {"disconnect", 1200, agwBytes('d', "N0ME-1", "N0ABC"), ""},
      {"heard list", 1200, agwBytes('H'), ""},
      {"login", 1200, agwBytes('P', "", "", std::string(510, '\0')), ""},
      {"unregister", 1200, agwBytes('x', "N0ME-1"), ""},
      {"NUL kind", 1200, agwBytes('\0'), ""},
      {"lower-case letters other than those answered", 1200, agwBytes('a') + agwBytes('z') + agwBytes('c'),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.core.config.modemBaud = c.modemBaud;
    EXPECT_EQ(answer(client, c.request), c.reply);
  }
  // One reply, byte for byte.
  EXPECT_EQ(answer(client, agwBytes('G', "N0ME-1")),
            std::string("\0\0\0\0G\0\0\0N0ME-1\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x15\0\0\0\0\0\0\0", 36) + ports);
  EXPECT_EQ(engine.core.rfTx, 0);
  EXPECT_EQ(server().clients.size(), 1u);
}

TEST_F(AgwServerTest, FramesSplitAcrossReadsAreHandledOnceComplete) {
  ASSERT_TRUE(up(false));
  AgwClient client;
  ASSERT_TRUE(join(client));
  std::string request = agwBytes('X', "N0ME-1", "", "some data");
  for (size_t cut : {1, 20, 35, 36, 40}) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(client.link.send(request.substr(0, cut)));
    ASSERT_TRUE(engine.until([&] { return server().clients[0]->rx.size() == cut; }));
    for (int i = 0; i < 10; ++i) engine.tick();
    client.link.receive();
    EXPECT_EQ(client.link.received, "");
    EXPECT_EQ(answer(client, request.substr(cut)), agwBytes('X', "N0ME-1", "", "\x01"));
  }
}

TEST_F(AgwServerTest, DataLongerThan4096ClosesTheClientAfterWhatCameBefore) {
  ASSERT_TRUE(up(true));
  AgwClient client;
  ASSERT_TRUE(join(client));
  // Closed on the header alone: the 4097 bytes are never awaited. The frame
  // before it stands; nothing after it is handled.
  ASSERT_TRUE(client.link.send(agwBytes('M', "N0ME-1", "APRS", ">before") +
                               agwBytes('M', "N0ME-1", "APRS", "", 0, 4097) + kMark));
  EXPECT_TRUE(client.link.waitClosed(ticking()));
  EXPECT_EQ(client.link.received, "");
  EXPECT_TRUE(engine.until([&] { return server().clients.empty(); }));
  ASSERT_TRUE(engine.waitRf(0));
  EXPECT_EQ(engine.onAir(), std::vector<std::string>{"N0ME-1>APRS:>before"});

  // A DataLen that would wrap a 32-bit sum closes the client too.
  AgwClient other;
  ASSERT_TRUE(join(other));
  ASSERT_TRUE(other.link.send(agwBytes('G', "", "", "", 0, 0xFFFFFFFFll)));
  EXPECT_TRUE(other.link.waitClosed(ticking()));
  EXPECT_EQ(other.link.received, "");
}

TEST_F(AgwServerTest, MonitorAndRawFramesGoOnlyToClientsThatAskedForThem) {
  ASSERT_TRUE(up(true));
  AgwClient asking, silent;
  ASSERT_TRUE(join(asking));
  ASSERT_TRUE(join(silent));
  const std::string heard = "N0ABC>APRS,WIDE1*,WIDE2-1:>123456789";  // 10 bytes of information
  const std::string frame = frameOf(heard);
  const std::string monitor = agwBytes('U', "N0ABC", "APRS",
                                       withNul(" 1:Fm N0ABC To APRS Via WIDE1*,WIDE2-1 <UI pid=F0 Len=10 >[" +
                                               clockText(clock.wall()) + "]\r>123456789\r"),
                                       0xF0);
  const std::string raw = agwBytes('K', "N0ABC", "APRS", '\0' + frame);

  // A new client receives nothing until it asks.
  ASSERT_TRUE(engine.hearRf(heard));
  EXPECT_EQ(answer(asking, ""), "");
  EXPECT_EQ(answer(silent, ""), "");

  struct Step {
    const char* name;
    std::string switches;  // sent first
    std::string expected;  // then, for the heard packet
  };
  const Step steps[] = {
      {"monitoring", agwBytes('m'), monitor},
      {"monitoring and raw frames", agwBytes('k'), raw + monitor},
      {"raw frames", agwBytes('m'), raw},
      {"neither", agwBytes('k'), ""},
      {"both at once", agwBytes('k') + agwBytes('m'), raw + monitor},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(answer(asking, step.switches), "");
    ASSERT_TRUE(engine.hearRf(heard));
    EXPECT_EQ(answer(asking, ""), step.expected);
    EXPECT_EQ(answer(silent, ""), "");
  }

  // A frame that does not decode: the raw frame only, with empty calls.
  std::string garbage(20, '\x02');  // no address ends
  ASSERT_TRUE(engine.tnc.send(kiss::encode(garbage, 0, 0)));
  ASSERT_TRUE(asking.link.receiveUntil([&] { return asking.link.received.size() >= 36; }, ticking()));
  EXPECT_EQ(answer(asking, ""), agwBytes('K', "", "", '\0' + garbage));

  // The station's own transmissions are not monitored.
  ASSERT_TRUE(engine.core.transmit(">own status", false));
  ASSERT_TRUE(engine.waitRf(0));
  EXPECT_EQ(answer(asking, ""), "");
  EXPECT_EQ(engine.core.agwClients.size(), 2u);
}

TEST_F(AgwServerTest, SendsUiAndRawFrames) {
  ASSERT_TRUE(up(true));
  AgwClient client;
  ASSERT_TRUE(join(client));
  std::string eight;
  for (int i = 1; i <= 8; ++i) eight += "DIGI" + std::to_string(i) + std::string(5, '\0');
  std::string nine = eight + std::string("DIGI9", 5) + std::string(5, '\0');
  std::string raw = frameOf("N0ME-1>APRS,WIDE2-2:>raw from a client");
  struct Case {
    const char* name;
    std::string request;
    std::string onAir;  // TNC2 text of the frame transmitted; empty: none
    std::string logged;
  };
  const Case cases[] = {
      {"UI frame, calls upper-cased", agwBytes('M', "n0me-1", "aprs", ">lower-case calls"),
       "N0ME-1>APRS:>lower-case calls", "AGW>RF N0ME-1>APRS:>lower-case calls"},
      {"two digipeaters",
       agwBytes('V', "N0ME-1", "APRS", std::string("\x02WIDE1-1\0\0\0WIDE2-2\0\0\0", 21) + ">two"),
       "N0ME-1>APRS,WIDE1-1,WIDE2-2:>two", "AGW>RF N0ME-1>APRS,WIDE1-1,WIDE2-2:>two"},
      {"no digipeater", agwBytes('V', "n0me-1", "APRS", std::string("\0>none", 6)), "N0ME-1>APRS:>none",
       "AGW>RF N0ME-1>APRS:>none"},
      {"eight digipeaters", agwBytes('V', "N0ME-1", "APRS", "\x08" + eight + ">eight"),
       "N0ME-1>APRS,DIGI1,DIGI2,DIGI3,DIGI4,DIGI5,DIGI6,DIGI7,DIGI8:>eight",
       "AGW>RF N0ME-1>APRS,DIGI1,DIGI2,DIGI3,DIGI4,DIGI5,DIGI6,DIGI7,DIGI8:>eight"},
      {"nine digipeaters", agwBytes('V', "N0ME-1", "APRS", "\x09" + nine + ">nine"), "", ""},
      {"two digipeaters in 15 bytes",
       agwBytes('V', "N0ME-1", "APRS", std::string("\x02WIDE1-1\0\0\0WIDE2", 15)), "", ""},
      {"digipeaters keep their case",
       agwBytes('V', "N0ME-1", "APRS", std::string("\x01wide1-1\0\0\0>lower", 17)), "", ""},
      {"empty digipeater data", agwBytes('V', "N0ME-1", "APRS"), "", ""},
      {"invalid source", agwBytes('M', "TOOLONGCALL", "APRS", ">x"), "", ""},
      {"raw frame", agwBytes('K', "", "", '\0' + raw), "N0ME-1>APRS,WIDE2-2:>raw from a client",
       "AGW>RF (raw)"},
      {"raw frame of one byte", agwBytes('K', "", "", std::string(1, '\0')), "", ""},
  };
  std::vector<std::string> onAir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t lines = engine.core.logLines.size();
    EXPECT_EQ(answer(client, c.request), "");
    if (!c.onAir.empty()) onAir.push_back(c.onAir);
    ASSERT_TRUE(engine.until([&] { return engine.frames.size() == onAir.size(); }));
    EXPECT_EQ(engine.onAir(), onAir);
    ASSERT_EQ(engine.core.logLines.size(), lines + !c.logged.empty());
    if (!c.logged.empty()) {
      EXPECT_EQ(engine.core.logLines.back().text, c.logged);
      EXPECT_EQ(engine.core.logLines.back().kind, Core::TxRf);
    }
  }
  EXPECT_EQ(engine.frames.back(), raw);  // a raw frame goes out byte for byte

  // Refused by the link: dropped without a reply or a log line.
  engine.core.config.txEnable = false;
  size_t lines = engine.core.logLines.size();
  EXPECT_EQ(answer(client, agwBytes('M', "N0ME-1", "APRS", ">x") + agwBytes('K', "", "", '\0' + raw)), "");
  for (int i = 0; i < 20; ++i) engine.tick();
  EXPECT_EQ(engine.frames.size(), onAir.size());
  EXPECT_EQ(engine.core.logLines.size(), lines);
}

TEST_F(AgwServerTest, AClientThatSendsAndClosesAtOnceIsStillTransmitted) {
  ASSERT_TRUE(up(true));
  AgwClient client;
  ASSERT_TRUE(client.connect(port()));
  ASSERT_TRUE(client.send('m') && client.send('M', "N0ME-1", "APRS", ">sent and gone"));
  client.link.close();
  ASSERT_TRUE(engine.waitRf(0));
  EXPECT_EQ(engine.onAir(), std::vector<std::string>{"N0ME-1>APRS:>sent and gone"});
  ASSERT_TRUE(engine.until([&] { return server().clients.empty(); }));
  EXPECT_TRUE(engine.core.agwClients.empty());
}

TEST_F(AgwServerTest, SixteenClientsAreServedAndASeventeenthIsClosed) {
  ASSERT_TRUE(up(true));
  std::vector<std::unique_ptr<AgwClient>> clients;
  for (int i = 0; i < 16; ++i) {
    clients.push_back(std::make_unique<AgwClient>());
    ASSERT_TRUE(join(*clients.back())) << i;
    EXPECT_EQ(answer(*clients.back(), agwBytes('m')), "");
  }
  AgwClient extra;
  ASSERT_TRUE(extra.connect(port()));
  EXPECT_TRUE(extra.link.waitClosed(ticking()));
  ASSERT_TRUE(engine.hearRf("N0ABC>APRS:>to sixteen"));
  for (auto& client : clients) {
    EXPECT_TRUE(client->waitFrames(1, ticking()));
    ASSERT_EQ(client->frames.size(), 1u);
    EXPECT_EQ(client->frames[0].kind, 'U');
  }
  clients[0]->link.close();
  ASSERT_TRUE(engine.until([&] { return server().clients.size() == 15; }));
  ASSERT_TRUE(join(extra));
  EXPECT_EQ(answer(extra, agwBytes('y')), agwBytes('y', "", "", le32(0)));
}

TEST_F(AgwServerTest, AClientThatNeverReadsIsDroppedAndTheOthersGoOn) {
  ASSERT_TRUE(up(true));
  AgwClient reader, sleeper;
  ASSERT_TRUE(join(reader));
  ASSERT_TRUE(join(sleeper, 4096));
  EXPECT_EQ(answer(reader, agwBytes('k')), "");
  EXPECT_EQ(answer(sleeper, agwBytes('m') + agwBytes('k')), "");
  int sleeperId = server().clients[1]->id;
  std::string frame = frameOf("N0ABC>APRS:>" + std::string(240, 'x'));
  size_t sent = hearUntilGone(sleeperId, frame, [&] { reader.link.receive(); });
  EXPECT_FALSE(holds(sleeperId));
  EXPECT_TRUE(reader.waitFrames(sent, ticking()));
  EXPECT_EQ(reader.frames.size(), sent);
  for (const AgwMessage& got : reader.frames) ASSERT_EQ(got.data, '\0' + frame);
  EXPECT_TRUE(sleeper.link.waitClosed(ticking()));
}

// Packets on the air for the comparison with Dire Wolf: a plain one, one
// through a digipeater that repeated it, a position without a path, a Mic-E
// report and a message.
const std::vector<std::string> kAirLines = {
    "N0ABC>APRS,WIDE1-1,WIDE2-1:>status one", "N0DEF-7>APRS,N0DIG*,WIDE2-1:=4237.14N/07120.83W>moving",
    "N0GHI>APZ123:!4903.50N/07201.75W-pos",   "N0MNO-9>T2SP0W,WIDE1-1:`c_Vm6hk/`\"4F}_",
    "N0JKL>APRS::N0ME-1   :hello there{12",
};

// What a client saw of one packet: the raw frame and the monitor text.
struct Seen {
  AgwMessage raw;
  AgwMessage monitor;
  AgwMonitorText text;
};

// Splits a client's frames into packets (a "K" then a "U" for each).
std::vector<Seen> seenPackets(const AgwClient& client) {
  std::vector<Seen> seen;
  std::vector<AgwMessage> raws = client.framesOf('K'), monitors = client.framesOf('U');
  EXPECT_EQ(raws.size(), monitors.size());
  for (size_t i = 0; i < raws.size() && i < monitors.size(); ++i) {
    Seen one{raws[i], monitors[i], {}};
    EXPECT_TRUE(parseAgwMonitor(one.monitor.data, one.text)) << one.monitor.data;
    seen.push_back(one);
  }
  return seen;
}

// Each seen packet is the packet of its line: the raw frame decodes to it,
// the headers (port 0, the raw frame's PID 0) and the monitor text name its
// calls, path and information. The monitor frame's PID is not compared:
// Dire Wolf writes 0 there, our server F0.
void expectLines(const std::vector<Seen>& seen, bool marksRepeated) {
  ASSERT_EQ(seen.size(), kAirLines.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(kAirLines[i]);
    Packet expected = packetOf(kAirLines[i]), decoded;
    ASSERT_GE(seen[i].raw.data.size(), 1u);
    EXPECT_EQ(seen[i].raw.data[0], '\0');
    ASSERT_TRUE(ax25::decode(seen[i].raw.data.substr(1), decoded));
    EXPECT_EQ(ax25::formatTnc2(decoded), kAirLines[i]);
    EXPECT_EQ(seen[i].raw.pid, 0);
    for (const AgwMessage* frame : {&seen[i].raw, &seen[i].monitor}) {
      EXPECT_EQ(frame->port, 0);
      EXPECT_EQ(frame->from, expected.source);
      EXPECT_EQ(frame->to, expected.destination);
    }
    const AgwMonitorText& text = seen[i].text;
    EXPECT_EQ(text.from, expected.source);
    EXPECT_EQ(text.to, expected.destination);
    ASSERT_EQ(text.via.size(), expected.path.size());
    for (size_t d = 0; d < text.via.size(); ++d)
      EXPECT_EQ(text.via[d], expected.path[d].call + (marksRepeated && expected.path[d].repeated ? "*" : ""));
    EXPECT_EQ(text.length, static_cast<int>(expected.info.size()));
    EXPECT_EQ(text.info, expected.info);
  }
}

TEST_F(AgwServerTest, AClientProvedOnDireWolfSeesTheSamePacketsFromOurs) {
  ASSERT_TRUE(haveProgram("direwolf")) << "direwolf missing: scripts/setup installs it";
  ASSERT_EQ(direwolf::missingDirewolfTools(), "") << "missing: scripts/setup installs direwolf";
  TempDir dir;
  const int rate = 44100;
  direwolf::AudioFormat audioFormat;
  audioFormat.sampleRate = rate;
  std::string error, audio;
  ASSERT_TRUE(direwolf::generateAudio(kAirLines, dir.file("air.wav"), error, audioFormat)) << error;
  ASSERT_TRUE(readFile(dir.file("air.wav"), audio));
  audio += std::string(static_cast<size_t>(rate) * 4, '\0');  // 2 s of silence let the last frame end

  // Dire Wolf reads its audio from a FIFO the test holds open, so that it
  // hears the packets only once the client is monitoring.
  std::string fifo = dir.file("audio");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int audioFd = open(fifo.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  ASSERT_GE(audioFd, 0);
  BackgroundProcess direwolf;
  int agwPort = direwolf::startNetworkTnc(direwolf, direwolf::TncPort::Agw, dir.path, fifo, rate, error);
  ASSERT_GT(agwPort, 0) << error;

  // Raw frames and monitoring on; the version reply shows both were read.
  AgwClient onDireWolf;
  ASSERT_TRUE(onDireWolf.connect(agwPort));
  ASSERT_TRUE(onDireWolf.send('k') && onDireWolf.send('m') && onDireWolf.send('R'));
  ASSERT_TRUE(onDireWolf.waitFrames(1, {}, 30));
  ASSERT_EQ(onDireWolf.frames[0].kind, 'R');
  onDireWolf.frames.clear();
  // Fed as Dire Wolf reads it, with the client reading meanwhile; a Dire
  // Wolf that stops reading ends the wait instead of blocking the test.
  size_t written = 0;
  ASSERT_TRUE(waitReal([&] { return written == audio.size(); }, 30,
                       [&] {
                         ssize_t n = write(audioFd, audio.data() + written, audio.size() - written);
                         if (n > 0) written += static_cast<size_t>(n);
                         onDireWolf.link.receive();
                       }))
      << written << " of " << audio.size() << " audio bytes taken";
  EXPECT_TRUE(onDireWolf.waitFrames(2 * kAirLines.size(), {}, 30));
  close(audioFd);
  direwolf.stop();
  std::vector<Seen> fromDireWolf = seenPackets(onDireWolf);
  expectLines(fromDireWolf, false);  // Dire Wolf marks no repeated digipeater
  ASSERT_EQ(fromDireWolf.size(), kAirLines.size());

  // The frames Dire Wolf heard, heard by our engine: the same client sees
  // the same packets from our server.
  ASSERT_TRUE(up(true));
  AgwClient onOurs;
  ASSERT_TRUE(onOurs.connect(port()));
  ASSERT_TRUE(onOurs.send('k') && onOurs.send('m') && onOurs.send('R'));
  ASSERT_TRUE(onOurs.waitFrames(1, ticking()));
  onOurs.frames.clear();
  for (const Seen& packet : fromDireWolf) ASSERT_TRUE(engine.hearFrame(packet.raw.data.substr(1)));
  EXPECT_TRUE(onOurs.waitFrames(2 * kAirLines.size(), ticking()));
  std::vector<Seen> fromOurs = seenPackets(onOurs);
  expectLines(fromOurs, true);
  ASSERT_EQ(fromOurs.size(), fromDireWolf.size());
  for (size_t i = 0; i < fromOurs.size(); ++i) {
    EXPECT_EQ(fromOurs[i].raw.data, fromDireWolf[i].raw.data);
    EXPECT_EQ(fromOurs[i].text.time, clockText(clock.wall()));
  }
}

}  // namespace
