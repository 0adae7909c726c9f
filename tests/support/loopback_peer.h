// A TCP peer on 127.0.0.1 for tests: a listener on a port the system picks,
// accepting one connection at a time, with non-blocking reads and writes.
// Waits run on the real clock, also under a FakeClock.
#pragma once

#include <string>

struct LoopbackListener {
  LoopbackListener();  // listening at once; port is 0 when that failed
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Takes a waiting connection (closing an earlier one); false when none came.
  bool accept(double seconds = 5);
  // Whatever has arrived on the connection, without waiting.
  std::string receive();
  // Receives until the collected text (kept in received) contains text.
  bool receiveUntil(const std::string& text, double seconds = 5);
  // Sends all bytes; false when the connection is gone.
  bool send(const std::string& bytes);
  // True once the peer has closed the connection (reads what is pending).
  bool peerClosed();
  void closeConnection();
  void closeListener();

  int port = 0;
  int listenFd = -1;
  int connection = -1;
  std::string received;  // everything receive and receiveUntil collected
};

// A loopback port that nothing listens on just now (bound once and let go),
// for a listener the test is about to open there.
int closedLoopbackPort();

// A 127.0.0.1 port held bound but not listening for as long as the object
// lives: every connect to it is refused, and no other program (nor the
// system's choice of a local port) can take it meanwhile. port is 0 when no
// port could be bound.
struct RefusedPort {
  RefusedPort();
  ~RefusedPort();
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;

  int port = 0;
  int fd = -1;
};
