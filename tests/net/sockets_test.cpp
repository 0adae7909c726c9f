#include "net/sockets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "tests/support/private_network.h"

namespace {

// Listens on 127.0.0.1:port; -1 when the port cannot be had.
int holdPort(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 1) == 0) return fd;
  close(fd);
  return -1;
}

// The port cursor is process-wide, and other programs on this machine may
// hold ports of the range: each case runs in a child of its own (a fresh
// cursor) inside a private network.
void expectInPrivateNetwork(const std::function<std::string()>& body) {
  PrivateNetworkRun run = runInPrivateNetwork(body);
  if (!run.ran) GTEST_SKIP() << "this system gives no private network namespace";
  EXPECT_EQ(run.failure, "");
}

TEST(FreeLoopbackPort, WalksTheRangeAndWrapsAround) {
  expectInPrivateNetwork([] {
    for (int call = 0; call <= 100; ++call) {
      int expected = net::kFirstLoopbackPort + call % 100;
      int got = net::freeLoopbackPort();
      if (got != expected)
        return "call " + std::to_string(call) + " gave " + std::to_string(got) + ", not " +
               std::to_string(expected);
    }
    return std::string();
  });
}

TEST(FreeLoopbackPort, SkipsPortsInUseAndFallsBackWhenNoneIsFree) {
  expectInPrivateNetwork([] {
    std::vector<int> held;
    for (int port = net::kFirstLoopbackPort; port <= net::kLastLoopbackPort; ++port)
      if (port != 18150) held.push_back(holdPort(port));
    std::string failure;
    int got = net::freeLoopbackPort();
    if (got != 18150) failure += "the one free port: " + std::to_string(got) + ". ";
    int held18150 = holdPort(18150);
    got = net::freeLoopbackPort();
    if (got != net::kFirstLoopbackPort) failure += "none free: " + std::to_string(got) + ". ";
    close(held18150);
    for (int fd : held) close(fd);
    return failure;
  });
}

TEST(Pump, ReportsAResetAndKeepsUnsentBytes) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair), 0);
  net::ensureStarted();
  std::string rx, tx = "abc";
  EXPECT_TRUE(net::pump(pair[0], rx, tx));
  EXPECT_TRUE(tx.empty());
  char buffer[8];
  EXPECT_EQ(read(pair[1], buffer, sizeof buffer), 3);
  // Sending into a closed peer fails without raising SIGPIPE.
  close(pair[1]);
  tx = "more";
  EXPECT_FALSE(net::pump(pair[0], rx, tx));
  EXPECT_EQ(tx, "more");
  close(pair[0]);
}

}  // namespace
