// The first-run wizard: the whole window until the operator finishes it.
// Three steps on the settings copy (character, station, mode and APRS-IS),
// the character bobbing and blinking beside the form; "MULAI!" marks the
// setup done, merges the copy, starts the engine and saves.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "ui/avatar.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

constexpr int kSteps = 3;
constexpr float kFooterExtra = 8;      // pixels under the footer rows
constexpr float kBlinkEvery = 3;       // seconds between blinks
constexpr float kBlinkLength = 0.15f;  // seconds the eyes stay closed
constexpr float kBob = 0.4f;           // cells the figure moves down on odd half-seconds

constexpr ImGuiWindowFlags kWizardFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                          ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                          ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;

// The character at the largest whole unit that fits the region, centred,
// over its shadow.
void drawPreview(const Avatar& avatar) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 size = ImGui::GetContentRegionAvail();
  const float unit = std::max(1.0f, std::floor(std::min(size.y / 29, size.x / 18)));
  const ImVec2 corner(origin.x + (size.x - 16 * unit) / 2, origin.y + (size.y - 24 * unit) / 2);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(ImVec2(corner.x + 2 * unit, corner.y + 23.5f * unit),
                      ImVec2(corner.x + 14 * unit, corner.y + 25 * unit), IM_COL32(0, 0, 0, 120));
  const double time = ImGui::GetTime();
  const bool down = static_cast<long long>(2 * time) % 2 == 1;
  const bool blink = std::fmod(time, kBlinkEvery) < kBlinkLength;
  drawAvatar(draw, ImVec2(corner.x, corner.y + (down ? kBob * unit : 0)), unit, avatar, blink, false);
}

}  // namespace

void Ui::drawWizard() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  ImGui::Begin("##wizard", nullptr, kWizardFlags);
  ImGui::PushTextWrapPos(0);
  wizardStep = std::clamp(wizardStep, 0, kSteps - 1);
  const float font = ImGui::GetFontSize();

  const char* titles[kSteps] = {tr("1/3  BUAT KARAKTER"), tr("2/3  DATA STASIUN"), tr("3/3  MODE & RADIO")};
  ImGui::SetWindowFontScale(2);
  coloredText(themeColor(kAccentColor), titles[wizardStep]);
  ImGui::SetWindowFontScale(1);
  ImGui::Separator();

  // The footer: the two buttons, and on the last step the hint, each row
  // wrapping where the window is narrow. A window too small to have any
  // width left still gets its rows, never a division by zero.
  const char* hint = tr("Semua bisa diubah nanti di Pengaturan.");
  const bool lastStep = wizardStep == kSteps - 1;
  const float buttons = 18 * font + ImGui::GetStyle().ItemSpacing.x;
  const float width = ImGui::GetContentRegionAvail().x;
  int rows = buttons > width ? 2 : 1;
  const float hintWidth = lastStep ? ImGui::CalcTextSize(hint).x : 0;
  if (hintWidth > 0 && width < buttons + hintWidth + 8)
    rows += width > 0 ? static_cast<int>(std::floor(hintWidth / width)) + 1 : 1;
  const float footer = rows * ImGui::GetFrameHeightWithSpacing() + kFooterExtra;
  const float height = std::max(1.0f, ImGui::GetContentRegionAvail().y - footer);

  const float previewWidth = std::max(1.0f, std::min(0.33f * width, 17 * font));
  ImGui::BeginChild("preview", ImVec2(previewWidth, height), ImGuiChildFlags_Border);
  drawPreview(avatarOf(settings));
  ImGui::EndChild();
  ImGui::SameLine();
  ImGui::BeginChild("form", ImVec2(0, height), ImGuiChildFlags_Border);
  ImGui::PushTextWrapPos(0);
  switch (wizardStep) {
    case 0: {
      languageCombo();
      if (ImGui::Button(tr("Acak"))) {
        // Every press another character: the clock's milliseconds as a call.
        setAvatar(settings,
                  avatarFromCallsign(format("%lld", static_cast<long long>(1000 * ImGui::GetTime()))));
      }
      Avatar avatar = avatarOf(settings);
      if (editAvatar(avatar)) setAvatar(settings, avatar);
      break;
    }
    case 1:
      drawStationTab(settings);
      break;
    default:
      drawModeRadioTab(settings);
      ImGui::SeparatorText(tr("APRS-IS / iGate"));
      drawIsTab(settings);
      break;
  }
  ImGui::PopTextWrapPos();
  ImGui::EndChild();

  const ImVec2 buttonSize(9 * font, 0);
  ImGui::BeginDisabled(wizardStep == 0);
  if (ImGui::Button(tr("< Kembali"), buttonSize)) --wizardStep;
  ImGui::EndDisabled();
  sameLineIfFits(buttonSize.x);
  if (!lastStep) {
    if (ImGui::Button(tr("Lanjut >"), buttonSize)) ++wizardStep;
  } else if (ImGui::Button(tr("MULAI!"), buttonSize)) {
    finishWizard();
  }
  if (lastStep) {
    sameLineIfFits(hintWidth);
    ImGui::TextDisabled("%s", hint);
  }

  ImGui::PopTextWrapPos();
  ImGui::End();
}

// The filter becomes a 200 km range around the station unless the operator
// typed one of their own; the map opens on the station.
void Ui::finishWizard() {
  Config& live = core->config;
  settings.setupDone = true;
  settings.language = live.language;
  if (settings.isFilter.empty() || settings.isFilter == Config().isFilter)
    settings.isFilter = format("r/%.2f/%.2f/200", settings.lat, settings.lon);
  live.mapLat = settings.lat;
  live.mapLon = settings.lon;
  applySettings();
}
