// The listening side offered to other programs (the KISS and AGW servers).
// It knows no protocol: it accepts up to 16 clients, keeps a receive and a
// send buffer for each, and moves bytes when its owner polls it. Every socket
// is non-blocking. Used only with Core::mutex held.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "net/sockets.h"

namespace net {

inline constexpr size_t kMaxServerClients = 16;

struct TcpServer {
  // One accepted connection, owned by the server.
  struct Client {
    int id = 0;                   // unique for the life of the process
    int socket = kInvalidSocket;  // non-blocking
    std::string rx;               // bytes received and not yet taken by the owner
    std::string tx;               // bytes queued for sending
    std::string peer;             // the peer's IPv4 address, dotted, no port
    bool dead = false;            // broken or to be dropped; removed by a poll
  };

  TcpServer() = default;
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Stops whatever ran, then listens on port: on 0.0.0.0 with allowLan,
  // on 127.0.0.1 otherwise. False with error set when the port cannot be used.
  bool listen(int port, bool allowLan);
  // Accepts waiting connections, pumps every live client, removes dead ones.
  // A client whose last receive brought bytes before the close stays in the
  // list, dead, until the next poll, so its owner can take them.
  // Client pointers stay valid until the next poll or stop.
  void poll();
  // Queues bytes for client, or marks it dead when more than 262144 bytes
  // already wait for it.
  void send(Client& client, const std::string& bytes);
  // Closes every client and the listening socket; the error text stays.
  void stop();

  std::vector<std::unique_ptr<Client>> clients;  // in order of acceptance, at most 16
  std::string error;                             // translated text of the last failed listen
  int socket = kInvalidSocket;                   // the listening socket
  int nextId = 1;                                // id of the next accepted client, never reset
};

}  // namespace net
