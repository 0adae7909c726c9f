/*
 * Provides both ends of loopback TCP connections, plus ports that are held or known to be free, on
 * three shared helpers that bind, send everything and drain what has arrived. Descriptors are -1
 * when absent, and each object closes those it holds in its destructor. A listener has to accept
 * before it can send or receive; the text it reads collects in received, which a later accept does
 * not clear. Time limits are measured on the steady clock, or left to poll and waitReal.
 */
#include "tests/support/loopback_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "tests/support/fake_clock.h"

namespace {

// Seconds from an arbitrary starting point, so only differences between two readings mean
// anything.
double realSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A TCP socket bound to 127.0.0.1 on port (0: any), its port in port;
// reuse sets SO_REUSEADDR first.
int boundSocket(int& port, bool reuse = false) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  if (reuse) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  // With port 0 the system chooses while binding, so the number has to be read back with
  // getsockname before it can be reported.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Sends all bytes on a connected socket, waiting for room at most seconds;
// false when the connection is gone or the time ran out.
bool sendAll(int fd, const std::string& bytes, double seconds) {
  size_t sent = 0;
  double deadline = realSeconds() + seconds;
  while (fd >= 0 && sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) &&
               realSeconds() < deadline) {
      // Sleeps until there is room, but for 20 ms at most, so that the deadline is looked at again
      // even when the peer never reads.
      pollfd writable{fd, POLLOUT, 0};
      poll(&writable, 1, 20);
    } else {
      return false;
    }
  }
  return fd >= 0;
}

// Appends what has arrived on a connected socket to into, without waiting.
// True when the peer has closed the connection (end of file or reset).
bool receiveWaiting(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    // Reads on until the socket is empty, so text that came before the peer's close is still
    // appended before the close is reported.
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0)
      into.append(buffer, static_cast<size_t>(n));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

}  // namespace

LoopbackListener::LoopbackListener() {
  int chosen = 0;
  // The port is published only once listen has succeeded; on failure port stays 0 and the
  // descriptor is closed.
  listenFd = boundSocket(chosen);
  if (listenFd >= 0 && listen(listenFd, 4) == 0)
    port = chosen;
  else
    closeListener();
}

LoopbackListener::~LoopbackListener() {
  closeConnection();
  closeListener();
}

bool LoopbackListener::accept(double seconds) {
  if (listenFd < 0) return false;
  pollfd waiting{listenFd, POLLIN, 0};
  // poll takes milliseconds, so 0.5 s becomes 500. It also keeps accept4 from blocking when nobody
  // connects.
  if (poll(&waiting, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
  int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return false;
  // The earlier connection is dropped only now that a new one is in hand; a failed accept leaves
  // it open.
  closeConnection();
  connection = fd;
  return true;
}

std::string LoopbackListener::receive() {
  std::string got;
  if (connection >= 0) receiveWaiting(connection, got);
  received += got;
  return got;
}

bool LoopbackListener::receiveUntil(const std::string& text, double seconds) {
  double deadline = realSeconds() + seconds;
  for (;;) {
    // Looking comes before the deadline test, so even a limit of 0 seconds finds text that has
    // already arrived or was collected earlier.
    receive();
    if (received.find(text) != std::string::npos) return true;
    if (realSeconds() >= deadline || connection < 0) return false;
    pollfd readable{connection, POLLIN, 0};
    poll(&readable, 1, 20);
  }
}

bool LoopbackListener::send(const std::string& bytes) { return sendAll(connection, bytes, 5); }

// Having no connection counts as closed. Pending text read here goes to received only, so a later
// receive() does not return it.
bool LoopbackListener::peerClosed() { return connection < 0 || receiveWaiting(connection, received); }

void LoopbackListener::closeConnection() {
  if (connection >= 0) close(connection);
  connection = -1;
}

void LoopbackListener::closeListener() {
  if (listenFd >= 0) close(listenFd);
  listenFd = -1;
}

int closedLoopbackPort() {
  int port = 0;
  int fd = boundSocket(port);
  if (fd < 0) return 0;
  // A socket that was bound but never listened leaves no connection behind, so the port can be
  // bound again at once.
  close(fd);
  return port;
}

RefusedPort::RefusedPort() {
  int chosen = 0;
  fd = boundSocket(chosen);
  if (fd >= 0) port = chosen;
}

RefusedPort::~RefusedPort() {
  if (fd >= 0) close(fd);
}

ReservedPort::ReservedPort() {
  int chosen = 0;
  // SO_REUSEADDR is needed on this socket as well as on the child program's: Linux lets two
  // sockets share the port only if both set it and neither is listening yet.
  fd = boundSocket(chosen, true);
  if (fd >= 0) port = chosen;
}

ReservedPort::~ReservedPort() {
  if (fd >= 0) close(fd);
}

LoopbackClient::~LoopbackClient() { close(); }

bool LoopbackClient::connect(int port, int receiveBuffer) {
  close();
  fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close();
    return false;
  }
  return true;
}

bool LoopbackClient::send(const std::string& bytes) { return sendAll(fd, bytes, 10); }

void LoopbackClient::receive() {
  // Once closed is set the socket is not read again until close() or connect() resets the flag.
  if (fd >= 0 && !closed) closed = receiveWaiting(fd, received);
}

bool LoopbackClient::receiveUntil(const std::function<bool()>& condition, const std::function<void()>& step,
                                  double seconds) {
  return waitReal(
      [&] {
        receive();
        return condition();
      },
      seconds, step);
}

bool LoopbackClient::waitClosed(const std::function<void()>& step, double seconds) {
  return receiveUntil([&] { return closed; }, step, seconds);
}

void LoopbackClient::close() {
  // The global close needs its qualifier here, because the member of the same name hides it.
  if (fd >= 0) ::close(fd);
  fd = -1;
  closed = false;
}
