// The TNC link: KISS over TCP to a TNC of the test's own and to Dire Wolf as
// an external TNC, a serial TNC on a pseudo-terminal pair, and the
// soundmodem's pseudo-terminal with Dire Wolf run by the engine.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include "aprs/ax25.h"
#include "aprs/kiss.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "tests/engine/linked_engine.h"
#include "tests/support/alsa_fixture.h"
#include "tests/support/direwolf_tools.h"
#include "tests/support/fake_clock.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

int logged(const Core& core, const std::string& text) {
  int n = 0;
  for (const Core::LogLine& line : core.logLines) n += line.text == text;
  return n;
}

// An engine that may transmit, with its own KISS server and APRS-IS off.
void transmitting(Core& core) {
  core.config.callsign = "N0ME";
  core.config.ssid = 1;
  core.config.txEnable = true;
  core.config.isEnable = false;
}

struct KissTcpTest : ::testing::Test {
  KissTcpTest() {
    setLanguage(0);
    transmitting(core);
    core.config.tnc = kTncKissTcp;
    core.config.kissHost = "127.0.0.1";
    core.config.kissPort = tnc.port;
    core.start();
  }
  ~KissTcpTest() override { core.stop(); }

  bool tickUntil(const std::function<bool()>& condition) {
    return waitReal(condition, 10, [&] { core.tick(); });
  }
  bool connect() {
    core.tick();
    return tnc.accept() && tickUntil([&] { return core.tncClient.state == 2; });
  }

  FakeClock clock;
  LoopbackListener tnc;
  Core core;
};

TEST_F(KissTcpTest, FramesOfEveryPortAreHeardAndCommandFramesIgnored) {
  ASSERT_TRUE(connect());
  EXPECT_EQ(logged(core, tr("TNC (KISS) terhubung")), 1);
  EXPECT_TRUE(core.rfLinkUp());
  EXPECT_EQ(core.rfStatusText(), tr("TNC OK"));

  std::string stream = kiss::encode(frameOf("N0ABC>APRS:>port zero"), 0, 0) +
                       kiss::encode(frameOf("N0DEF>APRS:>port one"), 1, 0) +
                       kiss::encode(frameOf("N0GHI>APRS:>a command"), 0, 1) + kiss::encode("\x20", 0, 3);
  // Split inside a frame: the decoder keeps the part for the next read.
  std::string first = stream.substr(0, 7), rest = stream.substr(7);
  ASSERT_TRUE(tnc.send(first));
  for (int i = 0; i < 20; ++i) core.tick();
  EXPECT_EQ(core.rfRx, 0);
  ASSERT_TRUE(tnc.send(rest));
  ASSERT_TRUE(tickUntil([&] { return core.rfRx == 2; }));
  for (int i = 0; i < 20; ++i) core.tick();
  EXPECT_EQ(core.rfRx, 2);
  EXPECT_EQ(core.stations.at("N0ABC").status, "port zero");
  EXPECT_EQ(core.stations.at("N0DEF").status, "port one");
  EXPECT_EQ(core.stations.count("N0GHI"), 0u);
  EXPECT_TRUE(core.stations.at("N0ABC").heardRf);
}

TEST_F(KissTcpTest, SendFrameNeedsTxCallsignAndLink) {
  std::string frame = frameOf("N0ME-1>APZSKV:>hello");
  EXPECT_FALSE(core.sendFrame(frame));  // not connected yet
  ASSERT_TRUE(connect());
  ASSERT_TRUE(core.sendFrame(frame));
  core.tick();
  EXPECT_TRUE(tnc.receiveUntil(kiss::encode(frame, 0, 0)));
  EXPECT_EQ(core.rfTx, 1);

  core.config.txEnable = false;
  EXPECT_FALSE(core.sendFrame(frame));
  core.config.txEnable = true;
  core.config.callsign = "N0CALL";
  EXPECT_FALSE(core.sendFrame(frame));
  core.config.callsign = "AB";
  EXPECT_FALSE(core.sendFrame(frame));
  EXPECT_EQ(core.rfTx, 1);
  // sendFrame itself logs nothing.
  for (const Core::LogLine& line : core.logLines) EXPECT_NE(line.kind, Core::TxRf);
}

