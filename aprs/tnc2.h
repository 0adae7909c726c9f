// TNC2 monitor text: SOURCE>DEST,DIGI1,DIGI2*:info. The line format of
// APRS-IS, of the packet log and of packets relayed inside "}" reports.
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "aprs/packet.h"

namespace ax25 {

// Source ">" destination, "," and each path call with one "*" after the last
// repeated entry, ":" and the information bytes unchanged (no line end).
std::string formatTnc2(const Packet& packet);

// Reads a TNC2 line into out. False, out untouched, when there is no ">"
// before the first ":" or the line starts with ">"; false, out holding only
// the source, when the destination is empty. A trailing "*" on a path entry
// marks it and every entry before it repeated. Path length is unlimited;
// line ends are not stripped. Reuses out's storage.
bool parseTnc2(std::string_view line, Packet& out);

}  // namespace ax25
