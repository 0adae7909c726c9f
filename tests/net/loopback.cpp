/*
 * Makes and uses blocking TCP sockets on the loopback interface, so a test can play either end of
 * a connection. Descriptors from accept and connectTo belong to the caller, who must close them; a
 * Listener closes its listening one itself. Waiting reads poll before recv, so a silent peer
 * cannot hold them past their deadline.
 */
#include "tests/net/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "common/util.h"

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Needed after a bind to port 0, where only the kernel knows the number it picked.
int boundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// End of file, a hang-up or an error counts as readable too, so the recv that follows returns at
// once and reports it.
bool readable(int fd, int timeoutMs) {
  pollfd wait{fd, POLLIN, 0};
  return poll(&wait, 1, timeoutMs) > 0;
}

}  // namespace

Listener::Listener(int backlog, int atPort) {
  fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(atPort);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, backlog) == 0)
    port = boundPort(fd);
}

Listener::~Listener() { close(fd); }

int Listener::accept() {
  if (!readable(fd, 10000)) return -1;
  return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
}

int connectTo(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

bool sendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and by default end the
    // process.
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string receive(int fd, size_t count) {
  std::string got;
  double deadline = nowSeconds() + 10;
  while (got.size() < count && nowSeconds() < deadline) {
    if (!readable(fd, 100)) continue;
    char buffer[65536];
    // Takes no more than is still missing, so later bytes stay in the socket: with count 70000 and
    // 65536 read, at most 4464.
    ssize_t n = recv(fd, buffer, std::min(sizeof buffer, count - got.size()), 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

std::string receiveAvailable(int fd) {
  std::string got;
  char buffer[65536];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return got;
    got.append(buffer, static_cast<size_t>(n));
  }
}

bool seesClose(int fd) {
  double deadline = nowSeconds() + 10;
  while (nowSeconds() < deadline) {
    if (!readable(fd, 100)) continue;
    char buffer[65536];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EINTR)) return true;
  }
  return false;
}

bool peerHasClosed(int fd) {
  // POLLIN is left out, so unread data alone does not count; poll reports POLLHUP unasked.
  pollfd wait{fd, POLLRDHUP, 0};
  return poll(&wait, 1, 0) > 0 && (wait.revents & (POLLRDHUP | POLLHUP));
}

std::string localAddress(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  char text[64] = "";
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}