TEST_F(KissTcpTest, LostConnectionIsLoggedOnceAndRetriedEvery3Seconds) {
  ASSERT_TRUE(connect());
  double connectedAt = core.nextTnc - 3;
  tnc.closeConnection();
  ASSERT_TRUE(tickUntil([&] { return core.tncClient.state == 0; }));
  EXPECT_EQ(logged(core, tr("TNC terputus")), 1);
  EXPECT_EQ(core.logLines.back().kind, Core::Error);
  EXPECT_EQ(core.rfStatusText(), tr("TNC belum konek"));
  EXPECT_FALSE(core.sendFrame(frameOf("N0ME-1>APZSKV:>x")));

  // Refused connects: one attempt per 3 s, none of them logged. The TNC's
  // address moves to a port held refused, which no other program can take
  // meanwhile.
  RefusedPort refused;
  ASSERT_GT(refused.port, 0);
  core.config.kissPort = refused.port;
  size_t lines = core.logLines.size();
  int attempts = 0;
  clock.advance(connectedAt + 3 - clock.now());
  for (int step = 0; step < 40; ++step) {  // 10 s in steps of 0.25 s
    core.tick();
    if (core.tncClient.state == 1) {
      ++attempts;
      EXPECT_NEAR(core.nextTnc - clock.now(), 3, 1e-9);
      ASSERT_TRUE(waitReal([&] { return core.tncClient.state == 0; }, 10, [&] { core.tick(); }));
    }
    clock.advance(0.25);
  }
  EXPECT_EQ(attempts, 4);  // at 0, 3, 6 and 9 s
  EXPECT_EQ(core.logLines.size(), lines);
}

// A KISS frame cut off by the end of the link: the test sends cut, then
// the link goes.
struct CutStream {
  std::string whole = frameOf("N0ABC>APRS:>the whole text");
  // What the decoder holds of it: the type byte and all but the last 4 bytes.
  size_t cutLength = 1 + whole.size() - 4;
  // On the wire: FEND, then those bytes (the frame needs no escapes).
  std::string cut = kiss::encode(whole, 0, 0).substr(0, 1 + cutLength);
};

TEST_F(KissTcpTest, FrameCutOffByALostConnectionIsNeverHeard) {
  ASSERT_TRUE(connect());
  CutStream stream;
  ASSERT_TRUE(tnc.send(stream.cut));
  ASSERT_TRUE(tickUntil([&] { return core.tncDecoder.buffer.size() == stream.cutLength; }));
  tnc.closeConnection();
  ASSERT_TRUE(tickUntil([&] { return core.tncClient.state == 0; }));

  clock.advance(3);
  core.tick();
  ASSERT_TRUE(tnc.accept());
  ASSERT_TRUE(tickUntil([&] { return core.tncClient.state == 2; }));
  ASSERT_TRUE(tnc.send(kiss::encode(frameOf("N0DEF>APRS:>after the reconnect"), 0, 0)));
  ASSERT_TRUE(tickUntil([&] { return core.rfRx > 0; }));
  for (int i = 0; i < 20; ++i) core.tick();
  EXPECT_EQ(core.rfRx, 1);
  EXPECT_EQ(core.stations.count("N0ABC"), 0u);
  EXPECT_EQ(core.stations.count("N0DEF"), 1u);
}

TEST(TncLink, LinkToTheOwnKissServerIsRefused) {
  setLanguage(0);
  FakeClock clock;
  for (const char* host :
       {"127.0.0.1", "localhost", "127.0.1.1", "::1", "[::1]", "0.0.0.0", "LOCALHOST", "::ffff:127.0.0.1"}) {
    SCOPED_TRACE(host);
    Core core;
    transmitting(core);
    core.config.tnc = kTncKissTcp;
    core.config.kissHost = host;
    core.config.kissServer = true;
    int port = closedLoopbackPort();
    core.config.kissPort = core.config.kissServerPort = port;
    core.start();
    EXPECT_EQ(logged(core, format(tr("TNC KISS menunjuk ke KISS server sendiri (port %d): link TNC tidak dibuka"),
                                  port)),
              1);
    for (int i = 0; i < 5; ++i) {
      core.tick();
      clock.advance(5);
    }
    EXPECT_EQ(core.tncClient.state, 0);
    EXPECT_FALSE(core.rfLinkUp());
    EXPECT_EQ(core.rfStatusText(), tr("TNC belum konek"));
    core.stop();
  }
  // Another port, or the server off, is no loop.
  Core core;
  transmitting(core);
  core.config.tnc = kTncKissTcp;
  core.config.kissHost = "127.0.0.1";
  core.config.kissServer = true;
  core.config.kissPort = closedLoopbackPort();
  core.config.kissServerPort = core.config.kissPort + 1;
  core.start();
  core.tick();
  EXPECT_EQ(core.tncClient.state, 1);
  core.stop();
  core.config.kissServer = false;
  core.config.kissServerPort = core.config.kissPort;
  core.start();
  core.tick();
  EXPECT_EQ(core.tncClient.state, 1);
  core.stop();

  // Another program holds the port, so our server could not listen there:
  // the link goes to that program.
  LoopbackListener other;
  core.config.kissServer = true;
  core.config.kissPort = core.config.kissServerPort = other.port;
  core.start();
  EXPECT_EQ(core.kissServer.socket, net::kInvalidSocket);
  EXPECT_EQ(loggedLines(
                core, format(tr("TNC KISS menunjuk ke KISS server sendiri (port %d): link TNC tidak dibuka"),
                             other.port)),
            0);
  core.tick();
  ASSERT_TRUE(other.accept());
  EXPECT_TRUE(waitReal([&] { return core.tncClient.state == 2; }, 10, [&] { core.tick(); }));
  EXPECT_TRUE(core.rfLinkUp());
  core.stop();
}

