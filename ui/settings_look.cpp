// The look tab of the settings window, on the live Config: language, theme,
// font size, the opening, the sound panel and the map lighting. The
// language, theme and font size are saved at once; the rest with the next
// save. The choice of language, theme and opening is shared with the View
// menu.
#include <imgui.h>

#include "common/translate.h"
#include "engine/core.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

void Ui::chooseLanguage(int index) {
  core->config.language = settings.language = index;
  setLanguage(index);
  // The first-run wizard writes no settings file before it is finished.
  if (core->config.setupDone) saveConfig();
}

void Ui::chooseTheme(int index) {
  core->config.theme = index;
  applyTheme(index);
  saveConfig();
}

void Ui::replayOpening() {
  core->config.splash = true;
  openingActive = true;
  openingStart = -1;
}

void Ui::languageCombo() {
  Config& live = core->config;
  ImGui::PushItemWidth(12 * ImGui::GetFontSize());
  // Readable whatever the current language, so never translated.
  if (labeledBeginCombo("Language / 言語###language", languageName(live.language))) {
    for (int i = 0; i < kLanguageCount; ++i)
      if (ImGui::Selectable(languageName(i), live.language == i)) chooseLanguage(i);
    ImGui::EndCombo();
  }
  ImGui::PopItemWidth();
}

void Ui::drawLookTab() {
  Config& live = core->config;
  const float font = ImGui::GetFontSize();
  languageCombo();

  ImGui::PushItemWidth(14 * font);
  if (labeledBeginCombo(tr("Tema"), currentTheme().name)) {
    for (int i = 0; i < kThemeCount; ++i)
      if (ImGui::Selectable(themeAt(i).name, live.theme == i)) chooseTheme(i);
    ImGui::EndCombo();
  }

  // While the slider is not held it shows the size in use.
  const int shown = live.fontSize != 0 ? live.fontSize : static_cast<int>(font);
  if (fontSizeEdit == 0) fontSizeEdit = shown;
  labeledSliderInt(tr("Ukuran font"), &fontSizeEdit, kMinFontSize, kMaxFontSize, "%d px");
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    live.fontSize = fontSizeEdit;
    saveConfig();
  } else if (!ImGui::IsItemActive()) {
    fontSizeEdit = shown;
  }
  const char* automatic = tr("Otomatis");
  sameLineIfButtonFits(automatic);
  if (ImGui::SmallButton(automatic)) {
    live.fontSize = 0;
    saveConfig();
  }

  labeledCheckbox(tr("Tampilkan opening saat start"), &live.splash);
  if (ImGui::Button(tr("Putar opening sekarang"))) {
    replayOpening();
    closeSettings();
  }
  ImGui::PopItemWidth();

  drawSoundPanel();
  drawMapLighting();
}

void Ui::drawMapLighting() {
  Config& live = core->config;
  ImGui::SeparatorText(tr("Cahaya peta"));
  ImGui::PushItemWidth(10 * ImGui::GetFontSize());
  labeledSliderFloat(tr("Kecerahan"), &live.mapBrightness, -0.6f, 0.6f, "%.2f");
  labeledSliderFloat(tr("Kontras"), &live.mapContrast, 0.3f, 2.0f, "%.2f");
  labeledSliderFloat(tr("Saturasi"), &live.mapSaturation, 0.0f, 2.0f, "%.2f");
  ImGui::PopItemWidth();
  if (ImGui::SmallButton(tr("Reset"))) {
    live.mapBrightness = 0;
    live.mapContrast = 1;
    live.mapSaturation = 1;
  }
  const char* night = tr("Mode malam");
  sameLineIfButtonFits(night);
  if (ImGui::SmallButton(night)) {
    live.mapBrightness = -0.3f;
    live.mapContrast = 0.9f;
    live.mapSaturation = 0.6f;
  }
}
