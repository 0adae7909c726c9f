// The left pane: a tab row and one of three views, the stations heard
// (newest first, drawn through the list clipper), the details of the
// selected station, and the map settings with the vector layers (the layer
// panel of layers.cpp). Selecting
// a station here or on the map is one selection (MapView::selected). Keys,
// comments, status texts and paths came from the air or APRS-IS and are
// shown through printableText.
//
// [SECTION] Row layout
// [SECTION] Stations
// [SECTION] Detail
// [SECTION] Map
// [SECTION] Panel
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/tile_sources.h"
#include "ui/avatar.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

enum LeftView { kStationsView = 0, kDetailView = 1, kMapView = 2 };

constexpr int kObjectKind = 1;  // Core::Station::kind of an object or item

// [SECTION] Row layout

// The line rule of a row's info pieces: each piece joins the current line
// after two spaces while the line stays at most width wide, else it starts
// a new line.
std::vector<std::string> packLines(const std::vector<std::string>& pieces, float width) {
  std::vector<std::string> lines;
  for (const std::string& piece : pieces) {
    if (!lines.empty()) {
      std::string joined = lines.back() + "  " + piece;
      if (ImGui::CalcTextSize(joined.c_str()).x <= width) {
        lines.back() = std::move(joined);
        continue;
      }
    }
    lines.push_back(piece);
  }
  return lines;
}

// The sizes every row of the list shares this frame: the icon square, the
// width of the text beside it and the row height, from as many info lines
// as the widest texts of a row take.
struct RowLayout {
  float icon = 0;
  float textWidth = 0;
  float height = 0;
};

RowLayout rowLayout() {
  const float font = ImGui::GetFontSize();
  RowLayout row;
  row.icon = 2.3f * font;
  row.textWidth = ImGui::GetContentRegionAvail().x - row.icon - 4 - ImGui::GetStyle().ScrollbarSize;
  const size_t lines = packLines({"00:00:00", "0000.0 km", "RF direct"}, row.textWidth).size();
  row.height = std::max((lines + 1) * font + 4, row.icon);
  return row;
}

// [SECTION] Stations

const char* sourceText(const Core::Station& station) {
  if (station.demo) return "DEMO";
  if (!station.heardRf) return "IS";
  return station.direct ? "RF direct" : "RF digi";
}

// By how the station was heard, whatever the demo flag says.
ThemeRole sourceColor(const Core::Station& station) {
  if (!station.heardRf) return kFromIsColor;
  return station.direct ? kGoodColor : kDigipeatedColor;
}

// Newest first; stations heard in the same second in no defined order.
void sortStationsByLastHeard(std::vector<const Core::Station*>& stations) {
  std::sort(stations.begin(), stations.end(),
            [](const Core::Station* a, const Core::Station* b) { return a->lastHeard > b->lastHeard; });
}

void selectStation(Ui& ui, const Core::Station& station) {
  ui.map.selected = station.call;
  if (!station.hasPos) return;
  Config& config = ui.core->config;
  config.navFollow = false;
  ui.map.centerOn(config, station.lat, station.lon, -1);
}

void drawStationRow(Ui& ui, const Core::Station& station, const RowLayout& row) {
  const Config& config = ui.core->config;
  const float font = ImGui::GetFontSize();
  const ImVec2 top = ImGui::GetCursorScreenPos();
  if (ImGui::Selectable("##st", station.call == ui.map.selected, ImGuiSelectableFlags_AllowDoubleClick,
                        ImVec2(0, row.height))) {
    selectStation(ui, station);
    if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && station.kind != kObjectKind &&
        config.mode != kModeDigipeater)
      ui.openChat(station.call);
  }

  ImDrawList* drawList = ImGui::GetWindowDrawList();
  ui.map.drawSymbol(drawList, ImVec2(top.x + row.icon / 2, top.y + row.icon / 2), row.icon - 4,
                    station.symTable, station.symCode);
  const float textLeft = top.x + row.icon + 4;
  drawList->AddText(ImVec2(textLeft, top.y + 1), themeColor(kTextColor), printableText(station.call).c_str());
  std::vector<std::string> pieces = {clockText(station.lastHeard)};
  if (station.hasPos)
    pieces.push_back(format("%.1f km", distanceKm(config.lat, config.lon, station.lat, station.lon)));
  pieces.push_back(sourceText(station));
  const ImU32 color = themeColor(sourceColor(station));
  float y = top.y + font + 2;
  for (const std::string& line : packLines(pieces, row.textWidth)) {
    drawList->AddText(ImVec2(textLeft, y), color, line.c_str());
    y += font;
  }
}