TEST(TncLink, StatusTexts) {
  setLanguage(0);
  FakeClock clock;
  Core core;
  core.config.tnc = kTncNone;
  EXPECT_EQ(core.rfStatusText(), tr("RF mati"));
  EXPECT_FALSE(core.rfLinkUp());
  core.config.tnc = kTncSerial;
  EXPECT_EQ(core.rfStatusText(), tr("TNC belum konek"));
  core.config.tnc = kTncKissTcp;
  EXPECT_EQ(core.rfStatusText(), tr("TNC belum konek"));
  core.config.tnc = kTncSoundmodem;
  EXPECT_EQ(core.rfStatusText(), tr("Soundmodem berhenti"));
  EXPECT_FALSE(core.rfLinkUp());
}

// A serial KISS TNC: the test holds the master side of a pseudo-terminal
// pair and the engine opens the other side by its name.
struct SerialTest : ::testing::Test {
  SerialTest() {
    setLanguage(0);
    device = openTerminal();
    transmitting(core);
    core.config.tnc = kTncSerial;
    core.config.serialPort = device;
    core.config.serialBaud = 9600;
  }
  ~SerialTest() override {
    core.stop();
    if (master >= 0) close(master);
  }
  // A new pseudo-terminal pair: master kept (non-blocking), the other
  // side's name returned (empty on failure).
  std::string openTerminal() {
    int slave = -1;
    char name[128] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return std::string();
    close(slave);
    fcntl(master, F_SETFL, O_NONBLOCK);
    return name;
  }
  std::string readMaster() {
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    return got;
  }

  FakeClock clock;
  int master = -1;
  std::string device;
  Core core;
};

