// The map's right-click menu: the position that was clicked, and what can
// be done there: in routing mode search, change or close the route and
// export it as GPX; make it the own station's position, centre the map on
// it, centre the map on the own station, or choose DTED terrain data.
#include "common/translate.h"
#include "map/map_view.h"

void MapView::drawMenu(Config& config, ImVec2 pointer, bool hovered) {
  if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
    const geo::LatLon at = toLatLon(config, pointer);
    menuLat = at.lat;
    menuLon = at.lon;
    ImGui::OpenPopup("mapmenu");
  }
  if (!ImGui::BeginPopup("mapmenu")) return;
  ImGui::Text("%.5f, %.5f", menuLat, menuLon);
  if (route.active) {
    // ENGAGE here takes every visible layer, lines or not.
    if (ImGui::MenuItem("ENGAGE", nullptr, false, route.points.size() >= 2 && !route.searching()))
      route.engage(RouteView::visibleLayers(layers), RouteView::snapRadius(config.mapLat, config.mapZoom),
                   config.animations);
    if (ImGui::MenuItem(tr("Hapus titik"), nullptr, false, !route.points.empty()))  // "Remove last point"
      route.removeLastPoint();
    if (ImGui::MenuItem("Reset", nullptr, false, !route.points.empty())) route.reset();
    if (ImGui::MenuItem(tr("Tutup rute"))) route.close();  // "Close route"
    if (ImGui::MenuItem(tr("Export GPX..."), nullptr, false, route.result.ok)) exportGpx = true;
    ImGui::Separator();
  }
  if (ImGui::MenuItem(tr("Jadikan posisi stasiun saya"))) {  // "Make this my station's position"
    config.lat = menuLat;
    config.lon = menuLon;
  }
  if (ImGui::MenuItem(tr("Pusatkan peta di sini"))) {  // "Centre the map here"
    config.navFollow = false;
    centerOn(config, menuLat, menuLon, -1);
  }
  if (ImGui::MenuItem(tr("Pusatkan ke stasiun saya")))  // "Centre on my station"; follow mode stays
    centerOn(config, config.lat, config.lon, -1);
  if (ImGui::MenuItem(tr("Pilih data DTED...")))  // "Choose DTED data..."
    pickDted = true;
  ImGui::EndPopup();
}
