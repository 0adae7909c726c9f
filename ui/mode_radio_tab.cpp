// Settings tab "Mode & Radio" (Ui::drawModeRadioTab) on the Config it is
// given: the operating mode, the radio link and, for the soundmodem, its
// sound devices, modem speed, push-to-talk and transmit delay; then the
// transmit permission. Also the sound-device combo (Ui::audioDeviceCombo).
#include <vector>

#include "common/translate.h"
#include "common/util.h"
#include "radio/audio_devices.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

// The combo works on a position, the config on a speed, so bauds and names must keep the same
// order. 9600 shows position 2, and picking position 1 stores 300. An unlisted speed shows as 1200
// but is overwritten only when the user picks an entry.
void modemCombo(Config& config) {
  static const int bauds[] = {1200, 300, 9600};
  static const char* const names[] = {"1200 AFSK (VHF)", "300 (HF)", "9600 G3RUH"};
  int shown = config.modemBaud == 300 ? 1 : config.modemBaud == 9600 ? 2 : 0;
  if (labeledCombo(tr("Modem"), &shown, names, 3)) config.modemBaud = bauds[shown];
}

void soundmodemSettings(Ui& ui, Config& config) {
  // The lists are read again every few seconds, so that plugged devices show up.
  const AudioDeviceScan lists = audioDevices();
  // Each setting is a position in the list scanned here, not a device name.
  ui.audioDeviceCombo(tr("Audio input (dari radio)"), config.audioIn, lists.inputs);
  ui.audioDeviceCombo(tr("Audio output (ke radio)"), config.audioOut, lists.outputs);
  modemCombo(config);

  // The chosen position is stored directly as pttType, so this order has to agree with the kPtt
  // constants compared below.
  const char* ptts[] = {tr("VOX / tanpa PTT"), tr("Serial RTS"), tr("Serial DTR"), "CM108 GPIO",
                        tr("CAT (Hamlib)")};
  labeledCombo("PTT", &config.pttType, ptts, 5);
  // Only a warning: the choice stays in the config even while CAT is off.
  if (config.pttType == kPttCat && !config.rigEnable)
    coloredText(themeColor(kBadColor), tr("Aktifkan CAT di tab Radio CAT."));
  // RTS and DTR share one pttPort, so switching between them keeps the port.
  if (config.pttType == kPttSerialRts || config.pttType == kPttSerialDtr) {
    // Device paths are compared as they are: on Linux their case matters.
    if (config.rigEnable && config.rigPort == config.pttPort)
      coloredText(themeColor(kBadColor),
                  tr("Port dipakai CAT. Pilih PTT CAT, lalu metode RTS/DTR di tab Radio CAT."));
    inputString(tr("Port PTT"), &config.pttPort);
  }
  labeledSliderInt(tr("TXDELAY (ms)"), &config.txDelayMs, 100, 800, "%d");
}

}  // namespace

// A device "hw:1" described as "USB Audio" reads "USB Audio  [hw:1]"; the name stands alone when
// the description adds nothing to it.
std::string audioDeviceLabel(const AudioDevice& device) {
  if (device.description.empty() || device.description == device.name) return device.name;
  return device.description + "  [" + device.name + "]";
}

// device is an index into devices, and -1 selects the default. An index past the end, such as 3
// after the list shrank to two entries, previews as the default but stays stored until the user
// picks a row.
void Ui::audioDeviceCombo(const char* label, int& device, const std::vector<AudioDevice>& devices) {
  const char* fallback = tr("Default ALSA");
  const int count = static_cast<int>(devices.size());
  const std::string preview = device >= 0 && device < count ? audioDeviceLabel(devices[device]) : fallback;
  // EndCombo may be called only after a begin that returned true, hence the early return.
  if (!labeledBeginCombo(label, preview.c_str())) return;
  for (int id = -1; id < count; id++) {
    // Two devices can have the same label, and ImGui would then take their rows for one item; the
    // index keeps them apart.
    ImGui::PushID(id);
    // The temporary label lives until the end of this condition, long enough for Selectable to
    // read it. With an out-of-range index no row is highlighted.
    if (ImGui::Selectable(id < 0 ? fallback : audioDeviceLabel(devices[id]).c_str(), id == device))
      device = id;
    ImGui::PopID();
  }
  ImGui::EndCombo();
}

// The controls write straight into config. Only the fields of the chosen link are drawn, and the
// others keep their values, so switching the link and back loses nothing.
void Ui::drawModeRadioTab(Config& config) {
  ImGui::PushItemWidth(18 * ImGui::GetFontSize());
  const char* modes[] = {tr("Client"), tr("Digipeater"), tr("Client + Digipeater")};
  labeledCombo(tr("Mode operasi"), &config.mode, modes, 3);
  // As with the modes, the position is stored as it is and must match the kTnc constants in the
  // switch.
  const char* links[] = {tr("Soundmodem internal (Dire Wolf)"), tr("KISS TCP eksternal"),
                         tr("KISS Serial (TNC)"), tr("Tanpa RF (APRS-IS saja)")};
  labeledCombo(tr("Koneksi radio"), &config.tnc, links, 4);

  switch (config.tnc) {
    case kTncSoundmodem:
      soundmodemSettings(*this, config);
      break;
    case kTncKissTcp:
      inputString(tr("Host KISS"), &config.kissHost);
      labeledInputPort(tr("Port KISS"), &config.kissPort);
      break;
    case kTncSerial:
      inputString(tr("Port serial"), &config.serialPort);
      labeledInputInt(tr("Baud"), &config.serialBaud);
      ImGui::TextDisabled("%s", tr("TNC harus sudah dalam mode KISS."));
      break;
    default:  // APRS-IS only
      break;
  }
  ImGui::PopItemWidth();

  ImGui::Separator();
  // Outside the switch, so the permission can be set whatever link is chosen, even without RF.
  labeledCheckbox(tr("Izinkan transmit (TX)"), &config.txEnable);
  coloredText(themeColor(kAccentColor), tr("TX di frekuensi amatir butuh izin amatir radio (IAR) yang sah."));
}
