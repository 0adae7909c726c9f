// The bottom of the map pane: the tile source's credit line at the bottom
// right, the position under the pointer and the zoom at the bottom left,
// and the distance the map bar keeps from the bottom edge so that it sits
// above them.
#include <algorithm>
#include <string>

#include "common/util.h"
#include "map/map_label.h"
#include "map/map_view.h"
#include "map/tile_sources.h"
#include "map/tiles.h"

namespace {

constexpr ImU32 kWhite = 0xffffffff;
// The widest the pointer position gets: where the canvas is narrower than
// this beside the credit line, the position moves up above the credit.
constexpr const char* kWidestPosition = "-00.00000, -000.00000  z00.0";

float wrapWidth(float width) { return std::max(60.0f, width - 8); }

}  // namespace

ImVec2 MapView::drawCredit(ImDrawList* drawList, const Tiles& tiles) const {
  const auto& sources = tileSources();
  if (tiles.urlTemplate.empty() || tiles.source < 0 || tiles.source >= static_cast<int>(sources.size()))
    return ImVec2(0, 2);
  const std::string& credit = sources[tiles.source].attribution;
  if (credit.empty()) return ImVec2(0, 2);
  const float wrap = wrapWidth(size.x);
  const ImVec2 text = ImGui::CalcTextSize(credit.c_str(), nullptr, false, wrap);
  drawLabel(drawList, ImVec2(origin.x + size.x - text.x - 4, origin.y + size.y - text.y - 2), credit.c_str(),
            kWhite, wrap);
  return ImVec2(text.x, text.y + 2);
}

float MapView::barLift(ImVec2 credit) const {
  const float widest = ImGui::CalcTextSize(kWidestPosition).x;
  return (size.x < widest + credit.x + 16 ? credit.y : 0) + ImGui::GetFontSize() + 2;
}

void MapView::drawPointerPosition(ImDrawList* drawList, const Config& config, ImVec2 pointer,
                                  ImVec2 credit) const {
  const geo::LatLon at = toLatLon(config, pointer);
  const std::string text = format("%.5f, %.5f  z%.1f", at.lat, at.lon, config.mapZoom);
  const float width = ImGui::CalcTextSize(text.c_str()).x;
  const float above = size.x < credit.x + width + 16 ? credit.y : 0;
  drawLabel(drawList, ImVec2(origin.x + 4, origin.y + size.y - above - ImGui::GetFontSize() - 2),
            text.c_str(), kWhite, wrapWidth(size.x));
}
