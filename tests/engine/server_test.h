// The fixture of the KISS and AGW server tests: an engine that may
// transmit, its radio link on the test's TNC, with one of its servers for
// other programs listening on 127.0.0.1. Clients of the test join it; waits
// run on the real clock while the engine's clock stands still.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/translate.h"
#include "tests/engine/linked_engine.h"

struct ServerTest : ::testing::Test {
  // forAgw: the AGW server, else the KISS server.
  explicit ServerTest(bool forAgw) : agw(forAgw) {
    setLanguage(0);
    (agw ? config().agwServer : config().kissServer) = true;
    (agw ? config().agwServerPort : config().kissServerPort) = closedLoopbackPort();
  }

  Config& config() { return engine.core.config; }
  net::TcpServer& server() { return agw ? engine.core.agwServer : engine.core.kissServer; }
  int port() { return agw ? config().agwServerPort : config().kissServerPort; }
  std::function<void()> ticking() {
    return [this] { engine.tick(); };
  }

  // Starts the engine (its radio link too when rf) and waits as
  // LinkedEngine::up does. The ports are ones nothing listened on when they
  // were picked; a server whose port another program took since then gets
  // another one and the engine is started again.
  bool up(bool rf) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!engine.up(rf, false)) return false;
      bool kissDown = config().kissServer && engine.core.kissServer.socket == net::kInvalidSocket;
      bool agwDown = config().agwServer && engine.core.agwServer.socket == net::kInvalidSocket;
      if (!kissDown && !agwDown) return true;
      if (kissDown) config().kissServerPort = closedLoopbackPort();
      if (agwDown) config().agwServerPort = closedLoopbackPort();
    }
    return false;
  }

  // Connects a client (LoopbackClient or AgwClient) and ticks until the
  // server has taken it.
  template <typename Client>
  bool join(Client& client, int receiveBuffer = 0) {
    size_t before = server().clients.size();
    return client.connect(port(), receiveBuffer) &&
           engine.until([&] { return server().clients.size() == before + 1; });
  }

  // True while the server holds the client of that id.
  bool holds(int id) {
    for (const auto& client : server().clients)
      if (client->id == id) return true;
    return false;
  }

  // Feeds frame to the engine as heard on its radio link, one a tick, until
  // the client of that id is gone or 20000 frames went in; read runs after
  // each tick. The number of frames fed.
  size_t hearUntilGone(int id, const std::string& frame, const std::function<void()>& read) {
    size_t fed = 0;
    while (holds(id) && fed < 20000) {
      engine.core.onRfFrame(frame);
      ++fed;
      engine.tick();
      read();
    }
    return fed;
  }

  FakeClock clock;
  LinkedEngine engine{"N0ME", 1};
  bool agw;
};