void drawStations(Ui& ui) {
  std::vector<const Core::Station*> stations;
  stations.reserve(ui.core->stations.size());
  for (const auto& entry : ui.core->stations) stations.push_back(&entry.second);
  sortStationsByLastHeard(stations);

  ImGui::TextUnformatted(format(tr("%d stasiun"), static_cast<int>(stations.size())).c_str());
  ImGui::BeginChild("stations");
  const RowLayout row = rowLayout();
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(stations.size()), row.height + ImGui::GetStyle().ItemSpacing.y);
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      ImGui::PushID(stations[i]->call.c_str());
      drawStationRow(ui, *stations[i], row);
      ImGui::PopID();
    }
  }
  ImGui::EndChild();
}

// [SECTION] Detail

void drawDetail(Ui& ui) {
  const Core& core = *ui.core;
  const Config& config = core.config;
  auto found = core.stations.find(ui.map.selected);
  if (ui.map.selected.empty() || found == core.stations.end()) {
    ImGui::TextDisabled("%s", tr("Pilih stasiun di peta atau daftar."));
    return;
  }
  const Core::Station& station = found->second;
  // The header's sizes are pixels, whatever the font size.
  const ImVec2 header = ImGui::GetCursorScreenPos();
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawAvatar(drawList, header, 4, avatarFromCallsign(station.call), false, false);
  ui.map.drawSymbol(drawList, ImVec2(header.x + 100, header.y + 24), 40, station.symTable, station.symCode);
  ImGui::Dummy(ImVec2(140, 100));

  coloredText(themeColor(kAccentColor), format("%s%s", printableText(station.call).c_str(),
                                               station.kind == kObjectKind ? tr(" (objek)") : ""));
  if (station.hasPos) {
    ImGui::TextUnformatted(format("%.5f, %.5f", station.lat, station.lon).c_str());
    ImGui::TextUnformatted(
        format(tr("Jarak: %.2f km"), distanceKm(config.lat, config.lon, station.lat, station.lon)).c_str());
  }
  if (station.speed >= 0)
    ImGui::TextUnformatted(
        format(tr("Kecepatan: %.0f km/j  Arah: %d"), station.speed, station.course).c_str());
  if (station.altitude > -1e8)
    ImGui::TextUnformatted(format(tr("Ketinggian: %.0f m"), station.altitude).c_str());
  ImGui::TextUnformatted(format(tr("Paket: %d  Terakhir: %s"), static_cast<int>(station.packets),
                                clockText(station.lastHeard).c_str())
                             .c_str());
  ImGui::TextUnformatted(format(tr("Path: %s"), printableText(station.path).c_str()).c_str());
  if (!station.comment.empty()) ImGui::TextUnformatted(printableText(station.comment).c_str());
  if (!station.status.empty())
    ImGui::TextUnformatted(format(tr("Status: %s"), printableText(station.status).c_str()).c_str());
  if (station.kind != kObjectKind && config.mode != kModeDigipeater && ImGui::Button(tr("Chat")))
    ui.openChat(station.call);
}

// [SECTION] Map

void drawMapSettings(Ui& ui) {
  Config& config = ui.core->config;
  ImGui::PushItemWidth(-FLT_MIN);

  ImGui::TextUnformatted(tr("Peta dasar"));
  const std::vector<TileSource>& sources = tileSources();
  const int current = std::clamp(config.mapSource, 0, static_cast<int>(sources.size()) - 1);
  if (ImGui::BeginCombo("##src", tr(sources[current].name.c_str()))) {
    for (int i = 0; i < static_cast<int>(sources.size()); ++i)
      if (ImGui::Selectable(tr(sources[i].name.c_str()), i == current)) config.mapSource = i;
    ImGui::EndCombo();
  }
  if (current == kCustomSource) {
    ImGui::TextUnformatted(tr("URL template {z}/{x}/{y}"));
    inputString("##url", &config.customUrl);
  }
  labeledCheckbox(tr("Offline (cache saja)"), &config.offlineOnly);
  if (ImGui::Button(tr("Unduh tile area ini..."))) ui.downloadOpen = true;
  ui.drawMapLighting();

  ui.drawLayerPanel();
  ImGui::PopItemWidth();
}

}  // namespace

// [SECTION] Panel

void Ui::drawLeftPanel() {
  ImGui::PushTextWrapPos(0.0f);
  const char* names[] = {tr("Stasiun"), tr("Detail"), tr("Peta")};
  tabBar("left", names, &leftTab);
  switch (leftTab) {
    case kDetailView:
      drawDetail(*this);
      break;
    case kMapView:
      drawMapSettings(*this);
      break;
    default:
      drawStations(*this);
      break;
  }
  ImGui::PopTextWrapPos();
}
