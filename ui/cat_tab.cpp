// Settings tab "Radio CAT" (Ui::drawCatTab) on the Config it is given:
// rigctld's radio model, port, speed, CI-V address, push-to-talk method,
// the frequency and mode set on connect, the mode lock and the trace; then
// the state of the running rigctld.
//
// The model list comes from "rigctld --list", which takes up to about 3 s:
// it is read once per run on a thread of its own, started the first time
// the tab is drawn, and taken when it is ready; the frames go on meanwhile.
#include <cfloat>
#include <string>
#include <vector>

#include "common/task.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

std::string baudText(int baud) { return baud == 0 ? std::string(tr("Default radio")) : format("%d", baud); }

void baudCombo(Config& config) {
  static const int bauds[] = {0, 1200, 4800, 9600, 19200, 38400, 57600, 115200};
  if (!labeledBeginCombo(tr("Baud CAT"), baudText(config.rigBaud).c_str())) return;
  for (int baud : bauds) {
    ImGui::PushID(baud);
    if (ImGui::Selectable(baudText(baud).c_str(), baud == config.rigBaud)) config.rigBaud = baud;
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

void modeCombo(Config& config) {
  static const char* const modes[] = {"", "FM", "PKTFM", "USB", "PKTUSB"};
  const char* keep = tr("Jangan ubah");
  if (!labeledBeginCombo(tr("Set mode saat konek"),
                         config.rigSetMode.empty() ? keep : config.rigSetMode.c_str()))
    return;
  for (const char* mode : modes) {
    ImGui::PushID(mode);
    if (ImGui::Selectable(*mode ? mode : keep, config.rigSetMode == mode)) config.rigSetMode = mode;
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

// The radio model combo: the preview names the model when the list knows
// it; the open combo lists the models whose names hold the search text.
void modelCombo(Config& config, const std::vector<RigModel>& models, char* filterText, size_t filterSize,
                bool loading) {
  std::string preview = format("Model %d", config.rigModel);
  for (const RigModel& row : models)
    if (row.model == config.rigModel) preview = row.name;
  if (!labeledBeginCombo(tr("Radio"), preview.c_str(), ImGuiComboFlags_HeightLarge)) {
    if (loading) ImGui::TextDisabled("%s", tr("Memuat daftar radio..."));
    return;
  }
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputTextWithHint("##filter", tr("cari, mis. IC-7100"), filterText, filterSize);
  const std::string filter = toUpper(filterText);
  std::vector<const RigModel*> shown;
  for (const RigModel& row : models)
    if (toUpper(row.name).find(filter) != std::string::npos) shown.push_back(&row);
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(shown.size()));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; i++) {
      const RigModel& row = *shown[i];
      ImGui::PushID(row.model);
      if (ImGui::Selectable(format("%s  [%d]", row.name.c_str(), row.model).c_str(),
                            row.model == config.rigModel))
        config.rigModel = row.model;
      ImGui::PopID();
    }
  }
  if (loading) ImGui::TextDisabled("%s", tr("Memuat daftar radio..."));
  ImGui::EndCombo();
}

// The state of the running rigctld, not of the edited copy.
void rigState(const Rig& rig) {
  if (rig.running && rig.responsive())
    coloredText(themeColor(kGoodColor), format(tr("Terhubung: %.4f MHz %s"),
                                               static_cast<double>(rig.freqHz) / 1e6, rig.mode.c_str()));
  else if (rig.running)
    coloredText(themeColor(kAccentColor), rig.error.empty() ? tr("Menyambung...") : rig.error);
  else
    ImGui::TextDisabled("%s", tr("Klik Simpan & Terapkan untuk menyambung."));
}

}  // namespace

void Ui::drawCatTab(Config& config) {
  if (!rigModelsLoaded) {
    rigModelsLoaded = true;
    rigModelsTask = std::async(std::launch::async, rigModels, core->dataDir + "/engine");
  }
  // An empty list is kept too: it is not asked for again in this run.
  if (taskFinished(rigModelsTask)) rigModelList = rigModelsTask.get();
  const bool loading = rigModelsTask.valid();

  ImGui::PushItemWidth(18 * ImGui::GetFontSize());
  labeledCheckbox(tr("Aktifkan CAT (Hamlib)"), &config.rigEnable);
  modelCombo(config, rigModelList, rigModelFilter, sizeof rigModelFilter, loading);

  inputString(tr("Port CAT"), &config.rigPort);
  helpMarker(tr("/dev/ttyUSB0, atau host:port untuk model jaringan (mis. NET rigctl)."));
  baudCombo(config);
  inputString(tr("Alamat CI-V (Icom)"), &config.rigCivAddr);
  helpMarker(tr("Opsional, mis. 0x88. Kosong = default model."));
  const char* methods[] = {tr("Perintah CAT"), tr("Garis RTS port CAT"), tr("Garis DTR port CAT")};
  labeledCombo(tr("Metode PTT"), &config.rigPttMethod, methods, 3);
  helpMarker(tr("Dipakai bila PTT di tab Mode & Radio = CAT (Hamlib)."));
  labeledInputDouble(tr("Set frekuensi saat konek (MHz)"), &config.rigFreqMhz, 0, 0, "%.4f");
  helpMarker(tr("Dalam MHz, mis. 144.390. 0 = tidak mengubah frekuensi radio."));
  if (config.rigFreqMhz > kMaxTypedMhz)
    coloredText(themeColor(kBadColor), format(tr("Satuan MHz: %.0f terlalu besar."), config.rigFreqMhz));
  modeCombo(config);
  labeledCheckbox(tr("Kunci mode"), &config.rigModeLock);
  helpMarker(tr("Bila radio keluar dari mode di atas, kirim ulang mode itu."));
  labeledCheckbox(tr("Rekam trace CAT (diagnosa)"), &config.rigTrace);
  helpMarker(tr("Menulis cat-trace.log di folder data. Menu File > Folder data."));
  ImGui::PopItemWidth();

  ImGui::Separator();
  rigState(core->rig);
  coloredText(themeColor(kAccentColor), tr("Aktifkan time-out timer (TOT) di radio sebagai pengaman PTT."));
}
