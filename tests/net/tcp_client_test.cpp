#include "net/tcp_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "common/translate.h"
#include "tests/net/loopback.h"
#include "tests/support/fake_clock.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/private_network.h"

namespace {

using net::TcpClient;

// Polls until the client leaves state 1 (and, when connected, has sent its queue).
int settle(TcpClient& client) {
  waitReal([&] { return client.state != 1; }, 10, [&] { client.poll(); });
  return client.state;
}

TEST(TcpClient, ExchangesBytesAndKeepsTheLastOnesWhenThePeerCloses) {
  Listener listener;
  TcpClient client;
  client.connect("127.0.0.1", listener.port);
  EXPECT_EQ(client.state, 1);
  ASSERT_EQ(settle(client), 2) << client.error;
  EXPECT_EQ(client.pending, nullptr);
  int peer = listener.accept();
  ASSERT_GE(peer, 0);

  client.send("hello server");
  ASSERT_TRUE(waitReal([&] { return client.tx.empty(); }, 10, [&] { client.poll(); }));
  EXPECT_EQ(receive(peer, 12), "hello server");

  // Once the last bytes and the close have both arrived, the one poll that
  // sees the close still hands the bytes over.
  ASSERT_TRUE(sendAll(peer, "last words"));
  close(peer);
  ASSERT_TRUE(waitReal([&] { return peerHasClosed(client.socket); }));
  EXPECT_EQ(client.poll(), 0);
  EXPECT_EQ(client.rx, "last words");
  EXPECT_EQ(client.error, tr("koneksi terputus"));
  EXPECT_EQ(client.socket, net::kInvalidSocket);
}

TEST(TcpClient, ReportsWhyAConnectFailed) {
  RefusedPort refused;
  struct Case {
    std::string host;
    int port;
    std::string error;
  } cases[] = {
      {"127.0.0.1", refused.port,
       std::string(tr("gagal konek ke ")) + "127.0.0.1:" + std::to_string(refused.port)},
      // An empty label fails inside the resolver, before any DNS query.
      {"no..such.invalid", 80, std::string(tr("host tidak ditemukan: ")) + "no..such.invalid"},
      {"127.0.0.1", 0, std::string(tr("gagal konek ke ")) + "127.0.0.1:0"},
      {"127.0.0.1", 65536 + refused.port,
       std::string(tr("gagal konek ke ")) + "127.0.0.1:" + std::to_string(65536 + refused.port)},
  };
  for (const Case& c : cases) {
    TcpClient client;
    client.connect(c.host, c.port);
    EXPECT_EQ(settle(client), 0) << c.host << " " << c.port;
    EXPECT_EQ(client.error, c.error);
    EXPECT_EQ(client.pending, nullptr);
  }
}

TEST(TcpClient, ConnectsByNameWhereverLocalhostPointsFirst) {
  // Where "localhost" also names ::1 first, this takes the second address.
  Listener listener;
  TcpClient client;
  client.connect("localhost", listener.port);
  EXPECT_EQ(settle(client), 2) << client.error;
}

TEST(TcpClient, TriesTheNextAddressWhenOneRefuses) {
  RefusedPort refused;
  Listener listener;
  sockaddr_in addresses[2]{};
  addrinfo list[2]{};
  int ports[2] = {refused.port, listener.port};
  for (int i = 0; i < 2; ++i) {
    addresses[i].sin_family = AF_INET;
    addresses[i].sin_port = htons(static_cast<uint16_t>(ports[i]));
    addresses[i].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    list[i].ai_family = AF_INET;
    list[i].ai_socktype = SOCK_STREAM;
    list[i].ai_addr = reinterpret_cast<sockaddr*>(&addresses[i]);
    list[i].ai_addrlen = sizeof addresses[i];
  }
  list[0].ai_next = &list[1];
  int error = 0;
  int s = TcpClient::connectAny(list, 5000, error);
  ASSERT_GE(s, 0);
  EXPECT_EQ(localAddress(s).substr(0, 10), "127.0.0.1:");
  close(s);
  list[0].ai_next = nullptr;
  EXPECT_EQ(TcpClient::connectAny(list, 5000, error = 0), net::kInvalidSocket);
  EXPECT_EQ(error, ECONNREFUSED);  // only the refused address left
}

TEST(TcpClient, GivesUpOnAPeerThatNeverAnswers) {
  // A listener that accepts nothing and has a full queue drops new
  // connection requests, as a host behind a silent firewall does.
  Listener listener(0);
  int queued[2] = {connectTo(listener.port), -1};
  auto pending = std::make_shared<TcpClient::Pending>();
  TcpClient::connectWorker(pending, "127.0.0.1", listener.port, 300);
  EXPECT_EQ(pending->done.load(), 1);
  EXPECT_EQ(pending->socket, net::kInvalidSocket);
  EXPECT_EQ(pending->resolveError, 0);
  EXPECT_EQ(pending->connectError, ETIMEDOUT);
  for (int fd : queued)
    if (fd >= 0) close(fd);
}

TEST(TcpClient, AnAddressThatDropsPacketsLeavesTimeForTheNext) {
  // Name resolution gave an IPv6 address first, whose packets go nowhere
  // (a black-holed route), then a working IPv4 one. The drop is a listener
  // on ::1 with a full queue, which answers no further connection request.
  // In a private network the loopback addresses and ports are the test's own.
  PrivateNetworkRun run = runInPrivateNetwork([] {
    int silent = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof v6;
    if (bind(silent, reinterpret_cast<sockaddr*>(&v6), sizeof v6) != 0 || listen(silent, 0) != 0 ||
        getsockname(silent, reinterpret_cast<sockaddr*>(&v6), &length) != 0)
      return std::string("no IPv6 listener");
    int queued = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(queued, reinterpret_cast<sockaddr*>(&v6), sizeof v6) != 0) return std::string("no queue");
    Listener working;
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<uint16_t>(working.port));
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addrinfo list[2]{};
    list[0].ai_family = AF_INET6;
    list[0].ai_addr = reinterpret_cast<sockaddr*>(&v6);
    list[0].ai_addrlen = sizeof v6;
    list[1].ai_family = AF_INET;
    list[1].ai_addr = reinterpret_cast<sockaddr*>(&v4);
    list[1].ai_addrlen = sizeof v4;
    for (addrinfo& a : list) a.ai_socktype = SOCK_STREAM;
    list[0].ai_next = &list[1];

    int error = 0;
    int s = TcpClient::connectAny(list, 3000, error);
    if (s < 0) return std::string("not connected: ") + strerror(error);
    std::string local = localAddress(s);
    ::close(s);
    ::close(queued);
    ::close(silent);
    return local.rfind("127.0.0.1:", 0) == 0 ? std::string() : "connected from " + local;
  });
  if (!run.ran) GTEST_SKIP() << "this system gives no private network namespace";
  EXPECT_EQ(run.failure, "");
}

