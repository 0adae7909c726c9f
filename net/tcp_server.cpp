/*
 * Runs a non-blocking IPv4 listener and its buffered connections, with the socket traffic itself
 * confined to poll. A pass accepts first, then pumps, then removes, so a new connection is already
 * read in the pass that accepted it. Bytes given to send wait in tx for the next poll. Setting
 * dead only flags a client; poll or stop closes its socket and frees it.
 */
#include "net/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "common/translate.h"

namespace net {

TcpServer::~TcpServer() { stop(); }

bool TcpServer::listen(int port, bool allowLan) {
  stop();
  ensureStarted();
  error.clear();
  bool listening = false;
  // A port outside 1..65535 is refused rather than cut to its low 16 bits.
  if (port >= 1 && port <= 65535) {
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket >= 0) {
      int on = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port));
      address.sin_addr.s_addr = htonl(allowLan ? INADDR_ANY : INADDR_LOOPBACK);
      listening = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::listen(socket, 8) == 0;
    }
  }
  if (listening) return true;
  error = "port " + std::to_string(port) + tr(" tidak bisa dipakai");
  // Harmless when no socket was made: stop left kInvalidSocket here, and closeSocket ignores that
  // value.
  closeSocket(socket);
  socket = kInvalidSocket;
  return false;
}

void TcpServer::poll() {
  if (socket == kInvalidSocket) return;
  for (;;) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    int accepted =
        accept4(socket, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Dead clients still count here, as removal comes last in the pass. Accepting and closing
    // keeps refused peers from filling the backlog.
    if (clients.size() >= kMaxServerClients) {
      closeSocket(accepted);
      continue;
    }
    auto client = std::make_unique<Client>();
    client->id = nextId++;
    client->socket = accepted;
    char peer[64] = "";
    if (address.sin_family == AF_INET) inet_ntop(AF_INET, &address.sin_addr, peer, sizeof peer);
    client->peer = peer;
    clients.push_back(std::move(client));
  }
  // A client that closed right after sending keeps its place, dead, until the
  // next poll, so that its owner still takes the bytes it sent last.
  std::vector<const Client*> closedWithBytes;
  for (auto& client : clients) {
    if (client->dead) continue;
    // Only growth during this pump earns the extra pass, not bytes left over from earlier ones.
    size_t before = client->rx.size();
    if (pump(client->socket, client->rx, client->tx)) continue;
    client->dead = true;
    if (client->rx.size() > before) closedWithBytes.push_back(client.get());
  }
  std::erase_if(clients, [&](const std::unique_ptr<Client>& client) {
    if (!client->dead || std::count(closedWithBytes.begin(), closedWithBytes.end(), client.get()))
      return false;
    closeSocket(client->socket);
    return true;
  });
}

void TcpServer::send(Client& client, const std::string& bytes) {
  // The limit is tested before appending, so one message may overshoot it: at 262144 waiting
  // bytes, 10 more make 262154, and the next send marks the client dead.
  if (client.tx.size() <= kSendQueueLimit)
    client.tx += bytes;
  else
    client.dead = true;
}

void TcpServer::stop() {
  for (auto& client : clients) closeSocket(client->socket);
  clients.clear();
  closeSocket(socket);
  socket = kInvalidSocket;
}

}  // namespace net
