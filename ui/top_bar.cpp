// The strip across the top of the window: the buttons File (a menu),
// settings, chat, beacon, the soundmodem switch, View (a menu) and About,
// then the status texts on the right (radio, station, mode, links, transmit
// switch). The bar's height, measured here, is where the panes start.
//
// [SECTION] File menu
// [SECTION] View menu and demo mode
// [SECTION] Status texts
// [SECTION] Bar
#include <imgui.h>

#include <string>
#include <vector>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "ui/platform.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

const char* const kModeNames[] = {"CLIENT", "DIGIPEATER", "CLIENT+DIGI"};

// A button of the bar after the first: on the same line while it fits.
bool barButton(const char* label) {
  sameLineIfButtonFits(label);
  return ImGui::Button(label);
}

// [SECTION] File menu

void drawFileMenu(Ui& ui) {
  if (!ImGui::BeginPopup("filemenu")) return;
  if (ImGui::MenuItem(tr("Buka GeoJSON / SHP..."))) ui.wantOpenFile = true;
  if (ImGui::MenuItem(tr("Unduh tile area ini..."))) ui.downloadOpen = true;
  if (ImGui::MenuItem(tr("Folder data"))) shellOpen(ui.core->dataDir);
  ImGui::Separator();
  if (ImGui::MenuItem(tr("Keluar"))) ui.wantQuit = true;
  ImGui::EndPopup();
}

// [SECTION] View menu and demo mode

void drawThemeMenu(Ui& ui) {
  if (!ImGui::BeginMenu(tr("Tema"))) return;
  const Config& config = ui.core->config;
  for (int i = 0; i < kThemeCount; ++i)
    if (ImGui::MenuItem(themeAt(i).name, nullptr, config.theme == i)) ui.chooseTheme(i);
  ImGui::EndMenu();
}

void drawLanguageMenu(Ui& ui) {
  if (!ImGui::BeginMenu("Language / 言語")) return;
  const Config& config = ui.core->config;
  for (int i = 0; i < kLanguageCount; ++i)
    if (ImGui::MenuItem(languageName(i), nullptr, config.language == i)) ui.chooseLanguage(i);
  ImGui::EndMenu();
}

void setDemo(Ui& ui, bool on) {
  if (on)
    ui.enableDemo();
  else
    ui.disableDemo();
}

void drawViewMenu(Ui& ui) {
  if (!ImGui::BeginPopup("viewmenu")) return;
  Config& config = ui.core->config;
  ImGui::MenuItem(tr("Animasi 8-bit"), nullptr, &config.animations);
  ImGui::MenuItem(tr("Suara 8-bit"), nullptr, &config.sound);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s", tr("Diputar di speaker, bukan di perangkat audio radio.\n"
                               "Pilih speaker di Pengaturan > Tampilan."));
  ImGui::MenuItem(tr("Label callsign"), nullptr, &config.labels);
  ImGui::MenuItem(tr("Jejak gerak"), nullptr, &config.showTracks);
  ImGui::Separator();
  drawThemeMenu(ui);
  drawLanguageMenu(ui);
  if (ImGui::MenuItem(tr("Spektrum di bawah peta"), nullptr, &config.mapSpectrum)) ui.saveConfig();
  if (ImGui::MenuItem(tr("Spektrum & waterfall"), nullptr, false, ui.spectrumAvailable()))
    ui.openSpectrumTab = true;
  if (ImGui::MenuItem(tr("Putar opening"))) ui.replayOpening();
  ImGui::Separator();
  if (ImGui::MenuItem(tr("Mode demo (paket simulasi)"), nullptr, ui.demo)) setDemo(ui, !ui.demo);
  ImGui::EndPopup();
}

// [SECTION] Status texts

std::vector<std::string> statusTexts(const Core& core) {
  const Config& config = core.config;
  std::vector<std::string> texts;
  if (core.rig.running)
    texts.push_back(core.rig.responsive()
                        ? format("%.4f MHz %s", core.rig.freqHz / 1e6, printableText(core.rig.mode).c_str())
                        : "CAT ...");
  texts.push_back(config.stationId());
  texts.push_back(kModeNames[config.mode >= 0 && config.mode <= 2 ? config.mode : 0]);
  texts.push_back(core.rfStatusText());
  texts.push_back(core.isStatusText());
  texts.push_back(config.txEnable ? "TX ON" : "TX OFF");
  return texts;
}

// After the buttons: on their line, ending at the window's right edge, when
// all of them fit there; else from a new line, wrapping.
void drawStatusTexts(const Core& core) {
  const float font = ImGui::GetFontSize();
  std::vector<std::string> texts = statusTexts(core);
  float total = 0;
  for (const std::string& text : texts) total += ImGui::CalcTextSize(text.c_str()).x + font;

  const float windowWidth = ImGui::GetWindowWidth();
  const float buttonsRight = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x;
  if (windowWidth > buttonsRight + font + total) ImGui::SameLine(windowWidth - total);

  ImGui::PushStyleColor(ImGuiCol_Text, themeColor(core.rfLinkUp() ? kGoodColor : kAccentColor));
  ImGui::PushTextWrapPos(0.0f);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) sameLineIfFits(ImGui::CalcTextSize(texts[i].c_str()).x, font);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(texts[i].c_str());
  }
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

}  // namespace

// [SECTION] Bar

void Ui::drawTopBar() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  Config& config = core->config;
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(ImVec2(viewport->Size.x, 0));  // the height follows the content
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::GetStyleColorVec4(ImGuiCol_MenuBarBg));
  ImGui::Begin("##top", nullptr, kPaneFlags);
  ImGui::PopStyleColor();

  // Only the hover and active colours of the buttons show.
  ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
  if (ImGui::Button(trId("File", "file").c_str())) ImGui::OpenPopup("filemenu");
  drawFileMenu(*this);

  if (barButton(trId("Pengaturan", "opensettings").c_str())) {
    settings = config;
    settingsOpen = true;
  }

  std::string chat = core->unread > 0 ? format(tr("Chat (%d)###chat"), static_cast<int>(core->unread))
                                      : std::string(tr("Chat###chat"));
  ImGui::BeginDisabled(config.mode == kModeDigipeater);
  if (barButton(chat.c_str())) chatOpen = !chatOpen;
  ImGui::EndDisabled();

  if (barButton(tr("Beacon sekarang"))) core->beacon(config.tnc != kTncNone, config.isEnable);

  if (config.tnc == kTncSoundmodem) {
    const bool running = core->modem.child.running();
    if (barButton(running ? "Stop modem###modem" : "Start modem###modem")) core->setSoundmodem(!running);
  }

  if (barButton(trId("Tampilan", "view").c_str())) ImGui::OpenPopup("viewmenu");
  drawViewMenu(*this);

  if (barButton(tr("Tentang"))) aboutOpen = true;
  ImGui::PopStyleColor();

  drawStatusTexts(*core);
  topBarHeight = ImGui::GetWindowHeight();
  ImGui::End();
}
