// The outgoing TCP connection of the system (APRS-IS, KISS over TCP, rigctld).
// Name resolution and the connect run on a detached thread of their own that
// hands its result over through a shared Pending record; the data phase is a
// non-blocking socket that the owner polls once per tick. Used only with
// Core::mutex held (engine tick thread or interface thread).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "net/sockets.h"

struct addrinfo;

namespace net {

// How long one connect (every address of the host together) may take before
// it counts as failed, in milliseconds.
inline constexpr int kConnectTimeoutMs = 20000;

struct TcpClient {
  // The hand-over between the client and its connect thread. The thread
  // writes socket or the failure codes first and done last; the client reads
  // done first. It touches nothing else, so either side may go first.
  struct Pending {
    Pending() = default;
    ~Pending();  // closes a socket nobody took over
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;

    std::atomic<int> done{0};     // 1 once the connect thread has finished
    int socket = kInvalidSocket;  // the connected, non-blocking socket
    int resolveError = 0;         // getaddrinfo's code when the name did not resolve, else 0
    int connectError = 0;         // errno of the last failed attempt (ETIMEDOUT past the bound)
  };

  TcpClient() = default;
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Drops any earlier connection or connect in flight, then starts
  // connecting to host (a name or a dotted address) on port: state 1.
  void connect(const std::string& host, int port);
  // Takes over a finished connect and pumps a connected socket; returns the
  // state afterwards. Call once per tick while the state is not 0.
  int poll();
  // Queues bytes for the next poll; dropped unless connected and fewer than
  // 262144 bytes wait.
  void send(const std::string& bytes);
  // Lets go of the connect in flight, closes the socket, state 0, rx and tx
  // emptied; the error text stays.
  void close();

  // The connect thread's body: resolves host and port, then connectAny, and
  // reports through pending.
  static void connectWorker(std::shared_ptr<Pending> pending, std::string host, int port, int timeoutMs);
  // Tries the addresses in their order until one accepts, all of them within
  // timeoutMs, each within an equal share of the time still left; the
  // connected non-blocking socket, or kInvalidSocket with the errno of the
  // last failure in error.
  static int connectAny(const addrinfo* addresses, int timeoutMs, int& error);

  std::string rx;                    // bytes received and not yet taken by the owner
  std::string error;                 // translated text of the last failure, set when poll returns to 0
  std::shared_ptr<Pending> pending;  // the connect in flight; null otherwise
  int socket = kInvalidSocket;       // the connected stream
  std::string tx;                    // bytes queued for sending
  int state = 0;                     // 0 idle or failed, 1 connecting, 2 connected

  // The connect in flight was started for these (the texts of its failures).
  std::string host;
  int port = 0;
};

}  // namespace net
