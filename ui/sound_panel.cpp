// Ui::drawSoundPanel: the look tab's 8-bit sound switch, the speaker for
// the sound effects and the test sound, on the live Config.
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "radio/audio_devices.h"
#include "radio/sound_player.h"
#include "ui/sounds.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

void Ui::drawSoundPanel() {
  Config& config = core->config;
  ImGui::SeparatorText(tr("Suara 8-bit"));
  if (labeledCheckbox(tr("Aktifkan suara"), &config.sound)) saveConfig();

  // The speaker is kept by its ALSA name, so that it survives devices
  // coming and going; empty is the automatic choice.
  ImGui::PushItemWidth(18 * ImGui::GetFontSize());
  const char* automatic = tr("Otomatis");
  const std::vector<AudioDevice> outputs = audioDevices().outputs;
  std::string preview = config.soundDevice.empty() ? automatic : config.soundDevice;
  for (const AudioDevice& device : outputs)
    if (device.name == config.soundDevice) preview = audioDeviceLabel(device);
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
  std::string shown = speaker;
  for (const AudioDevice& device : outputs)
    if (device.name == speaker) shown = audioDeviceLabel(device);
  if (!speaker.empty())
    ImGui::TextDisabled("%s", format(tr("Keluar di: %s"), shown.c_str()).c_str());
  else
    coloredText(themeColor(kBadColor), tr("Senyap: tidak ada speaker selain perangkat audio radio."));

  ImGui::BeginDisabled(speaker.empty());
  if (ImGui::Button(tr("Tes suara"))) playWav(player, config, testSoundWav());
  ImGui::EndDisabled();
}
