// AX.25 addresses and UI frames as carried inside KISS frames: the bare
// address, control, PID and information bytes (no flags, no bit stuffing,
// no frame check sequence). Pure functions; any thread.
#pragma once

#include <string>

#include "aprs/packet.h"
#include "aprs/tnc2.h"

namespace ax25 {

constexpr size_t kAddressBytes = 7;
constexpr size_t kMaxPath = 8;    // digipeater addresses in a frame
constexpr size_t kMaxInfo = 256;  // information bytes when encoding
constexpr size_t kMaxAddresses = 10;

// Text of one 7-byte address: six characters shifted left by one (spaces
// dropped wherever they stand, other values kept unchecked), then "-" and
// the SSID when it is not 0. bytes points at 7 bytes.
std::string decodeAddress(const char* bytes);

// Splits "CALL" or "CALL-SSID" into its parts: 1 to 6 characters A-Z 0-9,
// SSID of 1 or 2 digits, at most 15. False on anything else.
bool parseCall(const std::string& text, std::string& call, int& ssid);

// Appends the 7-byte address of text to out. bit7 is the C bit (destination)
// or H bit (digipeater); last sets the end-of-address bit. False (nothing
// appended) when parseCall rejects the text.
bool encodeAddress(std::string& out, const std::string& text, bool bit7, bool last);

// The UI frame of a packet into out (emptied first). False when the path
// holds more than 8 entries, the information field is over 256 bytes or an
// address is invalid; out is then not to be used.
bool encode(const Packet& packet, std::string& out);

// The packet of a received UI frame (control 0x03 or 0x13, any PID). On a
// malformed frame false and packet untouched; false also, after packet was
// overwritten, when the source decodes to an empty text.
bool decode(const std::string& frame, Packet& packet);

}  // namespace ax25
