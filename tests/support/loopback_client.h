// The connecting side of a TCP peer on 127.0.0.1 for tests: one connection
// to a server under test, with non-blocking reads so that the test can tick
// the engine between them. Waits run on the real clock, also under a
// FakeClock.
#pragma once

#include <functional>
#include <string>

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
