#include "net/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace net {

namespace {
// Process-wide, touched only with Core::mutex held or during start-up.
bool socketsStarted = false;
int loopbackCursor = kFirstLoopbackPort;
}  // namespace

void startup() {
  signal(SIGPIPE, SIG_IGN);
  socketsStarted = true;
}

void ensureStarted() {
  if (!socketsStarted) startup();
}

void closeSocket(int socket) {
  if (socket != kInvalidSocket) ::close(socket);
}

int64_t monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool pump(int socket, std::string& rx, std::string& tx) {
  // The sent bytes leave tx once, after the loop, so a large queue that the
  // system takes in pieces is not moved for every piece.
  size_t sent = 0;
  bool broken = false;
  while (sent < tx.size()) {
    ssize_t n = ::send(socket, tx.data() + sent, tx.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      broken = !(n == 0 || errno == EAGAIN || errno == EWOULDBLOCK);
      break;
    }
  }
  tx.erase(0, sent);
  if (broken) return false;

  char buffer[kPumpChunk];
  for (int i = 0; i < kPumpReceives;) {
    ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n > 0) {
      rx.append(buffer, static_cast<size_t>(n));
      ++i;
    } else if (n == 0) {
      return false;
    } else if (errno != EINTR) {
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
  }
  return true;
}

int freeLoopbackPort() {
  ensureStarted();
  for (int attempt = 0; attempt < 100; ++attempt) {
    int candidate = loopbackCursor;
    loopbackCursor = loopbackCursor >= kLastLoopbackPort ? kFirstLoopbackPort : loopbackCursor + 1;
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) continue;
    // The same options as the child's own listener, so that a port left in
    // TIME_WAIT counts as free and a port somebody listens on does not.
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(candidate));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    if (bound) return candidate;
  }
  return kFirstLoopbackPort;
}

}  // namespace net
