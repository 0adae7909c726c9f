// The AGW (AGWPE) server: the unconnected part of the protocol.
#include "engine/core.h"

std::string agwFrame(char, const std::string&, const std::string&, const std::string&, int) {
  return std::string();
}

void Core::serveAgwClient(net::TcpServer::Client& client) { client.rx.clear(); }

void Core::forwardToAgwClients(const std::string&, const Packet&) {}
