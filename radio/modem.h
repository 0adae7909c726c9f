// The soundmodem: the installed Dire Wolf run as a child program, with a
// configuration written from the live settings on every start.
//
// The radio link to Dire Wolf is its pseudo-terminal KISS interface, never
// its KISS TCP port: Dire Wolf listens on that port on every network
// interface, which would let any host on the LAN transmit through the
// station. So the configuration says "KISSPORT 0" (and "AGWPORT 0"), Dire
// Wolf runs with "-t 0 -p -c direwolf.conf", and the pseudo-terminal it names
// in its output ("Virtual KISS TNC is available on /dev/pts/N") is the TNC
// link, which the engine opens as a serial port.
//
// The owner takes Dire Wolf's output through Modem::drainLines (never from
// child directly): that is where the pseudo-terminal line is seen and
// kissDevice set. The line comes within a few milliseconds of the start.
//
// Used with the engine lock held (engine tick thread or interface thread).
// The child's reader thread is Child's own.
#pragma once

#include <string>
#include <vector>

#include "radio/child.h"

struct Config;

struct Modem {
  Modem() = default;
  ~Modem() { stop(); }
  Modem(const Modem&) = delete;
  Modem& operator=(const Modem&) = delete;

  // Stops a running Dire Wolf, writes engineDir/direwolf.conf from config
  // (rigPort: rigctld's loopback port for CAT push-to-talk, 0 none) and starts
  // the direwolf found on PATH with engineDir as its working folder. False with
  // error set when it could not be started.
  bool start(const Config& config, const std::string& engineDir, int rigPort);
  // Asks Dire Wolf to end (SIGINT: Dire Wolf 1.6 releases the transmitter
  // only on that signal, and ends about 1 s later), waits at most 1.5 s, then
  // Child::stop (SIGTERM, SIGKILL), all within Child's 3 s bound. Safe to
  // call when nothing runs.
  void stop();
  // Every output line of Dire Wolf not yet taken, oldest first: those of an
  // earlier run first, then the current one's. Sets kissDevice when the
  // current Dire Wolf reports its pseudo-terminal.
  std::vector<std::string> drainLines();

  std::string error;  // translated reason why the last start failed; empty otherwise
  Child child;        // the running Dire Wolf; the owner tests child.running()
  // The pseudo-terminal of the current Dire Wolf's KISS interface
  // ("/dev/pts/N"); empty from a start or stop until Dire Wolf reports it.
  std::string kissDevice;
  // Lines of a stopped Dire Wolf, handed out first by the next drainLines and
  // never scanned for a pseudo-terminal (theirs is gone); at most
  // Child::maxLines, the oldest dropped first.
  std::vector<std::string> earlierLines;
};

// Dire Wolf's configuration text for the settings, one setting a line, each
// ending in a line feed. inputName and outputName are the ALSA names of the
// devices audioIn and audioOut ("default" for -1, see inputDeviceName and
// outputDeviceName); they are written only when the two are not both -1, and
// must pass direwolfDeviceName. rigPort: rigctld's loopback port for CAT
// push-to-talk, 0 when there is none.
std::string direwolfConfig(const Config& config, const std::string& inputName, const std::string& outputName,
                           int rigPort);
// True when name can stand in the ADEVICE line: not empty, no white space and
// no control characters (Dire Wolf reads blank-separated words, one setting a
// line, so such a name would change what the line or the file says).
bool direwolfDeviceName(const std::string& name);
// The pseudo-terminal named by Dire Wolf's line "Virtual KISS TNC is available
// on /dev/pts/N"; empty for any other line.
std::string reportedKissDevice(const std::string& line);
