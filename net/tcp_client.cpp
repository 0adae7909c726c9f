#include "net/tcp_client.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "common/translate.h"

namespace net {

namespace {

// One non-blocking connect to address, waiting until deadlineMs. Returns
// the connected socket, or kInvalidSocket with the reason in error.
int connectOne(const addrinfo& address, int64_t deadlineMs, int& error) {
  int s =
      ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (s < 0) {
    error = errno;
    return kInvalidSocket;
  }
  int result = ::connect(s, address.ai_addr, address.ai_addrlen);
  if (result == 0) return s;
  if (errno != EINPROGRESS && errno != EINTR) {
    error = errno;
    ::close(s);
    return kInvalidSocket;
  }
  for (;;) {
    int64_t left = deadlineMs - monotonicMs();
    if (left <= 0) {
      error = ETIMEDOUT;
      break;
    }
    pollfd wait{s, POLLOUT, 0};
    int n = ::poll(&wait, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    if (n == 0) continue;  // the deadline test above ends the wait
    int soError = 0;
    socklen_t length = sizeof soError;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, &soError, &length) != 0) soError = errno;
    if (soError == 0) return s;
    error = soError;
    break;
  }
  ::close(s);
  return kInvalidSocket;
}

}  // namespace

TcpClient::Pending::~Pending() { closeSocket(socket); }

TcpClient::~TcpClient() { close(); }

int TcpClient::connectAny(const addrinfo* addresses, int timeoutMs, int& error) {
  int64_t deadline = monotonicMs() + timeoutMs;
  int left = 0;
  for (const addrinfo* a = addresses; a; a = a->ai_next) left++;
  error = ECONNREFUSED;
  for (const addrinfo* a = addresses; a; a = a->ai_next, left--) {
    // Each address gets an equal share of the time still left, so that one
    // whose packets are dropped leaves time for the next; what an address
    // that fails at once leaves over goes to the ones after it.
    int64_t now = monotonicMs();
    int s = connectOne(*a, now + (deadline - now) / left, error);
    if (s != kInvalidSocket) return s;
  }
  return kInvalidSocket;
}

void TcpClient::connectWorker(std::shared_ptr<Pending> pending, std::string host, int port, int timeoutMs) {
  if (port < 1 || port > 65535) {
    pending->connectError = EINVAL;
  } else {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int resolved = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (resolved != 0) {
      pending->resolveError = resolved;
    } else {
      int failure = 0;
      pending->socket = connectAny(list, timeoutMs, failure);
      if (pending->socket == kInvalidSocket) pending->connectError = failure;
      freeaddrinfo(list);
    }
  }
  pending->done.store(1);
}

void TcpClient::connect(const std::string& toHost, int toPort) {
  close();
  ensureStarted();
  error.clear();
  state = 1;
  host = toHost;
  port = toPort;
  pending = std::make_shared<Pending>();
  try {
    std::thread(connectWorker, pending, host, port, kConnectTimeoutMs).detach();
  } catch (const std::system_error&) {
    // No thread for the connect: it fails at the next poll.
    pending->connectError = EAGAIN;
    pending->done.store(1);
  }
}

int TcpClient::poll() {
  if (state == 1) {
    if (pending->done.load() == 0) return 1;
    if (pending->socket == kInvalidSocket) {
      if (pending->resolveError != 0)
        error = std::string(tr("host tidak ditemukan: ")) + host;
      else
        error = std::string(tr("gagal konek ke ")) + host + ":" + std::to_string(port);
      state = 0;
      pending.reset();
      return 0;
    }
    socket = pending->socket;  // already non-blocking
    pending->socket = kInvalidSocket;
    pending.reset();
    state = 2;
  }
  if (state == 2 && !pump(socket, rx, tx)) {
    std::string kept = std::move(rx);
    close();
    rx = std::move(kept);
    error = tr("koneksi terputus");
  }
  return state;
}

void TcpClient::send(const std::string& bytes) {
  if (state != 2 || tx.size() >= kSendQueueLimit) return;
  tx += bytes;
}

void TcpClient::close() {
  pending.reset();
  closeSocket(socket);
  socket = kInvalidSocket;
  state = 0;
  rx.clear();
  tx.clear();
}

}  // namespace net