TEST_F(SerialTest, OpensReceivesSendsAndReopensAfterAHangUp) {
  ASSERT_FALSE(device.empty());
  core.start();
  core.tick();
  ASSERT_GE(core.serial.handle, 0);
  EXPECT_EQ(logged(core, tr("Serial TNC terbuka: ") + device), 1);
  EXPECT_EQ(core.rfStatusText(), tr("TNC OK"));

  std::string heard = kiss::encode(frameOf("N0ABC>APRS,N0DIG*:!4903.50N/07201.75W-"), 0, 0);
  ASSERT_EQ(write(master, heard.data(), heard.size()), static_cast<ssize_t>(heard.size()));
  ASSERT_TRUE(waitReal([&] { return core.rfRx == 1; }, 10, [&] { core.tick(); }));
  EXPECT_TRUE(core.stations.at("N0ABC").hasPos);
  EXPECT_EQ(core.stations.at("N0ABC").hops, 1u);

  std::string frame = frameOf("N0ME-1>APZSKV:>hello");
  ASSERT_TRUE(core.sendFrame(frame));
  std::string sent;
  ASSERT_TRUE(waitReal([&] {
    sent += readMaster();
    return sent.size() >= kiss::encode(frame, 0, 0).size();
  }));
  EXPECT_EQ(sent, kiss::encode(frame, 0, 0));
  EXPECT_EQ(core.rfTx, 1);

  // The other side goes away in the middle of a frame: one error, the port
  // closes.
  CutStream stream;
  ASSERT_EQ(write(master, stream.cut.data(), stream.cut.size()), static_cast<ssize_t>(stream.cut.size()));
  ASSERT_TRUE(waitReal([&] { return core.tncDecoder.buffer.size() == stream.cutLength; }, 10,
                       [&] { core.tick(); }));
  close(master);
  master = -1;
  ASSERT_TRUE(waitReal([&] { return core.serial.handle < 0; }, 10, [&] { core.tick(); }));
  EXPECT_EQ(logged(core, tr("serial terputus")), 1);
  EXPECT_FALSE(core.sendFrame(frame));
  EXPECT_EQ(core.rfStatusText(), tr("TNC belum konek"));

  // The cable comes back (here as a new terminal): opened again within 10 s,
  // and the frame that was cut off is not heard.
  device = openTerminal();
  ASSERT_FALSE(device.empty());
  core.config.serialPort = device;
  clock.advance(10);
  core.tick();
  ASSERT_GE(core.serial.handle, 0);
  EXPECT_EQ(core.logLines.back().text, tr("Serial TNC terbuka: ") + device);
  heard = kiss::encode(frameOf("N0DEF>APRS:>after the reopen"), 0, 0);
  ASSERT_EQ(write(master, heard.data(), heard.size()), static_cast<ssize_t>(heard.size()));
  ASSERT_TRUE(waitReal([&] { return core.rfRx == 2; }, 10, [&] { core.tick(); }));
  for (int i = 0; i < 20; ++i) core.tick();
  EXPECT_EQ(core.rfRx, 2);
  EXPECT_EQ(core.stations.count("N0DEF"), 1u);
  EXPECT_EQ(core.stations.at("N0ABC").status, "");
}

TEST_F(SerialTest, DeviceThatCannotBeOpenedIsTriedEvery10Seconds) {
  core.config.serialPort = "/dev/skelvo-no-such-tty";
  core.start();
  int errors = 0;
  for (int step = 0; step < 100; ++step) {  // 25 s in steps of 0.25 s
    size_t before = core.logLines.size();
    core.tick();
    if (core.logLines.size() > before) {
      EXPECT_EQ(core.logLines.back().kind, Core::Error);
      EXPECT_EQ(core.logLines.back().text, tr("tidak bisa buka ") + core.config.serialPort);
      ++errors;
    }
    clock.advance(0.25);
  }
  EXPECT_EQ(errors, 3);  // at 0, 10 and 20 s
}

// Audio that Dire Wolf's gen_packets made from TNC2 lines, as the bytes of a
// WAV file (the header goes in as samples too: a click that decodes to
// nothing), followed by two seconds of silence.
std::string packetAudio(const TempDir& dir, const std::vector<std::string>& lines, int rate) {
  direwolf::AudioFormat audio;
  audio.sampleRate = rate;
  std::string error, bytes;
  EXPECT_TRUE(direwolf::generateAudio(lines, dir.file("heard.wav"), error, audio)) << error;
  if (!readFile(dir.file("heard.wav"), bytes)) return std::string();
  return bytes + std::string(static_cast<size_t>(rate) * 4, '\0');
}

// Writes audio into the FIFO that Dire Wolf reads (opened non-blocking),
// ticking the engine meanwhile; false when Dire Wolf has not taken it all
// within 30 s.
bool feedAudio(int fifo, const std::string& audio, Core& core) {
  size_t written = 0;
  return waitReal([&] { return written == audio.size(); }, 30, [&] {
    ssize_t n = write(fifo, audio.data() + written, audio.size() - written);
    if (n > 0) written += static_cast<size_t>(n);
    core.tick();
  });
}

const std::vector<std::string> kHeardLines = {
    "N0ABC>APRS,WIDE1-1:!4903.50N/07201.75W-Test",
    "N0DEF-7>APRS,N0DIG*,WIDE2-1:=4237.14N/07120.83W>moving",
    "N0GHI>APRS:;LEADER   *092345z4903.50N/07201.75W>",
    "N0JKL-9>APRS:>on the air",
    "N0MNO>APRS:!/5L!!<*e7>7P[",
};

