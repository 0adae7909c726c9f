// The pane under the map: a wrapping tab row and one view, the packet log,
// the engine console (Dire Wolf and rigctld output), the spectrum, the radio
// controls, the statistics or the elevation profile. Every text that came from outside (log lines
// hold packets, the console holds program output) is shown through
// printableText.
//
// [SECTION] Tabs
// [SECTION] Packet log and engine console
// [SECTION] Statistics
#include <imgui.h>

#include <iterator>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

enum BottomView {
  kPacketView = 0,
  kConsoleView = 1,
  kSpectrumView = 2,
  kRadioView = 3,
  kStatisticsView = 4,
  kElevationView = kElevationTab,
};

// The packet log's colour of each Core::LogKind.
ThemeRole logColor(int kind) {
  switch (kind) {
    case Core::RxRf:
      return kGoodColor;
    case Core::RxIs:
      return kFromIsColor;
    case Core::TxRf:
    case Core::TxIs:
      return kAccentColor;
    case Core::Digi:
      return kDigipeatedColor;
    case Core::Error:
      return kBadColor;
    default:
      return kDimColor;
  }
}

// [SECTION] Packet log and engine console

void drawPacketLog(Ui& ui) {
  ImGui::BeginChild("log");
  const std::deque<Core::LogLine>& log = ui.core->logLines;
  ui.logRows.draw(log, [&](size_t i, WrappedRows::Line& line) {
    line.text = format("%s %s", clockText(log[i].time).c_str(), printableText(log[i].text).c_str());
    line.color = themeColor(logColor(log[i].kind));
  });
  ImGui::EndChild();
}

void drawConsole(Ui& ui) {
  ImGui::BeginChild("modem");
  const std::deque<std::string>& console = ui.core->console;
  if (console.empty()) ImGui::TextDisabled("%s", tr("Output Dire Wolf muncul di sini."));
  const ImU32 textColor = ImGui::GetColorU32(ImGuiCol_Text);
  ui.consoleRows.draw(console, [&](size_t i, WrappedRows::Line& line) {
    line.text = printableText(console[i]);
    line.color = textColor;
  });
  ImGui::EndChild();
}

// [SECTION] Statistics

void drawStatistics(const Core& core) {
  ImGui::TextUnformatted(format(tr("RF  terima %d   kirim %d"), core.rfRx, core.rfTx).c_str());
  ImGui::TextUnformatted(format(tr("IS  terima %d   kirim %d"), core.isRx, core.isTx).c_str());
  ImGui::TextUnformatted(format(tr("Digipeat %d    iGate ke IS %d    iGate ke RF %d"), core.digipeated,
                                core.gatedToIs, core.gatedToRf)
                             .c_str());
  ImGui::TextUnformatted(format(tr("Klien KISS %d    Klien AGW %d"),
                                static_cast<int>(core.kissServer.clients.size()),
                                static_cast<int>(core.agwServer.clients.size()))
                             .c_str());
  // A server keeps its last error after it is closed: it counts only while
  // the server is switched on.
  if (core.config.kissServer && !core.kissServer.error.empty())
    coloredText(themeColor(kBadColor), format("KISS: %s", core.kissServer.error.c_str()));
  if (core.config.agwServer && !core.agwServer.error.empty())
    coloredText(themeColor(kBadColor), format("AGW: %s", core.agwServer.error.c_str()));
}

}  // namespace

// [SECTION] Tabs

bool Ui::spectrumAvailable() const {
  return demo || core->config.tnc != kTncSoundmodem || core->modem.child.running();
}

void Ui::drawBottomPanel() {
  ImGui::PushTextWrapPos(0.0f);
  const Config& config = core->config;
  const bool spectrum = spectrumAvailable();

  if (openSpectrumTab) {
    bottomTab = kSpectrumView;
    openSpectrumTab = false;
  }
  if (bottomTab == kRadioView && !config.rigEnable) bottomTab = kPacketView;
  if (bottomTab == kSpectrumView && !spectrum) bottomTab = kPacketView;
  const bool elevation = map.terrain.elevationMode;
  if (bottomTab == kElevationView && !elevation) bottomTab = kPacketView;

  const char* names[] = {tr("Paket"),
                         tr("Soundmodem"),
                         spectrum ? tr("Spektrum") : "",
                         config.rigEnable ? tr("Radio") : "",
                         tr("Statistik"),
                         elevation ? tr("Profil elevasi") : ""};
  tabBar("bottom", names, &bottomTab);
  spectrumTabShown = bottomTab == kSpectrumView;

  switch (bottomTab) {
    case kConsoleView:
      drawConsole(*this);
      break;
    case kSpectrumView:
      drawSpectrumTab();
      break;
    case kRadioView:
      drawRadioTab();
      break;
    case kStatisticsView:
      drawStatistics(*core);
      break;
    case kElevationView:
      map.terrain.drawLosPanel(config);
      break;
    default:
      drawPacketLog(*this);
      break;
  }
  ImGui::PopTextWrapPos();
}
