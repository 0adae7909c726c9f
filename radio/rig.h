// CAT control of the radio through Hamlib's rigctld: the controller starts
// the installed rigctld on a free loopback port and talks to it over one TCP
// connection with the extended-response protocol ("+" commands, every answer
// ending in "RPRT <code>"), one command in flight, polling frequency, PTT and
// mode once a second and keeping the optional mode lock.
//
// rig.cpp           command line, start and stop
// rig_protocol.cpp  tick, commands and answers
// rig_models.cpp    the radio model list from "rigctld --list"
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/config.h"
#include "net/tcp_client.h"
#include "radio/child.h"

struct Rig {
  // Timing of the protocol, seconds of nowSeconds().
  static constexpr double pollPeriod = 1;
  static constexpr double answerTimeout = 8;
  static constexpr double reconnectInterval = 2;
  static constexpr double firstConnectDelay = 0.5;
  static constexpr double responsiveWindow = 6;
  static constexpr double restoreInterval = 3;  // at most one mode-lock restore per this
  // Text without any "RPRT " is dropped once the answer buffer grows past this.
  static constexpr size_t maxAnswerBuffer = 4096;

  Rig() = default;
  ~Rig() { stop(); }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Stops first, then starts rigctld from PATH on a new loopback port, the
  // engine folder as its working folder, and queues the configured
  // frequency and mode. False with error set when nothing was started.
  bool start(const Config& config, const std::string& engineDir);
  // PTT off when connected (waits about 200 ms for the answer), link closed,
  // rigctld stopped (at most 3 s), state reset. error, messages, port and
  // the timers other than lastRestore and lastFreqAnswer stay.
  void stop();

  // Advances the connection and the command exchange; never blocks.
  // Called every engine tick.
  void tick();
  // Queues set_freq (hz > 0) or set_mode (valid text) while running.
  void setFreq(int64_t hz);
  void setMode(const std::string& mode);
  // Running and a good frequency answer came less than 6 s ago.
  bool responsive() const;

  // Sends one command (without its line feed) and marks it in flight; a set
  // command is noted in messages. A command with CR or LF is refused (false),
  // as it would carry further commands to rigctld.
  bool send(const std::string& command);
  // Takes text received on the link and handles every complete answer in it.
  void parseAnswers(const std::string& text);

  // All members are used with Core::mutex held (engine tick thread or
  // interface thread).
  std::string error;                  // translated status or error text; empty while all is well
  Child child;                        // rigctld; the engine drains its lines
  net::TcpClient link;                // to 127.0.0.1 on port
  std::deque<std::string> queue;      // commands not yet sent, oldest first, without line feed
  std::string answerBuffer;           // received text the parser has not consumed
  bool running = false;               // rigctld started and not stopped since
  bool waiting = false;               // a command is in flight
  bool ptt = false;                   // the radio transmits, from the last get_ptt answer
  int port = 0;                       // rigctld's TCP port on 127.0.0.1; 0 before the first start
  int64_t freqHz = 0;                 // from the last get_freq answer; 0 = none yet
  std::string mode;                   // Hamlib's name from the last get_mode answer
  std::string lockedMode;             // the mode the lock restores; empty = no lock
  std::vector<std::string> messages;  // new event-log lines; the engine moves them out

  // Times, seconds of nowSeconds().
  double lastRestore = 0;
  double lastFreqAnswer = 0;  // 0 = no valid frequency answer
  double sentAt = 0;
  double nextPoll = 0;
  double nextConnect = 0;
};

// One row of the radio model list.
struct RigModel {
  int model = 0;     // Hamlib's model number, rigctld's "-m"
  std::string name;  // manufacturer, a blank, model name
};

// The largest frequency taken from the settings, in MHz; a larger one (or a
// value that is not a number) is refused rather than converted.
inline constexpr double kMaxRigFreqMhz = 1e6;

// 1 to 64 ASCII letters, digits or "-", ".", ":", "_", "/": the only texts
// that reach rigctld's command line (CAT port, CI-V address) or a mode command.
bool validRigText(const std::string& text);

// The mode the mode lock keeps for the settings: rigSetMode when the lock
// is on and the mode can go to rigctld as it stands; empty: no lock.
std::string lockedRigMode(const Config& config);

// rigctld's arguments for the settings and the TCP port; empty with error
// set when the CAT port or the CI-V address is not valid text.
std::vector<std::string> rigctldArgs(const Config& config, unsigned port, std::string& error);

// "<name>-D" becomes "PKT<name>" (USB-D and PKTUSB are one data mode); every
// other name comes back unchanged.
std::string hamlibMode(const std::string& name);

// Runs "rigctld --list" (at most about 3 s) and parses it; empty on any
// failure.
std::vector<RigModel> rigModels(const std::string& engineDir);

// The rows of rigctld's list output, cut at the columns of its "Rig #" header
// line, in rigctld's order.
std::vector<RigModel> parseRigList(const std::string& text);
