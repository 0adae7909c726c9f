// The KISS TCP server for other programs: every frame the TNC link hears is
// copied to every client, and every KISS data frame a client sends goes out
// on RF unchanged. Clients are not told apart.
#include "aprs/kiss.h"
#include "engine/core.h"

namespace {

// The shortest client frame sent on: the type byte, two 7-byte addresses and
// a control byte (connected-mode frames without a PID are sent on too).
constexpr size_t kMinClientFrame = 16;

// Drops the per-client state of clients that have left. Ids are never
// reused, so the state of a client that is gone is never needed again.
template <typename State>
void dropLeftClients(std::map<int, State>& states, const net::TcpServer& server) {
  for (auto it = states.begin(); it != states.end();) {
    bool present = false;
    for (const auto& client : server.clients) present = present || client->id == it->first;
    it = present ? std::next(it) : states.erase(it);
  }
}

}  // namespace

void Core::pollServers() {
  kissServer.poll();
  dropLeftClients(kissClients, kissServer);
  for (auto& client : kissServer.clients) serveKissClient(*client);

  agwServer.poll();
  dropLeftClients(agwClients, agwServer);
  for (auto& client : agwServer.clients) serveAgwClient(*client);
}

void Core::serveKissClient(net::TcpServer::Client& client) {
  if (client.rx.empty()) return;
  std::string data;
  data.swap(client.rx);
  for (const std::string& frame : kissClients[client.id].feed(data)) {
    bool dataFrame = (static_cast<unsigned char>(frame[0]) & 0x0F) == 0;
    if (dataFrame && frame.size() >= kMinClientFrame && sendFrame(frame.substr(1)))
      log(TxRf, "KISS>RF (raw)");
  }
}

void Core::forwardToServers(const std::string& ax25Frame, const Packet& decoded) {
  if (!kissServer.clients.empty()) {
    std::string framed = kiss::encode(ax25Frame, 0, 0);
    for (auto& client : kissServer.clients) kissServer.send(*client, framed);
  }
  forwardToAgwClients(ax25Frame, decoded);
}
