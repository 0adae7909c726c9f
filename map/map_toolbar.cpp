// The map's mode toolbar over the canvas's top-left corner: the routing
// button (shown while line layers are loaded or routing mode is on) and the
// elevation button, which exclude each other; in routing mode ENGAGE, the
// point and mode buttons and the status line under them.
#include <algorithm>
#include <string>

#include "common/translate.h"
#include "map/map_label.h"
#include "map/map_view.h"
#include "widgets/widgets.h"

namespace {

constexpr ImU32 kMapButton = 0xFF146EE1;
constexpr ImU32 kEngageButton = 0xFF1E3CC8;
constexpr ImU32 kWhite = 0xFFFFFFFF;
constexpr ImU32 kHint = 0xFF3CDCFF;  // yellow status text

}  // namespace

void MapView::drawToolbar(ImDrawList* drawList, Config& config) {
  const route::Layers lineLayers = route.lineLayers(layers);
  ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + ImGui::GetFontSize() + 10));
  ImGui::Indent(8);

  ImGui::PushStyleColor(ImGuiCol_Button, kMapButton);
  ImGui::PushStyleColor(ImGuiCol_Text, kWhite);
  const char* elevation = terrain.elevationMode ? tr("Tutup elevasi") : tr("ELEVASI");  // "Close elevation"
  if (route.active || !lineLayers.empty()) {
    if (ImGui::Button(route.active ? tr("Tutup rute") : tr("RUTE"))) {  // "Close route", "ROUTE"
      if (route.active) {
        route.close();
      } else {
        route.active = true;
        terrain.close();
      }
    }
    sameLineIfButtonFits(elevation);
  }
  if (ImGui::Button(elevation)) {
    if (terrain.elevationMode) {
      terrain.close();
    } else {
      route.close();
      terrain.elevationMode = true;
      if (!terrain.ensureSource(config)) pickDted = true;
    }
  }
  ImGui::PopStyleColor(2);
  if (route.active) drawRouteButtons(drawList, config, lineLayers);
  ImGui::Unindent(8);
}

void MapView::drawRouteButtons(ImDrawList* drawList, const Config& config, const route::Layers& lineLayers) {
  sameLineIfButtonFits("ENGAGE");
  ImGui::BeginDisabled(route.points.size() < 2 || route.searching());
  ImGui::PushStyleColor(ImGuiCol_Button, kEngageButton);
  ImGui::PushStyleColor(ImGuiCol_Text, kWhite);
  if (ImGui::Button("ENGAGE"))
    route.engage(lineLayers, RouteView::snapRadius(config.mapLat, config.mapZoom), config.animations);
  ImGui::PopStyleColor(2);
  ImGui::EndDisabled();

  ImGui::BeginDisabled(route.points.empty());
  sameLineIfButtonFits(tr("Hapus titik"));
  if (ImGui::Button(tr("Hapus titik"))) route.removeLastPoint();  // "Remove last point"
  sameLineIfButtonFits("Reset");
  if (ImGui::Button("Reset")) route.reset();
  ImGui::EndDisabled();

  const char* mode =
      route.vehicleMode ? tr("Mode: kendaraan") : tr("Mode: bebas");  // "Mode: vehicle", "free"
  sameLineIfButtonFits(mode);
  if (ImGui::Button(mode)) route.setVehicleMode(!route.vehicleMode);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s",
                      tr("Kendaraan: patuh satu arah, tanpa jalur pejalan kaki.\nBebas: semua garis, dua "
                         "arah."));

  const std::string status = route.statusText();
  if (!status.empty())
    drawLabel(drawList, ImVec2(origin.x + 8, ImGui::GetItemRectMax().y + 4), status.c_str(), kHint,
              std::max(80.0f, size.x - 16));
}
