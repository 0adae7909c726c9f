// [SECTION] Pane layout
// [SECTION] Ui: init, draw, openFile, saveConfig
#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/texture.h"
#include "map/tiles.h"
#include "radio/sound_player.h"
#include "ui/platform.h"
#include "ui/sounds.h"
#include "widgets/themes.h"

namespace {

constexpr float kMinPaneHeight = 50;

void beginPane(const char* name, const PaneLayout::Pane& pane, ImGuiWindowFlags extraFlags = 0) {
  ImGui::SetNextWindowPos(pane.pos);
  ImGui::SetNextWindowSize(pane.size);
  ImGui::Begin(name, nullptr, kPaneFlags | extraFlags);
}

}  // namespace

// [SECTION] Pane layout

PaneLayout layoutPanes(ImVec2 viewportPos, ImVec2 viewportSize, float fontSize, const PaneInputs& inputs) {
  const float top = inputs.topBarHeight;
  const ImVec2 origin(viewportPos.x, viewportPos.y + top);
  const float height = std::max(viewportSize.y - top, kMinPaneHeight);
  const float leftWidth = std::min(0.35f * viewportSize.x, 21 * fontSize);
  const float mapWidth = viewportSize.x - leftWidth;

  float bottom = std::min(0.35f * height, 13 * fontSize);
  if (inputs.spectrumTabShown && mapWidth < 45 * fontSize) bottom = std::min(0.55f * height, 15 * fontSize);
  if (inputs.profileShown) bottom = std::min(0.5f * height, 21 * fontSize);

  float strip = 0;
  if (inputs.stripWanted && !inputs.spectrumTabShown)
    strip = std::floor(std::min(0.28f * (height - bottom), 7 * fontSize));

  const float right = origin.x + leftWidth;
  PaneLayout layout;
  layout.left = {origin, ImVec2(leftWidth, height)};
  layout.map = {ImVec2(right, origin.y), ImVec2(mapWidth, height - bottom - strip)};
  layout.strip = {ImVec2(right, origin.y + height - bottom - strip), ImVec2(mapWidth, strip)};
  layout.bottom = {ImVec2(right, origin.y + height - bottom), ImVec2(mapWidth, bottom)};
  return layout;
}

bool isTerrainFile(const std::string& path) {
  if (path.size() <= 4) return false;
  std::string end = toUpper(path.substr(path.size() - 4));
  return end == ".ZIP" || end == ".DT0" || end == ".DT1" || end == ".DT2";
}

bool isFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// [SECTION] Ui: init, draw, openFile, saveConfig

Ui::Ui(Core& core, Tiles& tiles) : core(&core), tiles(&tiles) {}

Ui::~Ui() {
  // Their tasks stop at their next look at the flag; the futures wait for
  // that when the members go.
  for (PendingLoad& load : pendingLoads)
    if (load.cancel) load.cancel->store(true);
  releaseTexture(waterfallTexture);
  closePlayer(player);
  audioIn.close();
}

void Ui::init() {
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0;
  style.PopupRounding = 0;
  style.FrameRounding = 0;
  style.ScrollbarRounding = 0;
  style.GrabRounding = 0;
  style.TabRounding = 0;
  style.WindowBorderSize = 2;
  style.FrameBorderSize = 1;
  applyTheme(core->config.theme);
  map.loadSymbols();
  for (const std::string& path : core->config.layers) startLoading(path, false);
  openSavedDted();
  settings = core->config;
}

void Ui::draw() {
  // A sound longer than the device's buffer is handed over part by part,
  // whatever the frame shows.
  pollPlayer(player);

  // The opening takes every frame while openingActive and the setting
  // splash are both on, and ends itself; without it the wizard or the full
  // interface shows from the first frame.
  if (openingActive && core->config.splash) {
    drawOpening();
    return;
  }
  openingActive = false;

  if (!core->config.setupDone) {
    // The first-run wizard takes the whole window until it is finished.
    followGps();
    drawWizard();
    return;
  }

  demoTick();
  pollDtedOpening();
  pumpAudio();
  pollLoads();
  // The map wants a DTED file chosen.
  if (std::exchange(map.pickDted, false)) wantOpenFile = true;
  // A colour drag in the layer panel is saved once, when the button is up.
  if (layerColorsChanged && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    layerColorsChanged = false;
    saveConfig();
  }

  // The tile source of the settings, then the tiles that arrived.
  const Config& config = core->config;
  tiles->setSource(config.mapSource, config.customUrl, config.offlineOnly);
  tiles->update();

  // The map's path animations and the packet sounds take each event, oldest
  // first, before it goes.
  for (const Core::PacketEvent& event : core->packetEvents) {
    map.addAnimation(*core, event);
    if (core->config.sound) playEventSound(event);
  }
  core->packetEvents.clear();
  // One jingle however many messages came in this frame; none when a
  // deleted conversation lowered the count.
  if (core->unread > lastUnread && core->config.sound) playWav(player, core->config, messageJingleWav());
  lastUnread = core->unread;

  followGps();
  drawTopBar();
  followElevationMode();
  drawPanes();
  // A station double-clicked on the map opens the chat, except for a
  // digipeater only; the target goes either way.
  if (!map.chatTarget.empty()) {
    if (core->config.mode != kModeDigipeater) openChat(map.chatTarget);
    map.chatTarget.clear();
  }
  if (chatOpen && core->config.mode != kModeDigipeater) drawChat();
  if (settingsOpen) drawSettings();
  if (downloadOpen) drawOfflineDownload();
  if (aboutOpen) drawAbout();
}

void Ui::followElevationMode() {
  if (map.terrain.elevationMode && !elevationSeen) bottomTab = kElevationTab;
  elevationSeen = map.terrain.elevationMode;
}

void Ui::followGps() {
  if (!core->config.gpsFollow) return;
  GpsFix fix = gpsFix();
  if (!fix.valid) return;
  core->config.lat = settings.lat = fix.lat;
  core->config.lon = settings.lon = fix.lon;
}

void Ui::drawPanes() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const Config& config = core->config;
  PaneInputs inputs;
  inputs.topBarHeight = topBarHeight;
  inputs.spectrumTabShown = spectrumTabShown;
  inputs.profileShown = bottomTab == kElevationTab && map.terrain.pointCount == 2;
  inputs.stripWanted =
      config.mapSpectrum && (demo || (config.tnc == kTncSoundmodem && core->modem.child.running()));
  PaneLayout layout = layoutPanes(viewport->Pos, viewport->Size, ImGui::GetFontSize(), inputs);

  beginPane("##left", layout.left);
  drawLeftPanel();
  ImGui::End();

  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  beginPane("##map", layout.map, ImGuiWindowFlags_NoScrollWithMouse);
  ImGui::PopStyleVar();
  map.draw(*core, *tiles);
  ImGui::End();

  if (layout.strip.size.y > 0) drawSpectrumStrip(layout.strip.pos, layout.strip.size);

  beginPane("##bottom", layout.bottom);
  drawBottomPanel();
  ImGui::End();
}

void Ui::openFile(const std::string& path) {
  status.clear();
  if (isTerrainFile(path) || isFolder(path)) {
    openDted(path);
  } else {
    startLoading(path, true);  // everything else loads as a vector layer, fitted into view
  }
}

bool Ui::saveConfig() {
  std::string path = core->configDir + "/config.json";
  if (core->config.save(path)) return true;
  core->log(Core::Error, format(tr("Pengaturan tidak bisa disimpan ke %s"), path.c_str()));
  return false;
}
