// Ui::drawSoundPanel: the look tab's 8-bit sound switch, the speaker for
// the sound effects and the test sound, on the live Config.
#include <string>
#include <vector>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "radio/audio_devices.h"
#include "radio/sound_player.h"
#include "ui/sounds.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

// The list's label of the output device of this ALSA name; the name itself
// when it is not listed.
std::string outputLabel(const std::vector<AudioDevice>& outputs, const std::string& name) {
  for (const AudioDevice& device : outputs)
    if (device.name == name) return audioDeviceLabel(device);
  return name;
}

}  // namespace

void Ui::drawSoundPanel() {
  Config& config = core->config;
  ImGui::SeparatorText(tr("Suara 8-bit"));
  if (labeledCheckbox(tr("Aktifkan suara"), &config.sound)) saveConfig();

  // The speaker is kept by its ALSA name, so that it survives devices
  // coming and going; empty is the automatic choice.
  ImGui::PushItemWidth(18 * ImGui::GetFontSize());
  const char* automatic = tr("Otomatis");
  const std::vector<AudioDevice> outputs = audioDevices().outputs;
  const std::string preview =
      config.soundDevice.empty() ? automatic : outputLabel(outputs, config.soundDevice);
  if (labeledBeginCombo(tr("Speaker"), preview.c_str())) {
    if (ImGui::Selectable(automatic, config.soundDevice.empty())) {
      config.soundDevice.clear();
      saveConfig();
    }
    for (size_t i = 0; i < outputs.size(); i++) {
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(audioDeviceLabel(outputs[i]).c_str(), outputs[i].name == config.soundDevice)) {
        config.soundDevice = outputs[i].name;
        saveConfig();
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  ImGui::PopItemWidth();

  // The device the sounds will really use, never the radio's.
  const std::string speaker = speakerName(config);
  if (!speaker.empty())
    ImGui::TextDisabled("%s", format(tr("Keluar di: %s"), outputLabel(outputs, speaker).c_str()).c_str());
  else
    coloredText(themeColor(kBadColor), tr("Senyap: tidak ada speaker selain perangkat audio radio."));

  ImGui::BeginDisabled(speaker.empty());
  if (ImGui::Button(tr("Tes suara"))) playWav(player, config, testSoundWav());
  ImGui::EndDisabled();
}
