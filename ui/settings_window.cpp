// The settings window: eight tabs over the copy Ui::settings (the look tab
// over the live Config), "Simpan & Terapkan" merging the copy back, and the
// short tabs: digipeater, APRS-IS, servers and the avatar.
//
// [SECTION] Window
// [SECTION] Applying
// [SECTION] Digipeater, APRS-IS and servers tabs
// [SECTION] Avatar tab
#include <imgui.h>

#include "aprs/aprs.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "ui/avatar.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

enum SettingsTab { ModeRadioTab, CatTab, StationTab, DigipeaterTab, IsTab, ServersTab, LookTab, AvatarTab };

constexpr float kFooterExtra = 6;  // pixels under the buttons

}  // namespace

// [SECTION] Window

void Ui::drawSettings() {
  const float font = ImGui::GetFontSize();
  placeNextWindow(56 * font, 38 * font);
  const bool visible =
      ImGui::Begin(trId("Pengaturan", "settings").c_str(), &settingsOpen, ImGuiWindowFlags_NoCollapse);
  if (!settingsOpen) closeSettings();  // the close box
  if (!visible) {
    ImGui::End();
    return;
  }
  keepWindowInViewport();
  ImGui::PushTextWrapPos(0);

  const char* names[] = {tr("Mode & Radio"),    tr("Radio CAT"),       tr("Stasiun saya"),
                         tr("Digipeater"),      tr("APRS-IS / iGate"), tr("Server KISS/AGW"),
                         tr("Tampilan###look"), tr("Avatar")};
  tabBar("set", names, &settingsTab);

  const char* save = tr("Simpan & Terapkan");
  const char* cancel = tr("Batal");
  const ImGuiStyle& style = ImGui::GetStyle();
  const bool buttonsWrap =
      ImGui::GetContentRegionAvail().x < buttonWidth(save) + buttonWidth(cancel) + style.ItemSpacing.x;
  const float footer = (buttonsWrap ? 2 : 1) * ImGui::GetFrameHeightWithSpacing() + kFooterExtra;

  ImGui::PushID(settingsTab);
  ImGui::BeginChild("tab", ImVec2(0, ImGui::GetContentRegionAvail().y - footer));
  ImGui::PushTextWrapPos(0);
  switch (settingsTab) {
    case ModeRadioTab:
      drawModeRadioTab(settings);
      break;
    case CatTab:
      drawCatTab(settings);
      break;
    case StationTab:
      drawStationTab(settings);
      break;
    case DigipeaterTab:
      drawDigipeaterTab(settings);
      break;
    case IsTab:
      drawIsTab(settings);
      break;
    case ServersTab:
      drawServersTab(settings);
      break;
    case LookTab:
      drawLookTab();
      break;
    case AvatarTab:
      drawAvatarTab();
      break;
    default:
      break;
  }
  ImGui::PopTextWrapPos();
  ImGui::EndChild();
  ImGui::PopID();

  if (ImGui::Button(save)) {
    applySettings();
    closeSettings();
  }
  sameLineIfButtonFits(cancel);
  if (ImGui::Button(cancel)) closeSettings();

  ImGui::PopTextWrapPos();
  ImGui::End();
}

// The copy's edits are dropped: the next opening fills it afresh.
void Ui::closeSettings() {
  settingsOpen = false;
  positionTyped = false;
}

// [SECTION] Applying

void Ui::applySettings() {
  Config& live = core->config;
  Config merged = settings;

  // What the look tab, the map, the layer panel and the menus change at once
  // is never undone by the window.
  merged.mapSource = live.mapSource;
  merged.customUrl = live.customUrl;
  merged.mapLat = live.mapLat;
  merged.mapLon = live.mapLon;
  merged.mapZoom = live.mapZoom;
  merged.offlineOnly = live.offlineOnly;
  merged.animations = live.animations;
  merged.sound = live.sound;
  merged.labels = live.labels;
  merged.showTracks = live.showTracks;
  merged.layers = live.layers;
  merged.layerColors = live.layerColors;
  merged.dtedPath = live.dtedPath;
  merged.dted = live.dted;
  merged.contour = live.contour;
  merged.theme = live.theme;
  merged.fontSize = live.fontSize;
  merged.mapBrightness = live.mapBrightness;
  merged.mapContrast = live.mapContrast;
  merged.mapSaturation = live.mapSaturation;
  merged.splash = live.splash;
  merged.mapSpectrum = live.mapSpectrum;
  merged.soundDevice = live.soundDevice;
  merged.specFloor = live.specFloor;
  merged.specRange = live.specRange;
  merged.headingUp = live.headingUp;
  merged.navFollow = live.navFollow;
  merged.language = settings.language = live.language;
  // The own position moves on the map too ("Jadikan posisi stasiun saya"):
  // the live one stays unless a position was typed in the window.
  if (!positionTyped) {
    merged.lat = live.lat;
    merged.lon = live.lon;
  }
  positionTyped = false;

  merged.callsign = toUpper(trim(merged.callsign));
  live = merged;
  core->start();
  saveConfig();
}

