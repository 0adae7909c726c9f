// The layer overlay: the visible vector layers drawn by the rasteriser into
// one picture a little larger than the canvas, shown as one textured quad
// placed by the current view (so a stale picture is drawn shifted or scaled
// until the next one arrives), with the names of point features on top.
#include <cmath>
#include <cstdlib>

#include "common/translate.h"
#include "map/map_view.h"
#include "map/texture.h"

namespace {

// Moves up to this many pixels at the same zoom submit nothing.
constexpr double kStillPixels = 8;
// Scales within this ratio of each other count as the same.
constexpr double kSameScale = 1e-6;
// Point names are drawn from this zoom on, this far from their point.
constexpr double kLabelZoom = 11;
constexpr float kLabelDx = 5, kLabelDy = -6;
constexpr ImU32 kBusyColor = 0xff3cdcff;

}  // namespace

void MapView::drawLayers(ImDrawList* drawList, const Config& config) {
  std::vector<raster::LayerJob> jobs;
  std::vector<uint32_t> colors;
  for (const std::shared_ptr<geo::Layer>& layer : layers) {
    if (!layer->visible) continue;
    jobs.push_back({layer, layer->color});
    colors.push_back(layer->color);
  }
  if (jobs.empty()) {
    if (!submitted.layers.empty()) {
      renderer.submit({}, raster::View{}, true);
      submitted.layers.clear();
      submitted.colors.clear();
    }
    layerImage = raster::Image();
    return;
  }

  // The wanted picture: centred on the map centre, at the current zoom.
  const double scale = 256 * std::exp2(config.mapZoom) / geo::gridSize;
  int w, h;
  overlaySize(w, h);
  const double cx = geo::mercX(config.mapLon) * geo::gridSize, cy = geo::mercY(config.mapLat) * geo::gridSize;
  const raster::View wanted{cx - w / (2 * scale), cy - h / (2 * scale), scale, w, h};

  // Whether to submit, and whether the picture in progress is still worth
  // finishing: it is when only the colours or the size changed or the view
  // moved by less than half the canvas.
  bool sameLayers = submitted.layers.size() == jobs.size();
  for (size_t i = 0; sameLayers && i < jobs.size(); i++) sameLayers = submitted.layers[i] == jobs[i].layer;
  const bool sameScale = std::abs(scale / submitted.view.scale - 1) <= kSameScale;
  const double dx = std::abs(wanted.x0 - submitted.view.x0) * scale;
  const double dy = std::abs(wanted.y0 - submitted.view.y0) * scale;
  const bool movedFar = dx > size.x / 2 || dy > size.y / 2;
  // Another layer list or another zoom: the picture in progress is of no use.
  bool submit = true, cancel = true;
  if (sameLayers && (colors != submitted.colors || w != submitted.view.w || h != submitted.view.h)) {
    cancel = !sameScale || movedFar;
  } else if (sameLayers && sameScale) {
    submit = dx > kStillPixels || dy > kStillPixels;
    cancel = movedFar;
  }
  if (submit) {
    submitted.view = wanted;
    submitted.layers.clear();
    for (const raster::LayerJob& job : jobs) submitted.layers.push_back(job.layer);
    submitted.colors = colors;
    renderer.submit(std::move(jobs), wanted, cancel);
  }

  // A new picture, partial ones included, goes into the texture.
  raster::Image picture;
  if (renderer.take(picture) && !picture.pixels.empty()) {
    layerImage = std::move(picture);
    uploadPicture(layerTexture, layerTextureWidth, layerTextureHeight,
                  reinterpret_cast<const uint8_t*>(layerImage.pixels.data()), layerImage.w, layerImage.h);
  }

  // The picture where its window lies in the current view.
  const ImVec2 c = center();
  auto place = [&](double x, double y) {
    return ImVec2(static_cast<float>((x - cx) * scale + c.x), static_cast<float>((y - cy) * scale + c.y));
  };
  if (layerTexture && !layerImage.pixels.empty()) {
    const int firstVertex = drawList->VtxBuffer.Size;
    drawList->AddImage(layerTexture, place(layerImage.x0, layerImage.y0),
                       place(layerImage.x0 + layerImage.w / layerImage.scale,
                             layerImage.y0 + layerImage.h / layerImage.scale));
    rotateVertices(drawList, firstVertex);
  }
  if (config.mapZoom >= kLabelZoom) {
    const VtxProjector project = vtxProjector(config);
    for (const raster::Label& label : layerImage.labels) {
      const ImVec2 p = project(label.pos);
      drawList->AddText(ImVec2(p.x + kLabelDx, p.y + kLabelDy), label.color, label.text.c_str());
    }
  }
  if (renderer.busy)
    drawList->AddText(ImVec2(origin.x + 6, origin.y + 4), kBusyColor, tr("menggambar layer..."));
}
