// The serial line of a KISS TNC (termios). Reads never wait, so the engine
// tick can read whatever has arrived; a write waits at most 500 ms, and a
// frame that could not leave in that time keeps its rest queued and goes on
// without waiting in later calls, so no frame is ever cut short on the wire.
// Used only with Core::mutex held.
#pragma once

#include <string>

// How long a write may wait for the line, in milliseconds.
inline constexpr int kSerialWriteWaitMs = 500;
// Bytes taken by one read.
inline constexpr size_t kSerialReadChunk = 1024;

struct SerialPort {
  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the device path (such as /dev/ttyUSB0) exclusively at the baud
  // rate, raw 8N1 without flow control, DTR and RTS raised where the device
  // has them. Closes an open port first. False with error set on failure.
  bool open(const std::string& name, int baud);
  // Appends up to 1024 bytes that have arrived (possibly none) and sends on
  // the rest of an unfinished frame. False when the port is closed or is
  // gone (then it closes itself with error set).
  bool read(std::string& out);
  // Sends one frame, waiting at most 500 ms. True when every byte was
  // written or the frame has started and its rest is queued; false (nothing
  // of it sent) when the port is closed, the rest of an earlier frame still
  // waits, or the line refused the bytes.
  bool write(const std::string& bytes);
  // Closes the port if open; the error text stays.
  void close();

  std::string error;  // translated text of the last failed open or read
  int handle = -1;    // descriptor of the open port; -1 when closed

  // The unsent rest of the last frame: bytes from restOffset on.
  std::string rest;
  size_t restOffset = 0;
};
