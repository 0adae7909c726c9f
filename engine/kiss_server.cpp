// The KISS TCP server: every frame the TNC link hears goes to every client;
// every KISS data frame a client sends goes out on RF unchanged.
#include "aprs/kiss.h"
#include "engine/core.h"

namespace {

// Client frames shorter than this (type byte included) carry no AX.25 frame.
constexpr size_t kMinClientFrame = 16;

}  // namespace

void Core::pollServers() {
  kissServer.poll();
  for (auto& client : kissServer.clients) {
    std::string data;
    data.swap(client->rx);
    for (const std::string& frame : kissClients[client->id].feed(data)) {
      if ((static_cast<unsigned char>(frame[0]) & 0x0F) == 0 && frame.size() >= kMinClientFrame &&
          sendFrame(frame.substr(1)))
        log(TxRf, "KISS>RF (raw)");
    }
  }
  agwServer.poll();
  for (auto& client : agwServer.clients) serveAgwClient(*client);
}

void Core::forwardToServers(const std::string& ax25Frame, const Packet& decoded) {
  for (auto& client : kissServer.clients) kissServer.send(*client, kiss::encode(ax25Frame, 0, 0));
  forwardToAgwClients(ax25Frame, decoded);
}