// [SECTION] Digipeater, APRS-IS and servers tabs

void Ui::drawDigipeaterTab(Config& config) {
  ImGui::PushItemWidth(12 * ImGui::GetFontSize());
  ImGui::TextWrapped("%s",
                     tr("Aktif bila mode = Digipeater atau Client + Digipeater, dan TX diizinkan. Duplikat "
                        "ditahan 30 detik."));
  labeledCheckbox(tr("Fill-in saja (hanya WIDE1-1)"), &config.digiFillIn);
  ImGui::BeginDisabled(config.digiFillIn);
  labeledSliderInt(tr("Maks WIDEn-N"), &config.digiMaxN, 1, 7, "%d");
  ImGui::EndDisabled();
  inputString(tr("Alias tambahan (pisah koma)"), &config.digiAliases, ImGuiInputTextFlags_CharsUppercase);
  ImGui::PopItemWidth();
}

void Ui::drawIsTab(Config& config) {
  ImGui::PushItemWidth(16 * ImGui::GetFontSize());
  labeledCheckbox(tr("Konek ke APRS-IS"), &config.isEnable);
  inputString(tr("Server"), &config.isHost);
  labeledInputPort(tr("Port"), &config.isPort);
  inputString(tr("Filter"), &config.isFilter);
  helpMarker(tr("Contoh: r/-6.2/106.8/200 = radius 200 km. b/CALL* = budlist."));
  labeledCheckbox(tr("iGate: RF ke APRS-IS"), &config.gateRfToIs);
  labeledCheckbox(tr("iGate: pesan APRS-IS ke RF"), &config.gateIsToRf);
  helpMarker(tr("Hanya pesan untuk stasiun yang terdengar lokal 30 menit terakhir. Butuh TX."));
  if (config.callsignSet() && config.passcode != aprs::passcode(config.callsign))
    coloredText(themeColor(kDimColor), tr("Passcode tidak cocok/kosong: koneksi hanya terima."));
  ImGui::PopItemWidth();
}

void Ui::drawServersTab(Config& config) {
  ImGui::PushItemWidth(10 * ImGui::GetFontSize());
  labeledCheckbox(tr("KISS TCP server"), &config.kissServer);
  labeledInputPort(tr("Port KISS server"), &config.kissServerPort);
  labeledCheckbox(tr("AGW server (AGWPE)"), &config.agwServer);
  labeledInputPort(tr("Port AGW server"), &config.agwServerPort);
  labeledCheckbox(tr("Izinkan akses dari LAN"), &config.allowLan);
  if (config.allowLan)
    coloredText(themeColor(kBadColor),
                tr("Tanpa password: siapa pun di jaringan bisa transmit lewat radio anda."));
  ImGui::TextDisabled("%s", tr("AGW: frame UI, monitor dan raw. Mode connected AX.25 tidak didukung."));
  ImGui::PopItemWidth();
}

// [SECTION] Avatar tab

void Ui::drawAvatarTab() {
  constexpr float kUnit = 8;        // pixels per cell
  const ImVec2 reserved(140, 200);  // the 16 x 24 cells and a margin
  Avatar avatar = avatarOf(settings);
  drawAvatar(ImGui::GetWindowDrawList(), ImGui::GetCursorScreenPos(), kUnit, avatar, false, false);
  ImGui::Dummy(reserved);
  sameLineIfFits(22 * ImGui::GetFontSize());
  ImGui::BeginGroup();
  if (editAvatar(avatar)) setAvatar(settings, avatar);
  ImGui::EndGroup();
}
