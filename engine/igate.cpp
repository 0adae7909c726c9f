// The iGate between the radio side and APRS-IS, and the one exit towards
// APRS-IS.
#include "engine/core.h"

bool Core::gateToIs(const Packet&, std::string&) { return false; }

bool Core::gateToRf(const Packet&, Packet&) { return false; }

bool Core::sendIs(const std::string& line) {
  if (!isVerified || isClient.state != 2) return false;
  isClient.send(line + "\r\n");
  isTx += 1;
  return true;
}
