// The one record of a packet heard or to be sent: addresses as text and the
// information field as raw bytes. Plain value type; converted to AX.25
// frames (aprs/ax25.h), TNC2 text (aprs/tnc2.h) and decoded (aprs/aprs.h).
#pragma once

#include <string>
#include <vector>

struct Packet {
  // One digipeater address of the path.
  struct Digi {
    std::string call;       // address text: call, "-" and the SSID when not 0
    bool repeated = false;  // has-been-repeated (H bit; "*" in TNC2 text)
  };

  std::string source;       // address text, e.g. "N0CALL-7"
  std::string destination;  // address text; the tocall for APRS ("APZSKV" for own packets)
  std::vector<Digi> path;   // digipeaters in frame order (at most 8 in a frame)
  std::string info;         // information field, any byte values (zero included)
};
