#include "net/tcp_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "common/translate.h"
#include "tests/net/loopback.h"
#include "tests/support/fake_clock.h"

namespace {

using net::TcpServer;

// Listens on a free port of the system's choosing (another program may take
// one between the pick and the listen: then the next pick).
int listenSomewhere(TcpServer& server, bool allowLan = false) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    int port;
    {
      Listener probe;
      port = probe.port;
    }
    if (server.listen(port, allowLan)) return port;
  }
  return 0;
}

// One poll; in the tests that use it no client closes right after sending,
// so a client found dead is never left in the list for the owner.
void pollOnce(TcpServer& server) {
  server.poll();
  for (const auto& client : server.clients) EXPECT_FALSE(client->dead);
}

bool pollUntilClients(TcpServer& server, size_t count) {
  return waitReal([&] { return server.clients.size() == count; }, 10, [&] { pollOnce(server); });
}

TEST(TcpServer, AcceptsClientsAndMovesTheirBytes) {
  TcpServer server;
  int port = listenSomewhere(server);
  ASSERT_NE(port, 0) << server.error;
  int peer = connectTo(port);
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(pollUntilClients(server, 1));
  TcpServer::Client& client = *server.clients[0];
  EXPECT_EQ(client.id, 1);
  EXPECT_EQ(client.peer, "127.0.0.1");

  ASSERT_TRUE(sendAll(peer, "ping"));
  ASSERT_TRUE(waitReal([&] { return client.rx == "ping"; }, 10, [&] { pollOnce(server); }));
  std::string reply(1 << 20, '\0');
  for (size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<char>(i % 253);
  std::string got;
  size_t queued = 0;
  waitReal([&] { return got.size() >= reply.size(); }, 10,
           [&] {
             if (queued < reply.size() && client.tx.size() < 65536) {
               server.send(client, reply.substr(queued, 65536));
               queued += 65536;
             }
             pollOnce(server);
             got += receiveAvailable(peer);
           });
  EXPECT_TRUE(got == reply) << got.size();

  close(peer);
  EXPECT_TRUE(pollUntilClients(server, 0));
}

TEST(TcpServer, TakesSixteenClientsAndClosesTheSeventeenth) {
  TcpServer server;
  int port = listenSomewhere(server);
  ASSERT_NE(port, 0) << server.error;
  std::vector<int> peers;
  for (size_t i = 0; i < net::kMaxServerClients; ++i) {
    peers.push_back(connectTo(port));
    ASSERT_GE(peers.back(), 0);
    ASSERT_TRUE(pollUntilClients(server, i + 1));
  }
  int extra = connectTo(port);
  ASSERT_GE(extra, 0);
  EXPECT_TRUE(waitReal([&] { return peerHasClosed(extra); }, 10, [&] { pollOnce(server); }));
  close(extra);
  EXPECT_EQ(server.clients.size(), 16u);
  EXPECT_EQ(server.nextId, 17);  // the one closed at once took no id

  // One leaves; once a poll has removed it there is room again.
  close(peers[3]);
  ASSERT_TRUE(pollUntilClients(server, 15));
  peers.push_back(connectTo(port));
  ASSERT_TRUE(pollUntilClients(server, 16));
  EXPECT_EQ(server.clients.back()->id, server.nextId - 1);
  EXPECT_EQ(server.clients[3]->id, 5);  // order of acceptance kept
  for (size_t i = 0; i < peers.size(); ++i)
    if (i != 3) close(peers[i]);
}

TEST(TcpServer, AClientThatSendsAndClosesKeepsItsBytesForOnePoll) {
  TcpServer server;
  int port = listenSomewhere(server);
  ASSERT_NE(port, 0) << server.error;
  int quiet = connectTo(port), talker = connectTo(port);
  ASSERT_TRUE(pollUntilClients(server, 2));
  TcpServer::Client* quietClient = server.clients[0].get();
  TcpServer::Client* talkerClient = server.clients[1].get();

  // Both closes (and the last bytes before one of them) have arrived when
  // the poll runs.
  ASSERT_TRUE(sendAll(talker, "last frame"));
  close(talker);
  close(quiet);
  ASSERT_TRUE(
      waitReal([&] { return peerHasClosed(quietClient->socket) && peerHasClosed(talkerClient->socket); }));
  server.poll();
  // The silent one is gone at once; the other stays, dead, for its owner to
  // take its bytes, and goes with the next poll.
  ASSERT_EQ(server.clients.size(), 1u);
  EXPECT_EQ(server.clients[0].get(), talkerClient);
  EXPECT_TRUE(talkerClient->dead);
  EXPECT_EQ(talkerClient->rx, "last frame");
  server.poll();
  EXPECT_TRUE(server.clients.empty());
}

TEST(TcpServer, IdsGoOnAcrossRestarts) {
  TcpServer server;
  int port = listenSomewhere(server);
  ASSERT_NE(port, 0);
  int first = connectTo(port);
  ASSERT_TRUE(pollUntilClients(server, 1));
  EXPECT_EQ(server.clients[0]->id, 1);
  server.stop();
  EXPECT_TRUE(server.clients.empty());
  EXPECT_EQ(server.socket, net::kInvalidSocket);
  EXPECT_TRUE(seesClose(first));
  close(first);

  port = listenSomewhere(server);
  ASSERT_NE(port, 0);
  int second = connectTo(port);
  ASSERT_TRUE(pollUntilClients(server, 1));
  EXPECT_EQ(server.clients[0]->id, 2);
  close(second);
}

TEST(TcpServer, RefusesAPortInUseOrOutOfRange) {
  TcpServer first;
  int port = listenSomewhere(first);
  ASSERT_NE(port, 0);
  for (int taken : {port, port + 65536, 0, -1, 65536}) {
    TcpServer second;
    EXPECT_FALSE(second.listen(taken, false)) << taken;
    EXPECT_EQ(second.error, "port " + std::to_string(taken) + tr(" tidak bisa dipakai"));
    EXPECT_EQ(second.socket, net::kInvalidSocket);
    second.poll();  // stopped: does nothing
  }
  // A listener bound to every interface holds the loopback port too.
  TcpServer lan;
  int lanPort = listenSomewhere(lan, true);
  ASSERT_NE(lanPort, 0);
  TcpServer local;
  EXPECT_FALSE(local.listen(lanPort, false));
}

TEST(TcpServer, BindsToLoopbackUnlessTheLanIsAllowed) {
  for (bool allowLan : {false, true}) {
    TcpServer server;
    int port = listenSomewhere(server, allowLan);
    ASSERT_NE(port, 0);
    std::string expected = (allowLan ? "0.0.0.0:" : "127.0.0.1:") + std::to_string(port);
    EXPECT_EQ(localAddress(server.socket), expected);
  }
}

TEST(TcpServer, DropsAClientThatStopsReading) {
  TcpServer server;
  int port = listenSomewhere(server);
  ASSERT_NE(port, 0);
  int peer = connectTo(port);
  ASSERT_TRUE(pollUntilClients(server, 1));
  TcpServer::Client& client = *server.clients[0];

  client.tx.assign(net::kSendQueueLimit, 'q');
  server.send(client, "one more");
  EXPECT_FALSE(client.dead);
  EXPECT_EQ(client.tx.size(), net::kSendQueueLimit + 8);
  server.send(client, "x");
  EXPECT_TRUE(client.dead);
  EXPECT_EQ(client.tx.size(), net::kSendQueueLimit + 8);
  server.poll();
  EXPECT_TRUE(server.clients.empty());
  EXPECT_TRUE(seesClose(peer));
  close(peer);
}

}  // namespace
