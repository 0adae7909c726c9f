// httpGet against a real HTTP server on 127.0.0.1 that the test starts.
#include "map/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/support/fake_clock.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tile_server.h"

namespace {

class HttpGet : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(server.port, 0) << "the tile server did not start"; }
  TileServer server;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_F(HttpGet, Answers) {
  struct Case {
    const char* path;
    bool ok;
    size_t size;  // of the body when ok; 0 for any
  };
  const Case cases[] = {
      {"/tiles/3/4/2.png", true, 0},
      {"/status/404", false, 0},  // with a body, still a failure
      {"/status/304", false, 0},
      {"/status/500", false, 0},
      {"/redirect/2/bytes/10", true, 10},
      {"/redirect/5/bytes/10", true, 10},              // five hops are followed
      {"/redirect/6/bytes/10", false, 0},              // six are not
      {"/bytes/4194304", true, 4194304},               // exactly 4 MiB
      {"/bytes/4194305", false, 0},                    // one byte more, announced by its length
      {"/stream/4194304", true, 4194304},              // without a length, ended by the close
      {"/stream/4194305", false, 0},                   // refused while it arrives
      {"/bytes/0", false, 0},                          // an empty body is no tile
      {"/slow/bytes/4000", true, 4000},                // trickled over a second, complete
      {"/cut/bytes/4000", false, 0},                   // closed mid-body
      {"/to/file%3A%2F%2F%2Fetc%2Fpasswd", false, 0},  // a redirect off the web
      {"/to/ftp%3A%2F%2F127.0.0.1%2Fx", false, 0},
  };
  for (const auto& c : cases) {
    std::string body;
    bool ok = httpGet(server.url(c.path), body);
    EXPECT_EQ(ok, c.ok) << c.path;
    if (ok && c.size) {
      EXPECT_EQ(body.size(), c.size) << c.path;
    }
  }
  std::string tile;
  ASSERT_TRUE(httpGet(server.url("/tiles/3/4/2.png"), tile));
  EXPECT_EQ(tile.substr(0, 8), "\x89PNG\r\n\x1a\n");
  for (const auto& agent : server.userAgents()) EXPECT_EQ(agent, "AprsSkelvo/1.0");
}

TEST_F(HttpGet, RefusedUrlsLeaveTheBodyAlone) {
  for (const char* url :
       {"", "not a url", "ftp://127.0.0.1/x", "file:///etc/hostname", "gopher://127.0.0.1/"}) {
    std::string body = "untouched";
    EXPECT_FALSE(httpGet(url, body)) << url;
    EXPECT_EQ(body, "untouched") << url;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpGet, RefusedConnection) {
  RefusedPort refused;
  ASSERT_NE(refused.port, 0);
  std::string body;
  EXPECT_FALSE(httpGet("http://127.0.0.1:" + std::to_string(refused.port) + "/x", body));
}

TEST_F(HttpGet, AbortEndsAStalledTransfer) {
  std::atomic<bool> abort{false};
  std::atomic<bool> done{false};
  bool ok = true;
  std::thread fetch([&] {
    std::string body;
    ok = httpGet(server.url("/stall"), body, &abort);
    done = true;
  });
  ASSERT_TRUE(waitReal([&] { return server.count("/stall") == 1; }));
  auto start = std::chrono::steady_clock::now();
  abort = true;
  bool ended = waitReal([&] { return done.load(); }, 5);
  double seconds = secondsSince(start);
  fetch.join();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(ok);
  EXPECT_LT(seconds, 5);
}

// A server that sends nothing more for longer than the stall limit loses
// the transfer (this case waits that long on the real clock).
TEST_F(HttpGet, StalledTransferTimesOut) {
  auto start = std::chrono::steady_clock::now();
  std::string body;
  EXPECT_FALSE(httpGet(server.url("/stall"), body));
  double seconds = secondsSince(start);
  EXPECT_GE(seconds, kHttpStallSeconds - 1);
  EXPECT_LT(seconds, kHttpTotalTimeoutMs / 1000.0);
}

// Certificates are verified: a server with a self-signed one is refused.
TEST(HttpGetTls, SelfSignedCertificateRefused) {
  if (!haveProgram("openssl")) GTEST_SKIP() << "openssl is not installed";
  TempDir temp;
  CommandResult made = runCommand({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                                   "-keyout", temp.file("key.pem"), "-out", temp.file("cert.pem")});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  int port = closedLoopbackPort();
  BackgroundProcess tls;
  ASSERT_TRUE(tls.start({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                         temp.file("cert.pem"), "-key", temp.file("key.pem"), "-www"},
                        temp.file("s_server.txt")));
  ASSERT_TRUE(tls.waitForOutput("ACCEPT", 30));
  std::string body;
  EXPECT_FALSE(httpGet("https://127.0.0.1:" + std::to_string(port) + "/", body));
  // The server did answer: the handshake got as far as the certificate.
  EXPECT_TRUE(tls.running());
}
