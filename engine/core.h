// Core: the one station-engine object of the process. It owns the live
// settings, the station table, the event log and engine console, the message
// store, the packet-event queue, the traffic counters, every radio and
// network link, the soundmodem and CAT controllers, the duplicate filters and
// the engine timers.
//
// Core starts no thread of its own. The engine tick thread calls tick()
// every 10 ms and the interface thread reads and changes the members
// directly while it builds a frame; both hold Core::mutex while they do. No
// member function takes the lock itself: every caller already holds it.
// Component locks (a Child's line queue) are taken inside, never the other
// way round.
//
// The member functions live in one file per concern:
//   core.cpp          start, stop, tick, the soundmodem switch, status texts
//   receive.cpp       onRfFrame, receive: station table, tracks, events
//   digipeater.cpp    packetKey, seenRecently, digipeat
//   igate.cpp         gateToIs, gateToRf, sendIs
//   messages.cpp      ownPacket, sendRf, transmit, messages and acks
//   beacons.cpp       beacon
//   aprs_is.cpp       pollIs, takeIsLines, onIsLine: the APRS-IS client
//   tnc_link.cpp      pollTnc, sendFrame: KISS over TCP, serial, soundmodem
//   kiss_server.cpp   pollServers, serveKissClient, forwardToServers
//   agw_server.cpp    agwFrame, serveAgwClient, forwardToAgwClients
//   event_log.cpp     log, appendCatTrace, pollRig
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "aprs/aprs.h"
#include "aprs/kiss.h"
#include "aprs/packet.h"
#include "common/config.h"
#include "net/serial_port.h"
#include "net/tcp_client.h"
#include "net/tcp_server.h"
#include "radio/modem.h"
#include "radio/rig.h"

// Identity of a packet independent of the route it took: source, ">",
// destination, ":" and the trimmed information field.
std::string packetKey(const Packet& packet);

// One AGWPE frame: 36-byte header (kind, PID, calls cut to 9 characters,
// data length) followed by the data.
std::string agwFrame(char kind, const std::string& from, const std::string& to, const std::string& data,
                     int pid);

struct Core {
  // Kinds of event-log lines; the interface colours the packet log by kind.
  enum LogKind {
    Info = 0,
    RxRf = 1,  // received on RF or from the demo generator
    RxIs = 2,  // received from APRS-IS
    TxRf = 3,  // sent on RF
    TxIs = 4,  // sent to APRS-IS
    Digi = 5,  // digipeated
    Error = 6,
  };

  // Where a received packet came from.
  enum Origin {
    Rf = 0,
    Is = 1,    // APRS-IS
    Demo = 2,  // the interface's demo generator
  };

  // Store bounds; each store drops its oldest entries first.
  static constexpr size_t maxStations = 3000;  // the one heard longest ago goes
  static constexpr size_t maxTrack = 200;
  static constexpr size_t maxLogLines = 1000;
  static constexpr size_t maxConsole = 500;
  static constexpr size_t maxMessages = 500;
  static constexpr size_t maxPacketEvents = 64;

  // One point of a station track, degrees.
  struct TrackPoint {
    double lat = 0;
    double lon = 0;
  };

  // One record of the station table, written only by the receive path; read
  // by the station list, the chat window and the map.
  struct Station {
    std::string call;             // the key: callsign (with -SSID) or object/item name
    uint8_t kind = 0;             // 0 station, 1 object or item
    bool hasPos = false;          // lat, lon and the symbol are valid
    double lat = 0;               // degrees, north positive
    double lon = 0;               // degrees, east positive
    char symTable = '/';          // APRS symbol table identifier
    char symCode = '/';           // APRS symbol code
    std::string comment;          // comment of the last position report
    std::string status;           // text of the last status report
    std::string path;             // destination and path of the last packet (TNC2 text)
    int64_t lastHeard = 0;        // wall clock, s: last packet
    bool heardRf = false;         // heard on RF (or from the demo) as a station
    bool heardIs = false;         // heard from APRS-IS
    bool demo = false;            // the last packet came from the demo generator
    bool direct = false;          // the last RF or demo packet had no repeated path entry
    int64_t lastHeardRf = 0;      // wall clock, s: last heard on RF; 0 never
    uint32_t hops = 0;            // hop count of the last RF or demo packet
    uint32_t packets = 0;         // packets counted for this record
    int32_t course = -1;          // degrees; -1 none
    double speed = -1.0;          // km/h; -1 none
    double altitude = -1e9;       // metres; -1e9 none
    std::vector<TrackPoint> track;  // oldest first, at most maxTrack
  };

  // One entry of the message store.
  struct Message {
    int64_t time = 0;         // wall clock, s: when stored
    std::string peer;         // the other station, upper case; "BULETIN" for bulletins
    std::string text;         // for a bulletin: sender, ": ", text
    std::string msgId;        // message number; empty: no acknowledgement expected
    bool outgoing = false;    // written by the operator
    bool acked = false;       // acknowledged by the peer
    bool failed = false;      // rejected, or given up after 4 sends
    bool viaIs = false;       // outgoing: APRS-IS preferred; incoming: came from APRS-IS
    int32_t sends = 0;        // transmissions so far (outgoing)
    double nextRetry = 0;     // nowSeconds of the next retry (outgoing)
  };

