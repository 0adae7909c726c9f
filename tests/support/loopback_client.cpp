/*
 * Drives one TCP connection from the test's side over a single descriptor, where fd is -1 while
 * there is no connection. Sending and receiving use non-blocking calls, and the waits are built by
 * handing those calls to waitReal as conditions. Each look of receiveUntil first drains the socket
 * into received and then asks the caller's condition, so waitClosed only has to test the flag that
 * receive sets.
 */
#include "tests/support/loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/fake_clock.h"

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

bool LoopbackClient::send(const std::string& bytes) {
  size_t sent = 0;
  // The condition ends the wait on a hard error as well as on success, and only a full socket
  // buffer asks for another look. The byte count compared afterwards tells the two endings apart.
  bool ok = waitReal([&] {
    while (fd >= 0 && sent < bytes.size()) {
      ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0)
        sent += static_cast<size_t>(n);
      else if (n < 0 && errno == EINTR)
        continue;
      else
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? false : true;
    }
    return true;
  });
  return ok && sent == bytes.size();
}

void LoopbackClient::receive() {
  char buffer[65536];
  while (fd >= 0 && !closed) {
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      received.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A result of 0 is the server's orderly end; an error such as a reset counts as closed too,
      // while an empty socket does not.
      closed = n == 0 || !(errno == EAGAIN || errno == EWOULDBLOCK);
      break;
    }
  }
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
  if (fd >= 0) ::close(fd);
  fd = -1;
  closed = false;
}