void checkHeard(const Core& core) {
  EXPECT_EQ(core.rfRx, 5);
  ASSERT_EQ(core.stations.count("N0ABC"), 1u);
  EXPECT_NEAR(core.stations.at("N0ABC").lat, 49.058333, 1e-5);
  EXPECT_NEAR(core.stations.at("N0ABC").lon, -72.029167, 1e-5);
  EXPECT_TRUE(core.stations.at("N0ABC").direct);
  ASSERT_EQ(core.stations.count("N0DEF-7"), 1u);
  EXPECT_NEAR(core.stations.at("N0DEF-7").lat, 42.619, 1e-5);
  EXPECT_EQ(core.stations.at("N0DEF-7").hops, 1u);
  EXPECT_FALSE(core.stations.at("N0DEF-7").direct);
  ASSERT_EQ(core.stations.count("LEADER"), 1u);
  EXPECT_EQ(core.stations.at("LEADER").kind, 1);
  ASSERT_EQ(core.stations.count("N0JKL-9"), 1u);
  EXPECT_EQ(core.stations.at("N0JKL-9").status, "on the air");
  ASSERT_EQ(core.stations.count("N0MNO"), 1u);
  EXPECT_NEAR(core.stations.at("N0MNO").lat, 49.5, 1e-3);
  EXPECT_NEAR(core.stations.at("N0MNO").lon, -72.75, 1e-3);
  for (const std::string& line : kHeardLines) EXPECT_EQ(logged(core, "RF " + line), 1) << line;
}