  // One event-log line.
  struct LogLine {
    int64_t time = 0;  // wall clock, s
    int kind = Info;   // a LogKind
    std::string text;
  };

  // A heard or sent packet for the map animations and the packet sounds.
  struct PacketEvent {
    enum Kind {
      Direct = 0,   // heard directly on RF, or from the demo generator
      ViaDigi = 1,  // heard through digipeaters
      FromIs = 2,   // from APRS-IS
      OwnRf = 3,    // the own transmission on RF
    };
    int kind = Direct;               // a Kind
    std::string call;                // the packet's source (the own identifier for OwnRf)
    std::vector<std::string> digis;  // named digipeaters that repeated it, in path order
    int hops = 0;
  };

  // Switches of one AGW client.
  struct AgwFlags {
    bool monitor = false;  // receives "U" monitor frames
    bool raw = false;      // receives "K" raw frames
  };

  Core() = default;
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // ---------------------------------------------------------------------
  // Data. Everything below is touched only with mutex held.

  std::mutex mutex;  // the engine lock between the tick thread and the interface thread

  // Settings and folders (set by the process entry)
  Config config;          // the live settings
  std::string configDir;  // folder of config.json
  std::string dataDir;    // data folder: "engine" (soundmodem work folder), "cat-trace.log"

  // Stores
  std::map<std::string, Station> stations;  // keyed by callsign or object name, at most maxStations
  std::deque<LogLine> logLines;             // event log, at most maxLogLines
  std::deque<std::string> console;          // soundmodem and "[rigctld] " output, at most maxConsole
  std::deque<Message> messages;             // message store, at most maxMessages
  std::deque<PacketEvent> packetEvents;     // emptied by the interface every frame
  uint32_t unread = 0;                      // received messages not yet seen
  // Every call heard from the demo generator. Messages to them are stored
  // as answered and never sent, also after their records are gone.
  std::set<std::string> demoPeers;

  // Counters
  int32_t rfRx = 0;        // packets received on RF and from the demo generator
  int32_t rfTx = 0;        // frames handed to the TNC link
  int32_t isRx = 0;        // packets received from APRS-IS
  int32_t isTx = 0;        // lines sent to APRS-IS
  int32_t digipeated = 0;  // packets digipeated
  int32_t gatedToIs = 0;   // packets gated from RF to APRS-IS
  int32_t gatedToRf = 0;   // packets gated from APRS-IS to RF

  // Child-program controllers
  Rig rig;      // CAT through rigctld
  Modem modem;  // the Dire Wolf soundmodem

  // Links
  net::TcpClient tncClient;  // KISS over TCP to an external TNC (tnc 1)
  net::TcpClient isClient;   // APRS-IS
  SerialPort serial;         // serial KISS TNC (tnc 2), or the soundmodem's pseudo-terminal (tnc 0)
  kiss::Deframer tncDecoder;  // decoder of the TNC link's byte stream

  // Servers
  net::TcpServer kissServer;
  net::TcpServer agwServer;
  std::map<int, kiss::Deframer> kissClients;  // per KISS client id, made on first data
  std::map<int, AgwFlags> agwClients;         // per AGW client id, made when first served or fed

  // Duplicate filters: key to expiry (nowSeconds)
  std::map<std::string, double> digiSeen;  // digipeater, 30 s
  std::map<std::string, double> gateSeen;  // iGate, both directions, 30 s
  std::map<std::string, double> msgSeen;   // received messages, 300 s
  std::deque<double> isToRfTimes;          // APRS-IS-to-RF transmissions of the last 60 s

  // Timers (nowSeconds)
  double nextTnc = 0;     // next TNC connect or serial/pseudo-terminal open
  double nextIs = 0;      // next APRS-IS connect attempt
  double nextBeacon = 0;  // next automatic beacon
  double lastIsRx = 0;    // last line from APRS-IS (or the login)
  double lastSecond = 0;  // last once-a-second step of tick

  // APRS-IS session
  int32_t isBackoff = 5;     // seconds added to the next reconnect time: 5, doubling, at most 300
  bool isLoginSent = false;  // the login line went out on this connection
  bool isVerified = false;   // the server accepted the login as verified
  bool isSkippingLine = false;  // the start of an overlong line was dropped: drop up to its line feed

  // Engine state
  int32_t nextMsgId = 1;            // number of the next outgoing message, 1 to 99999
  bool modemWithCat = false;        // the running soundmodem keys the radio through rigctld
  bool modemStoppedByUser = false;  // the operator stopped the soundmodem; start leaves it stopped
  int64_t catTraceBytes = 0;        // bytes written to cat-trace.log since the last stop
  bool catUpgradeTried = false;     // the soundmodem restart with CAT push-to-talk was tried
  bool tncRefused = false;          // the TNC link points at our own KISS server: never opened