TEST(TcpClient, AConnectLetGoOfFinishesUnseenAndClosesItsSocket) {
  Listener first, second;
  TcpClient client;
  client.connect("127.0.0.1", first.port);
  std::shared_ptr<TcpClient::Pending> abandoned = client.pending;
  client.connect("127.0.0.1", second.port);
  ASSERT_EQ(settle(client), 2) << client.error;
  int secondPeer = second.accept();
  ASSERT_GE(secondPeer, 0);

  // The first thread connected all the same; its socket is closed with the
  // last reference to its record, and the client never notices.
  ASSERT_TRUE(waitReal([&] { return abandoned->done.load() == 1; }));
  ASSERT_NE(abandoned->socket, net::kInvalidSocket);
  int firstPeer = first.accept();
  ASSERT_GE(firstPeer, 0);
  abandoned.reset();
  EXPECT_TRUE(seesClose(firstPeer));
  EXPECT_EQ(client.poll(), 2);
  client.send("still here");
  client.poll();
  EXPECT_EQ(receive(secondPeer, 10), "still here");
  close(firstPeer);
  close(secondPeer);
}

TEST(TcpClient, CloseWhileConnectingLeavesTheClientIdle) {
  Listener listener;
  TcpClient client;
  client.connect("127.0.0.1", listener.port);
  std::shared_ptr<TcpClient::Pending> abandoned = client.pending;
  client.close();
  EXPECT_EQ(client.state, 0);
  EXPECT_EQ(client.pending, nullptr);
  EXPECT_EQ(client.poll(), 0);
  EXPECT_TRUE(waitReal([&] { return abandoned->done.load() == 1; }));
}

TEST(TcpClient, ReceivesManySmallWritesAndOneLargeBurst) {
  Listener listener;
  TcpClient client;
  client.connect("127.0.0.1", listener.port);
  ASSERT_EQ(settle(client), 2);
  int peer = listener.accept();
  ASSERT_GE(peer, 0);

  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    std::string line = "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(sendAll(peer, line));
    expected += line;
  }
  // The burst goes out as fast as the socket takes it, between polls, so
  // that no socket buffer size decides whether the test can go on.
  std::string burst(1 << 20, '\0');
  for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<char>(i * 7 + i / 4096);
  expected += burst;
  size_t burstSent = 0;

  std::string got;
  size_t mostInOnePoll = 0;
  waitReal([&] { return got.size() >= expected.size() || client.state == 0; }, 10,
           [&] {
             while (burstSent < burst.size()) {
               ssize_t n = send(peer, burst.data() + burstSent, burst.size() - burstSent,
                                MSG_DONTWAIT | MSG_NOSIGNAL);
               if (n <= 0) break;
               burstSent += static_cast<size_t>(n);
             }
             client.poll();
             mostInOnePoll = std::max(mostInOnePoll, client.rx.size());
             got += client.rx;
             client.rx.clear();
           });
  EXPECT_EQ(client.state, 2);
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
  EXPECT_LE(mostInOnePoll, net::kPumpReceives * net::kPumpChunk);
  close(peer);
}

TEST(TcpClient, SendQueuesOnlyWhileConnectedAndBelowTheLimit) {
  TcpClient idle;
  idle.send("x");
  EXPECT_TRUE(idle.tx.empty());

  Listener listener;
  TcpClient client;
  client.connect("127.0.0.1", listener.port);
  client.send("x");  // still state 1 until a poll takes the connect over
  EXPECT_TRUE(client.tx.empty());
  ASSERT_EQ(settle(client), 2);

  client.tx.assign(net::kSendQueueLimit - 1, 'a');
  std::string block(100000, 'b');
  client.send(block);
  EXPECT_EQ(client.tx.size(), net::kSendQueueLimit - 1 + block.size());
  client.send("c");
  EXPECT_EQ(client.tx.size(), net::kSendQueueLimit - 1 + block.size());

  // The whole queue reaches the peer, in order.
  int peer = listener.accept();
  ASSERT_GE(peer, 0);
  std::string expected = client.tx;
  std::string got;
  waitReal([&] { return got.size() >= expected.size(); }, 10,
           [&] {
             client.poll();
             got += receiveAvailable(peer);
           });
  EXPECT_TRUE(got == expected) << got.size();
  close(peer);
}

}  // namespace
