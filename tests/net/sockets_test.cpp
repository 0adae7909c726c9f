#include "net/sockets.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "tests/net/loopback.h"
#include "tests/support/private_network.h"

namespace {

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
    std::vector<std::unique_ptr<Listener>> held;
    for (int port = net::kFirstLoopbackPort; port <= net::kLastLoopbackPort; ++port)
      if (port != 18150) held.push_back(std::make_unique<Listener>(1, port));
    std::string failure;
    int got = net::freeLoopbackPort();
    if (got != 18150) failure += "the one free port: " + std::to_string(got) + ". ";
    held.push_back(std::make_unique<Listener>(1, 18150));
    got = net::freeLoopbackPort();
    if (got != net::kFirstLoopbackPort) failure += "none free: " + std::to_string(got) + ". ";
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
