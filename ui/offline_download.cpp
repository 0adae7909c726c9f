// The offline download window: the base-map tiles of the visible area over
// a zoom range, queued on the tile service's area download, with its
// progress. The count follows the map live while the window is open.
#include <algorithm>

#include "common/translate.h"
#include "engine/core.h"
#include "map/tile_sources.h"
#include "map/tiles.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

constexpr int kLowestZoom = 3;

}  // namespace

void Ui::drawOfflineDownload() {
  const float font = ImGui::GetFontSize();
  placeNextWindow(38 * font, 20 * font);
  const bool shown = ImGui::Begin(trId("Unduh tile offline", "download").c_str(), &downloadOpen,
                                  ImGuiWindowFlags_NoCollapse);
  if (!shown) {
    ImGui::End();
    return;
  }
  keepWindowInViewport();
  ImGui::PushTextWrapPos(0);
  const TileSource& source = tileSources()[tiles->source];
  ImGui::Text(tr("Sumber: %s"), tr(source.name.c_str()));

  if (source.bulkAllowed && !tiles->urlTemplate.empty()) {
    double minLat, minLon, maxLat, maxLon;
    map.visibleBounds(core->config, minLat, minLon, maxLat, maxLon);
    labeledSliderInt(tr("Zoom minimum"), &offlineZoomMin, kLowestZoom, source.maxZoom);
    labeledSliderInt(tr("Zoom maksimum"), &offlineZoomMax, kLowestZoom, source.maxZoom);
    offlineZoomMax = std::max(offlineZoomMax, offlineZoomMin);
    const auto count = static_cast<long long>(
        Tiles::countTiles(minLat, minLon, maxLat, maxLon, offlineZoomMin, offlineZoomMax));
    // "Visible area: %lld tiles (limit %d)"
    ImGui::Text(tr("Area tampilan: %lld tile (batas %d)"), count, static_cast<int>(Tiles::maxAreaTiles));
    // "I may download under the map provider's terms"
    labeledCheckbox(tr("Saya berhak mengunduh sesuai syarat penyedia peta"), &offlineTerms);

    ImGui::BeginDisabled(!offlineTerms);
    if (ImGui::Button(tr("Mulai unduh"))) {
      offlineError.clear();
      tiles->downloadArea(minLat, minLon, maxLat, maxLon, offlineZoomMin, offlineZoomMax, offlineError);
    }
    ImGui::EndDisabled();
    sameLineIfButtonFits(tr("Batalkan"));
    if (ImGui::Button(tr("Batalkan"))) tiles->cancelDownload();

    const int total = tiles->bulkTotal, done = tiles->bulkDone, failed = tiles->bulkFailed;
    if (total > 0) {
      ImGui::ProgressBar(static_cast<float>(done + failed) / static_cast<float>(total), ImVec2(-FLT_MIN, 0));
      ImGui::Text(tr("%d/%d selesai, %d gagal"), done, total, failed);
    }
    if (!offlineError.empty()) coloredText(themeColor(kBadColor), offlineError);
  } else {
    // "This source does not allow bulk downloads (server policy)."
    coloredText(themeColor(kAccentColor),
                tr("Sumber ini tidak mengizinkan unduh massal (kebijakan server)."));
    // "Tiles already seen stay stored for offline use."
    ImGui::TextUnformatted(tr("Tile yang sudah dilihat tetap tersimpan untuk offline."));
    // "Choose Esri, or a custom URL with a server that allows it."
    ImGui::TextUnformatted(tr("Pilih Esri, atau Custom URL dengan server yang mengizinkan."));
  }
  ImGui::PopTextWrapPos();
  ImGui::End();
}
