// Plain-socket peers on 127.0.0.1 for the transport tests.
#pragma once

#include <string>

// A listening socket on 127.0.0.1 at port, or at one the system picks (0);
// port is 0 when the socket could not listen there.
struct Listener {
  explicit Listener(int backlog = 8, int atPort = 0);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  // The next connection, waiting at most 10 s; -1 when none came.
  int accept();
  int fd = -1;
  int port = 0;
};

// A blocking connection to 127.0.0.1:port; -1 on failure.
int connectTo(int port);
// Writes every byte (blocking socket); false on failure.
bool sendAll(int fd, const std::string& bytes);
// Reads until count bytes have come or 10 s have passed.
std::string receive(int fd, size_t count);
// What has arrived so far, without waiting.
std::string receiveAvailable(int fd);
// True when the peer closed the connection (end of file or reset) within 10 s;
// data that still arrives is skipped.
bool seesClose(int fd);
// True when the connection's peer has closed its side (all it sent before
// is then waiting to be read), without reading anything.
bool peerHasClosed(int fd);
// The local address and port of a socket as "a.b.c.d:port".
std::string localAddress(int fd);
