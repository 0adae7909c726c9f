// The terrain in the map pane: the DTED picture placed under the layers, the
// terrain bar, the middle-button drag into the 3D view and the pane while
// the 3D view is shown.
//
// [SECTION] Picture
// [SECTION] Terrain bar
// [SECTION] 3D pane
#include <algorithm>
#include <cmath>

#include "common/translate.h"
#include "common/util.h"
#include "map/map_label.h"
#include "map/map_view.h"
#include "map/tiles.h"
#include "widgets/widgets.h"

namespace {

constexpr double kMinTerrainZoom = 6;  // below it the picture would need too many cells
constexpr int kMaxPictureSide = 4096;
constexpr ImU32 kHint = 0xFF3CDCFF;  // yellow hint text
constexpr ImU32 kBarBox = 0xD7281010;
constexpr ImU32 kWhite = 0xFFFFFFFF;
constexpr ImU32 kMapButton = 0xFF146EE1;
constexpr int kContourChoices[] = {0, 25, 50, 100, 150, 200};  // metres; 0 off

std::string contourText(int metres) {
  return metres == 0 ? tr("Kontur: mati")
                     : format(tr("Kontur %d m"), metres);  // "Contours: off", "Contours %d m"
}

}  // namespace

// [SECTION] Picture

void MapView::drawTerrain(ImDrawList* drawList, const Config& config) {
  // ensureSource is asked only when the picture or the contours are wanted; with both off it is
  // never reached here.
  if ((!config.dted && config.contour == 0) || !terrain.ensureSource(config)) return;
  if (config.mapZoom < kMinTerrainZoom) {
    // "Zoom in to see the DTED terrain"
    drawLabel(drawList, ImVec2(origin.x + 8, origin.y + size.y / 2), tr("Perbesar peta untuk melihat DTED"),
              kHint);
    return;
  }
  const double scale = 256 * std::exp2(config.mapZoom);
  int w, h;
  overlaySize(w, h);
  // The cap cuts both sides equally, as the picture is centred on the map centre. An unturned
  // canvas 4000 pixels wide asks for 5000 and gets 4096, which still reaches 48 pixels past each
  // edge.
  const int pictureW = std::min(w, kMaxPictureSide), pictureH = std::min(h, kMaxPictureSide);
  const double cx = geo::mercX(config.mapLon), cy = geo::mercY(config.mapLat);
  const ImVec2 c = center();
  auto project = [&](double x, double y) {
    return ImVec2(static_cast<float>(c.x + (x - cx) * scale), static_cast<float>(c.y + (y - cy) * scale));
  };
  // project leaves out the map's rotation, so the vertices added from here on are turned
  // afterwards; a projector that already rotates would turn them twice.
  const int firstVertex = drawList->VtxBuffer.Size;
  terrain.drawPicture(drawList, config, cx - pictureW / 2.0 / scale, cy - pictureH / 2.0 / scale, scale,
                      pictureW, pictureH, project);
  rotateVertices(drawList, firstVertex);
}

// [SECTION] Terrain bar

void MapView::drawTerrainBar(ImDrawList* drawList, Config& config, float bottomMargin) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const char* followLabel = tr("Pusatkan ke saya");  // "Centre on me"
  int shownIndex = 0;
  for (int i = 0; i < static_cast<int>(std::size(kContourChoices)); i++) {
    if (kContourChoices[i] == config.contour) shownIndex = i;
  }
  // Held in a local because the width is measured from it and BeginCombo reads its characters
  // further down.
  const std::string shown = contourText(kContourChoices[shownIndex]);

  const float frame = ImGui::GetFrameHeight(), spacing = style.ItemSpacing.x;
  const float followWidth = checkboxWidth(followLabel), dtedWidth = checkboxWidth("DTED");
  const float comboWidth = ImGui::CalcTextSize(shown.c_str()).x + frame + 16;
  const float oneRow = followWidth + dtedWidth + comboWidth + 2 * spacing;
  // One row must leave six font heights of the canvas width free: with a 13 pixel font and a 500
  // pixel canvas it may take 422. Otherwise the follow box gets its own row and the bar is as wide
  // as the wider row.
  const bool single = oneRow <= size.x - 6 * ImGui::GetFontSize();
  const float barWidth = single ? oneRow : std::max(followWidth, dtedWidth + spacing + comboWidth);
  const float barHeight = single ? frame : 2 * frame + 4;
  // The bar grows upwards from its margin, so a second row does not reach down over the pointer
  // position.
  const ImVec2 topLeft(origin.x + 8, origin.y + size.y - bottomMargin - barHeight);
  drawList->AddRectFilled(ImVec2(topLeft.x - 4, topLeft.y - 3),
                          ImVec2(topLeft.x + barWidth + 6, topLeft.y + barHeight + 3), kBarBox);

  ImGui::PushStyleColor(ImGuiCol_Text, kWhite);
  ImGui::SetCursorScreenPos(topLeft);
  ImGui::Checkbox(followLabel, &config.navFollow);
  if (single) {
    ImGui::SameLine();
  } else {
    ImGui::SetCursorScreenPos(ImVec2(topLeft.x, topLeft.y + frame + 4));
  }
  // Terrain wanted without a source: the interface asks for one.
  if (ImGui::Checkbox("DTED", &config.dted) && config.dted && !terrain.ensureSource(config)) {
    // Checkbox has already set the flag by now, so it is taken back until a source exists.
    // Switching off never gets here.
    config.dted = false;
    pickDted = true;
  }
  ImGui::SameLine();
  ImGui::SetNextItemWidth(comboWidth);
  if (ImGui::BeginCombo("##contour", shown.c_str())) {
    for (int i = 0; i < static_cast<int>(std::size(kContourChoices)); i++) {
      if (!ImGui::Selectable(contourText(kContourChoices[i]).c_str(), i == shownIndex)) continue;
      config.contour = kContourChoices[i];
      // Contours need a source just as the picture does; choosing 0 skips the check, so they can
      // be turned off without one.
      if (config.contour != 0 && !terrain.ensureSource(config)) {
        config.contour = 0;
        pickDted = true;
      }
    }
    ImGui::EndCombo();
  }
  ImGui::PopStyleColor();
}

