/*
 * Converts between a Packet and one line of monitor text, keeping no state between calls. The text
 * stars only the last repeated digipeater, so writing reduces the flags to one position and
 * reading spreads the star back over the earlier entries.
 */
#include "aprs/tnc2.h"

namespace ax25 {

std::string formatTnc2(const Packet& packet) {
  // Later hits overwrite earlier ones, so the last repeated entry gets the star.
  size_t starred = packet.path.size();  // none
  for (size_t i = 0; i < packet.path.size(); i++)
    if (packet.path[i].repeated) starred = i;
  std::string line;
  line.reserve(packet.source.size() + packet.destination.size() + 10 * packet.path.size() +
               packet.info.size() + 2);
  line += packet.source;
  line += '>';
  line += packet.destination;
  for (size_t i = 0; i < packet.path.size(); i++) {
    line += ',';
    line += packet.path[i].call;
    if (i == starred) line += '*';
  }
  line += ':';
  line += packet.info;
  return line;
}

bool parseTnc2(std::string_view line, Packet& out) {
  size_t gt = line.find('>');
  size_t colon = line.find(':');
  // Only the first colon ends the header; a ">" or ":" after it belongs to the information field.
  if (gt == std::string_view::npos || colon == std::string_view::npos || gt > colon || gt == 0) return false;
  out.source.assign(line.data(), gt);
  out.destination.clear();
  out.path.clear();
  out.info.clear();

  // The address part between ">" and ":", field by field at the commas.
  std::string_view addresses = line.substr(gt + 1, colon - gt - 1);
  size_t comma = addresses.find(',');
  out.destination.assign(addresses.substr(0, comma));
  if (out.destination.empty()) return false;
  while (comma != std::string_view::npos) {
    addresses.remove_prefix(comma + 1);
    comma = addresses.find(',');
    std::string_view field = addresses.substr(0, comma);
    bool repeated = !field.empty() && field.back() == '*';
    if (repeated) {
      field.remove_suffix(1);
      // In "A,B*,C" the star on B also marks A, while C, pushed later, stays unrepeated.
      for (Packet::Digi& earlier : out.path) earlier.repeated = true;
    }
    out.path.push_back(Packet::Digi{std::string(field), repeated});
  }
  out.info.assign(line.substr(colon + 1));
  return true;
}

}  // namespace ax25
