// Socket functions shared by the TCP client, the TCP server and the child
// program controllers: process-wide start-up, one non-blocking pump pass and
// a free loopback port for a child program to listen on; also the monotonic
// clock of the transports' time bounds.
#pragma once

#include <cstdint>
#include <string>

namespace net {

// A socket descriptor that holds no socket.
inline constexpr int kInvalidSocket = -1;

// Bounds shared by the client and the server (bytes).
inline constexpr size_t kSendQueueLimit = 262144;  // a send queue takes more only below this
inline constexpr int kPumpReceives = 32;           // receives per pump pass
inline constexpr size_t kPumpChunk = 4096;         // bytes per receive

// The range of loopback ports handed to child programs.
inline constexpr int kFirstLoopbackPort = 18101;
inline constexpr int kLastLoopbackPort = 18200;

// Ignores SIGPIPE for the process (every send also passes MSG_NOSIGNAL) and
// sets the sockets-started flag. Called once by process start-up.
void startup();
// startup() unless it already ran.
void ensureStarted();

// One pass on a connected non-blocking stream socket: sends as much of tx as
// the system takes (the sent bytes leave tx), then receives up to 32 times
// 4096 bytes into rx. False when the connection broke or the peer closed it.
bool pump(int socket, std::string& rx, std::string& tx);

// A TCP port on 127.0.0.1 that could be bound just now, from 18101..18200:
// a process-wide cursor walks the range, 100 tries, 18101 when none is free.
// Nothing holds the port afterwards. Called with Core::mutex held.
int freeLoopbackPort();

// Closes a socket descriptor (EINTR is not retried: the descriptor is gone).
void closeSocket(int socket);

// Milliseconds of the system's monotonic clock, for the connect and serial
// write bounds. Not nowSeconds(): a test's frozen clock must not stretch
// these waits for ever, and the connect thread may outlive a test's clock.
int64_t monotonicMs();

}  // namespace net