  // Age index of the station table: (lastHeard, key) of every record, so
  // that the record heard longest ago is found without a scan. Records the
  // interface removes from stations leave stale entries, skipped and dropped
  // when they come up.
  std::set<std::pair<int64_t, std::string>> stationAge;

  // ---------------------------------------------------------------------
  // Lifecycle and status (core.cpp)

  // (Re)starts the links, servers and child programs from config.
  void start();
  // Closes every link, server and child program; the stores stay.
  void stop();
  // One engine step, every 10 ms on the tick thread.
  void tick();
  // The top bar's soundmodem button (on: start it, off: stop it).
  void setSoundmodem(bool on);
  // Starts Dire Wolf, keying the radio through rigctld when withCatPtt.
  void startSoundmodem(bool withCatPtt);
  bool rfLinkUp() const;
  // tnc 0: the soundmodem runs and its pseudo-terminal is open.
  bool modemLinkUp() const;
  std::string rfStatusText() const;
  std::string isStatusText() const;

  // Receive path (receive.cpp)

  // One AX.25 frame from the TNC link (KISS type byte removed).
  void onRfFrame(const std::string& ax25Frame);
  // Every heard packet: counts, log, station table, event, then the
  // message store, digipeater and iGate by origin.
  void receive(const Packet& packet, Origin origin);
  // Removes the record heard longest ago, except the keepCount keys in keep.
  void evictOldestStation(const std::string* const* keep, size_t keepCount);
  void rebuildStationAge();

  // Duplicate filters and digipeater (digipeater.cpp)

  // True when key was seen within its hold time; otherwise remembers it.
  bool seenRecently(std::map<std::string, double>& filter, const std::string& key, double holdSeconds);
  // True when heard is to be repeated; out then holds the copy to send.
  bool digipeat(const Packet& heard, Packet& out);

  // iGate (igate.cpp)

  // True when an RF packet goes to APRS-IS; line is then its TNC2 line.
  bool gateToIs(const Packet& heard, std::string& line);
  // True when an APRS-IS message goes to RF; out is then the relayed packet.
  bool gateToRf(const Packet& fromIs, Packet& out);
  // Sends line + CR LF to APRS-IS when logged in verified; counts isTx.
  bool sendIs(const std::string& line);

  // Transmission and messages (messages.cpp)

  // An own packet: stationId, "APZSKV", the path setting, info.
  Packet ownPacket(const std::string& info);
  // An own line for APRS-IS: stationId ">APZSKV,TCPIP*:" info.
  std::string ownIsLine(const std::string& info) const;
  // Encodes and sends a packet on RF; on success logs tag + " " + TNC2 text.
  bool sendRf(const Packet& packet, const char* tag, int logKind);
  // Sends an own information field on RF or to APRS-IS, the other route as fallback.
  bool transmit(const std::string& info, bool preferIs);
  // Every received message, acknowledgement, rejection or bulletin.
  void onMessage(const aprs::Decoded& decoded, Origin origin);
  // The addressee a typed peer is messaged as: trimmed and upper case;
  // empty when it cannot be one (empty, over 9 characters, or a blank or
  // control character inside).
  static std::string messageAddressee(const std::string& typed);
  // The chat window's send.
  bool sendMessage(const std::string& peer, const std::string& text);
  // Removes a conversation (every entry when call is empty).
  void deleteConversation(const std::string& call);

  // Beacons (beacons.cpp)

  // One position report on RF and/or to APRS-IS; true when one route sent it.
  bool beacon(bool rf, bool is);

  // APRS-IS client (aprs_is.cpp)

  void pollIs();
  // Hands every complete line of isClient.rx to onIsLine and keeps the rest;
  // a line longer than 4096 bytes is dropped whole, however it arrived.
  void takeIsLines(double now);
  void onIsLine(const std::string& line);
  // The login line with CR LF. A callsign that is not set, or is not 1 to 6
  // letters and digits with an SSID of 0 to 15, logs in as N0CALL with
  // passcode -1.
  std::string isLoginLine() const;

  // TNC link (tnc_link.cpp)

  void pollTnc();
  // The one exit towards the radio: true when the frame was handed to the transport.
  bool sendFrame(const std::string& ax25Frame);

  // KISS server (kiss_server.cpp)

  // Serves the KISS clients, then the AGW clients.
  void pollServers();
  // Sends the data frames a KISS client sent on RF.
  void serveKissClient(net::TcpServer::Client& client);
  // Copies a frame heard on the TNC link to the KISS and AGW clients.
  void forwardToServers(const std::string& ax25Frame, const Packet& decoded);

  // AGW server (agw_server.cpp)

  void serveAgwClient(net::TcpServer::Client& client);
  // The AGW half of forwardToServers.
  void forwardToAgwClients(const std::string& ax25Frame, const Packet& decoded);

  // Event log, packet events, engine console and CAT trace (event_log.cpp)

  void log(int kind, const std::string& text);
  // Appends a packet event, dropping the oldest beyond maxPacketEvents.
  void pushEvent(PacketEvent event);
  // Appends a line to the engine console, dropping the oldest beyond maxConsole.
  void addConsole(const std::string& line);
  void appendCatTrace(const std::string& text);
  void pollRig();
};