TEST(TncLinkDireWolf, ExternalKissTncHearsAndSends) {
  ASSERT_TRUE(haveProgram("direwolf")) << "direwolf missing: scripts/setup installs it";
  ASSERT_EQ(direwolf::missingDirewolfTools(), "") << "missing: scripts/setup installs direwolf";
  setLanguage(0);
  TempDir dir;
  const int rate = 44100;
  std::string audio = packetAudio(dir, kHeardLines, rate);
  ASSERT_FALSE(audio.empty());

  // Dire Wolf reads its audio from a FIFO the test holds open, so it waits
  // for the packets until the engine is connected.
  std::string fifo = dir.file("audio");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int audioFd = open(fifo.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  ASSERT_GE(audioFd, 0);
  BackgroundProcess direwolf;
  std::string error;
  int kissPort = direwolf::startNetworkTnc(direwolf, direwolf::TncPort::Kiss, dir.path, fifo, rate, error);
  ASSERT_GT(kissPort, 0) << error;

  FakeClock clock;
  Core core;
  transmitting(core);
  core.config.tnc = kTncKissTcp;
  core.config.kissHost = "127.0.0.1";
  core.config.kissPort = kissPort;
  // Our own KISS server set to Dire Wolf's port as well: Dire Wolf holds
  // it, so the server cannot listen and the link is no loop.
  core.config.kissServer = true;
  core.config.kissServerPort = kissPort;
  core.start();
  EXPECT_EQ(core.kissServer.socket, net::kInvalidSocket);
  ASSERT_TRUE(waitReal([&] { return core.tncClient.state == 2; }, 10, [&] { core.tick(); }));

  ASSERT_TRUE(feedAudio(audioFd, audio, core));
  ASSERT_TRUE(waitReal([&] { return core.rfRx == 5; }, 30, [&] { core.tick(); }));
  checkHeard(core);

  // A frame sent through the link is what Dire Wolf transmits.
  Packet own = core.ownPacket(">sent through Dire Wolf");
  own.path.clear();
  std::string frame;
  ASSERT_TRUE(ax25::encode(own, frame));
  ASSERT_TRUE(core.sendFrame(frame));
  core.tick();
  EXPECT_TRUE(direwolf.waitForOutput("N0ME-1>APZSKV:>sent through Dire Wolf", 20));
  EXPECT_EQ(core.rfTx, 1);

  core.stop();
  close(audioFd);
  direwolf.stop();
}

TEST(TncLinkDireWolf, SoundmodemLinkIsItsPseudoTerminal) {
  ASSERT_TRUE(haveProgram("direwolf")) << "direwolf missing: scripts/setup installs it";
  ASSERT_EQ(direwolf::missingDirewolfTools(), "") << "missing: scripts/setup installs direwolf";
  setLanguage(0);
  TempDir dir;
  std::string audio = packetAudio(dir, kHeardLines, 44100);
  ASSERT_FALSE(audio.empty());
  // ALSA's default device, both ways: capture reads a FIFO the test holds
  // open, so Dire Wolf hears the packets only once the engine has its
  // pseudo-terminal open (Dire Wolf drops what it decodes before that);
  // playback goes to a file.
  AlsaFixture alsa;
  int audioFd = alsa.addDefaultOnFifo(dir.file("capture"), dir.file("played.raw"));
  ASSERT_GE(audioFd, 0);
  ASSERT_TRUE(alsa.install());

  // APRS-IS too, logged in verified: the route messages fall back to.
  LoopbackListener server;
  FakeClock clock;
  Core core;
  transmitting(core);
  core.config.tnc = kTncSoundmodem;
  core.config.audioIn = core.config.audioOut = -1;
  core.config.isEnable = true;
  core.config.isHost = "127.0.0.1";
  core.config.isPort = server.port;
  core.dataDir = dir.path;
  core.start();
  core.tick();
  ASSERT_TRUE(server.accept());
  ASSERT_TRUE(server.send("# logresp N0ME-1 verified, server T2TEST\r\n"));
  ASSERT_TRUE(waitReal([&] { return core.isVerified; }, 10, [&] { core.tick(); }));
  ASSERT_TRUE(core.modem.child.running()) << core.modem.error;
  EXPECT_EQ(logged(core, tr("Soundmodem Dire Wolf berjalan")), 1);
  EXPECT_EQ(core.rfStatusText(), tr("TNC belum konek"));

  // Nothing is opened before 1.5 s, even once Dire Wolf named its terminal.
  ASSERT_TRUE(waitReal([&] { return !core.modem.kissDevice.empty(); }, 20, [&] { core.tick(); }))
      << "Dire Wolf named no pseudo-terminal";
  clock.advance(1.4);
  core.tick();
  EXPECT_LT(core.serial.handle, 0);
  clock.advance(0.1);
  core.tick();
  ASSERT_GE(core.serial.handle, 0);
  EXPECT_EQ(logged(core, tr("TNC (KISS) terhubung")), 1);
  EXPECT_EQ(core.rfStatusText(), tr("Soundmodem OK"));
  EXPECT_TRUE(core.rfLinkUp());

  // 44100 samples a second, mono, 16 bits: what Dire Wolf asks for by default.
  ASSERT_TRUE(feedAudio(audioFd, audio, core));
  ASSERT_TRUE(waitReal([&] { return core.rfRx == 5; }, 30, [&] { core.tick(); })) << [&] {
    std::string text;
    for (const std::string& line : core.console) text += line + "\n";
    return text;
  }();
  checkHeard(core);
  // Dire Wolf's output went to the engine console.
  bool named = false;
  for (const std::string& line : core.console) named = named || line.find("Virtual KISS TNC") != std::string::npos;
  EXPECT_TRUE(named);

  std::string frame;
  Packet own = core.ownPacket(">from the soundmodem");
  ASSERT_TRUE(ax25::encode(own, frame));
  ASSERT_TRUE(core.sendFrame(frame));
  EXPECT_EQ(core.rfTx, 1);
  ASSERT_TRUE(core.transmit(">on the radio", false));
  EXPECT_EQ(logged(core, "TX-RF N0ME-1>APZSKV,WIDE1-1,WIDE2-1:>on the radio"), 1);

  // Dire Wolf ends by itself: the link closes with it and nothing looks alive.
  // The link closes either when a read finds the terminal gone or when the
  // tick sees that Dire Wolf ended, whichever comes first.
  ASSERT_EQ(kill(core.modem.child.process, SIGKILL), 0);
  ASSERT_TRUE(waitReal([&] { return core.serial.handle < 0 && !core.modem.child.running(); }, 10,
                       [&] { core.tick(); }));
  EXPECT_EQ(logged(core, tr("TNC terputus")), 1);
  EXPECT_EQ(core.rfStatusText(), tr("Soundmodem berhenti"));
  EXPECT_FALSE(core.rfLinkUp());
  EXPECT_FALSE(core.sendFrame(frame));
  // An own packet now goes to APRS-IS instead.
  ASSERT_TRUE(core.transmit(">radio gone", false));
  EXPECT_EQ(logged(core, "TX-IS N0ME-1>APZSKV,TCPIP*:>radio gone"), 1);
  EXPECT_EQ(core.rfTx, 2);
  // And it is not reopened while Dire Wolf stays down.
  clock.advance(10);
  for (int i = 0; i < 10; ++i) core.tick();
  EXPECT_LT(core.serial.handle, 0);
  core.stop();
  close(audioFd);
}

}  // namespace
