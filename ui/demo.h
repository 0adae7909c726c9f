// Demo mode: six invented stations around the own position, then one packet
// every 2.2 seconds (a moving mobile, packets relayed by digipeaters, a
// direct one and a message to the own station). The packets are TNC2 text
// handed to the engine's receive path with the demo origin, so they reach
// the station list, the map, the packet log and the chat like heard ones;
// the engine neither digipeats, gates nor acknowledges them. The cycle runs
// on nowSeconds, in Ui::demoTick (ui/demo.cpp).
#pragma once

#include <string>

#include "common/config.h"

struct Core;

// The information field of a position report at the own position plus
// (dLat, dLon) degrees, with messaging: symbol is the table and the code
// ("/#"). Near the poles and the date line the position is clamped and
// wrapped as any own report is.
std::string demoPositionInfo(const Config& config, double dLat, double dLon, const char* symbol,
                             const std::string& comment);
// Hands call + ">APZDMO" + path + ":" + info to Core::receive as a demo
// packet; path is empty or starts with ",". Core::mutex held.
void injectDemoPacket(Core& core, const std::string& call, const std::string& path, const std::string& info);
