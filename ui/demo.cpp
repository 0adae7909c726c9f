// Demo mode: the introduction of the six stations, then the cycle of five
// packets, on nowSeconds.
#include "ui/demo.h"

#include <iterator>
#include <string>

#include "aprs/aprs.h"
#include "aprs/tnc2.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "ui/ui.h"

namespace {

struct DemoStation {
  const char* call;
  const char* symbol;   // table and code
  const char* comment;  // not translated
  double dLat, dLon;    // degrees from the own position
};

// The order matters: the references below pick entries by index, and the number of entries decides
// where the cycle begins. With six, the first cycle step is 6, and 6 % 5 = 1 is the home station.
constexpr DemoStation kStations[] = {
    {"DEMO1-1", "/#", "Digipeater demo", 0.045, -0.06},
    {"DEMO2-1", "/#", "Digipeater demo 2", -0.03, -0.03},
    {"DEMO3-9", "/>", "Mobile demo", 0.02, 0.045},
    {"DEMO4-7", "/[", "HT demo", -0.045, 0.035},
    {"DEMO5-13", "/_", "000/000g000t086 Weather demo", 0.07, 0.01},
    {"DEMO6", "/-", "Home demo", -0.055, -0.08},
};
constexpr int kIntroductions = static_cast<int>(std::size(kStations));
const DemoStation& kMobile = kStations[2];
const DemoStation& kHt = kStations[3];
const DemoStation& kWeather = kStations[4];
const DemoStation& kHome = kStations[5];

constexpr double kIntroductionSeconds = 0.15;
constexpr double kPacketSeconds = 2.2;
constexpr int kCycle = 5;
constexpr int kMobileLoop = 20;        // the mobile jumps back every 20 steps
constexpr double kMobileStep = 0.002;  // degrees per step of the loop
// Messages fall on steps 9, 14, 19 and so on, so the greeting goes out twice before the goodbye.
constexpr int kLastGreeting = 14;      // later messages say goodbye

void sendReport(Core& core, const DemoStation& station, const std::string& path, double dLat, double dLon) {
  injectDemoPacket(core, station.call, path,
                   demoPositionInfo(core.config, dLat, dLon, station.symbol, station.comment));
}

void sendReport(Core& core, const DemoStation& station, const std::string& path) {
  sendReport(core, station, path, station.dLat, station.dLon);
}

}  // namespace

std::string demoPositionInfo(const Config& config, double dLat, double dLon, const char* symbol,
                             const std::string& comment) {
  // The own position is read for each packet, so later reports follow a change of it in the
  // settings.
  return aprs::formatPosition(config.lat + dLat, config.lon + dLon, symbol[0], symbol[1], comment, true);
}

void injectDemoPacket(Core& core, const std::string& call, const std::string& path, const std::string& info) {
  Packet packet;
  // A line that does not parse is dropped without a sign to the caller.
  if (ax25::parseTnc2(call + ">APZDMO" + path + ":" + info, packet)) core.receive(packet, Core::Demo);
}

void Ui::enableDemo() {
  demo = true;
  demoStep = 0;
  // Due at once: the next demoTick sends the first introduction.
  nextDemoTime = 0;
}

void Ui::disableDemo() {
  demo = false;
  // Sweeps the station list only; log lines and chat messages from the demo are not touched here.
  std::erase_if(core->stations, [](const auto& entry) { return entry.second.demo; });
}

void Ui::demoTick() {
  const double now = nowSeconds();
  if (!demo || nextDemoTime > now) return;
  const int n = demoStep;
  if (n < kIntroductions) {
    // Counted from now and not from the last due time, so a late tick leaves no backlog: one call
    // sends at most one packet.
    nextDemoTime = now + kIntroductionSeconds;
    sendReport(*core, kStations[n], "");
  } else {
    nextDemoTime = now + kPacketSeconds;
    switch (n % kCycle) {
      // n is a multiple of 5 here, so the loop of 20 has four places: e is 0.02 at step 10, 0.03
      // at 15, 0 at 20 and 0.01 at 25.
      case 0: {
        // Not yet relayed: heard directly.
        double e = (n % kMobileLoop) * kMobileStep;
        sendReport(*core, kMobile, ",WIDE1-1", kMobile.dLat + e, kMobile.dLon - e);
        break;
      }
      case 1:
        // The "*" marks the last digipeater that relayed the packet: DEMO1-1 has, WIDE2-1 is still
        // unused. In the weather path both have.
        sendReport(*core, kHome, ",DEMO1-1*,WIDE2-1");
        break;
      case 2:
        sendReport(*core, kHt, "");
        break;
      case 3:
        sendReport(*core, kWeather, ",DEMO1-1,DEMO2-1*");
        break;
      case 4: {
        const char* text = n <= kLastGreeting ? tr("Halo! Sinyalmu masuk 59, selamat bergabung.")
                                              : tr("73 dan sampai jumpa di udara!");
        // The step serves as the message number, so each message of a run has its own.
        injectDemoPacket(*core, kHt.call, "",
                         aprs::formatMessage(core->config.stationId(), text, std::to_string(n)));
        break;
      }
    }
  }
  demoStep += 1;
}
