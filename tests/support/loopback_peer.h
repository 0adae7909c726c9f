// TCP peers on 127.0.0.1 for tests: a listener on a port the system picks,
// accepting one connection at a time, and a client connecting to a server
// under test, both with non-blocking reads and writes so that a test can
// tick the engine between them. Waits run on the real clock, also under a
// FakeClock.
#pragma once

#include <functional>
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

// The connecting side: one connection to a server under test.
struct LoopbackClient {
  LoopbackClient() = default;
  ~LoopbackClient();
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  // Connects to 127.0.0.1:port (closing an earlier connection). receiveBuffer
  // above 0 sets the socket's receive buffer first, which bounds how much the
  // server can send before the test reads. False when the connect failed.
  bool connect(int port, int receiveBuffer = 0);
  // Sends all bytes, waiting at most 10 s; false when the connection is gone.
  bool send(const std::string& bytes);
  // Appends whatever has arrived to received, without waiting; notes the
  // server's close in closed.
  void receive();
  // Receives, running step before each look, until condition holds; at most
  // seconds. The result of the last look.
  bool receiveUntil(const std::function<bool()>& condition, const std::function<void()>& step = {},
                    double seconds = 10);
  // Receives until the server has closed the connection.
  bool waitClosed(const std::function<void()>& step = {}, double seconds = 10);
  void close();

  int fd = -1;
  bool closed = false;   // the server closed the connection (end of file or reset)
  std::string received;  // everything received, oldest first; the test may take from it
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

// A 127.0.0.1 port for a child program to listen on, held bound with
// SO_REUSEADDR (not listening) for as long as the object lives: a program
// that binds with SO_REUSEADDR itself (rigctld does; socat with its
// reuseaddr option) can take it, while no program binding without that
// option, nor the system's choice of a local port, can take it meanwhile.
// port is 0 when no port could be bound.
struct ReservedPort {
  ReservedPort();
  ~ReservedPort();
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;

  int port = 0;
  int fd = -1;
};
