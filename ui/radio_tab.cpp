// The bottom pane's radio tab (Ui::drawRadioTab) on the running Rig and the
// live Config: the radio's frequency, mode and transmit state in large
// digits, a frequency field with quick buttons, the FM and PKTFM buttons
// and the mode lock. Ui::setRigMode is the one way the interface changes
// the radio's mode.
#include <cstdint>
#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

constexpr float kReadoutScale = 1.8f;
constexpr int64_t kApacHz = 144390000, kIaruHz = 144800000;

}  // namespace

void Ui::drawRadioTab() {
  Rig& rig = core->rig;
  Config& live = core->config;
  if (!rig.responsive()) {
    coloredText(themeColor(kAccentColor), rig.error.empty() ? tr("Menunggu radio...") : rig.error);
    return;
  }

  ImGui::SetWindowFontScale(kReadoutScale);
  coloredText(themeColor(kGoodColor),
              format("%.4f MHz  %s", static_cast<double>(rig.freqHz) / 1e6, rig.mode.c_str()));
  sameLineIfFits(ImGui::CalcTextSize("  TX").x);
  if (rig.ptt)
    coloredText(themeColor(kBadColor), "  TX");
  else
    coloredText(themeColor(kDimColor), "  RX");
  ImGui::SetWindowFontScale(1);

  ImGui::PushItemWidth(9 * ImGui::GetFontSize());
  labeledInputDouble("MHz", &freqInput, 0, 0, "%.4f");
  ImGui::PopItemWidth();
  sameLineIfButtonFits(tr("Set frekuensi"));
  ImGui::BeginDisabled(!(freqInput > 0 && freqInput <= kMaxTypedMhz));
  if (ImGui::Button(tr("Set frekuensi"))) rig.setFreq(static_cast<int64_t>(freqInput * 1e6 + 0.5));
  ImGui::EndDisabled();
  sameLineIfButtonFits("144.390");
  if (ImGui::Button("144.390")) rig.setFreq(kApacHz);
  sameLineIfButtonFits("144.800");
  if (ImGui::Button("144.800")) rig.setFreq(kIaruHz);

  if (ImGui::Button("FM")) setRigMode("FM");
  sameLineIfButtonFits("PKTFM");
  if (ImGui::Button("PKTFM")) setRigMode("PKTFM");
  sameLineIfFits(checkboxWidth(tr("Kunci mode")));
  if (ImGui::Checkbox(tr("Kunci mode"), &live.rigModeLock)) {
    settings.rigModeLock = live.rigModeLock;
    rig.lockedMode = lockedRigMode(live);
    saveConfig();
  }
  if (live.rigModeLock && !live.rigSetMode.empty()) {
    sameLineIfFits(ImGui::CalcTextSize("(PKTUSB)").x);
    ImGui::TextDisabled("(%s)", live.rigSetMode.c_str());
  }
  if (!rig.error.empty()) coloredText(themeColor(kBadColor), rig.error);
}

void Ui::setRigMode(const std::string& mode) {
  settings.rigSetMode = core->config.rigSetMode = mode;
  core->rig.lockedMode = lockedRigMode(core->config);
  core->rig.setMode(mode);
  saveConfig();
}