// [SECTION] 3D pane

void MapView::handleOrbitDrag(const Config& config, bool hovered) {
  // draw calls this before it chooses between the flat map and the 3D view, so a single drag can
  // enter the 3D view and go on turning it. Leaving elevation mode or having no source ends the
  // drag.
  if (!terrain.elevationMode || !terrain.ensureSource(config)) {
    orbiting = false;
    return;
  }
  const ImGuiIO& io = ImGui::GetIO();
  if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Middle)) {
    orbiting = true;
    terrain.beginDrag3d(io.MousePos);
  }
  bool moved = io.MouseDelta.x != 0 || io.MouseDelta.y != 0;
  // Only the press has to be over the canvas; after that the drag continues outside it. A middle
  // click without movement does not open the 3D view.
  if (ImGui::IsMouseDown(ImGuiMouseButton_Middle) && orbiting && moved && ImGui::IsMousePosValid()) {
    // The last argument is the canvas width as a share of the world's width: 1024 pixels at zoom
    // 10 is 1024 / 262144, about 0.0039.
    if (!terrain.view3d)
      terrain.begin3d(config.mapLat, config.mapLon, size.x / (256 * std::exp2(config.mapZoom)));
    terrain.orbit(io.MouseDelta.x, io.MouseDelta.y);
  }
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Middle)) orbiting = false;
}

// Input is applied before the scene is drawn, so it shows in the same frame; the buttons and the
// hint come last to lie on top. Panning waits while orbiting is set, which handleOrbitDrag has
// already updated for this frame.
void MapView::draw3d(ImDrawList* drawList, const Config& config, Tiles& tiles, bool hovered) {
  const ImGuiIO& io = ImGui::GetIO();
  if (hovered && ImGui::IsMouseDown(ImGuiMouseButton_Left) && !orbiting &&
      ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2) && ImGui::IsMousePosValid()) {
    terrain.pan3d(io.MouseDelta.x, io.MouseDelta.y);
  }
  // The two factors are reciprocal, so a step in and a step out cancel.
  if (hovered && io.MouseWheel != 0) terrain.zoom3d(io.MouseWheel > 0 ? 1.2f : 0.8333333f, io.MousePos);

  const ImVec2 end(origin.x + size.x, origin.y + size.y);
  terrain.draw3d(drawList, config, tiles, origin, end);

  ImGui::SetCursorScreenPos(ImVec2(origin.x + 8, origin.y + 8));
  ImGui::PushStyleColor(ImGuiCol_Button, kMapButton);
  ImGui::PushStyleColor(ImGuiCol_Text, kWhite);
  // The scene is already drawn, so the flat map returns with the next frame. Elevation mode is
  // left as it is here, so another middle drag can reopen the 3D view.
  if (ImGui::Button(tr("Kembali 2D"))) terrain.view3d = false;  // "Back to 2D"
  sameLineIfButtonFits(tr("Tutup elevasi"));
  if (ImGui::Button(tr("Tutup elevasi"))) terrain.close();  // "Close elevation"
  ImGui::PopStyleColor(2);

  // "Pan: hold the left button. Rotate/tilt: hold the middle button"
  drawLabel(drawList, ImVec2(origin.x + 8, ImGui::GetItemRectMax().y + 4),
            tr("Geser: klik kiri tahan. Putar/miring: tombol tengah tahan"), kHint,
            std::max(80.0f, size.x - 16));
}
