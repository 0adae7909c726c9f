// RouteView: the waypoints and the mode, the search task with its cancel
// flag, and the status line.
//
// [SECTION] Waypoints and mode
// [SECTION] The search
// [SECTION] Status
// [SECTION] For the callers of engage
#include "map/route_view.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <system_error>

#include "common/task.h"
#include "common/translate.h"
#include "common/util.h"

RouteView::~RouteView() {
  cancel();
  // Not under Core::mutex: the map goes with the interface after the frame
  // loop. Each worker ends within a few thousand steps of seeing its flag.
  for (std::future<route::Result>& future : stopping) future.wait();
}

// [SECTION] Waypoints and mode

void RouteView::addPoint(geo::Vtx point) {
  if (!active || points.size() >= maxPoints) return;
  clearResult();
  points.push_back(point);
}

void RouteView::removeLastPoint() {
  if (points.empty()) return;
  clearResult();
  points.pop_back();
}

void RouteView::setVehicleMode(bool vehicle) {
  if (vehicle == vehicleMode) return;
  clearResult();
  vehicleMode = vehicle;
}

void RouteView::reset() {
  clearResult();
  points.clear();
}

void RouteView::close() {
  reset();
  active = false;
}

// [SECTION] The search

void RouteView::clearResult() {
  cancel();
  result = route::Result();
  failingLeg = -1;
  errorText = "";
}

void RouteView::cancel() {
  if (!pending.valid()) return;
  if (cancelFlag) cancelFlag->exchange(true);
  stopping.push_back(std::move(pending));
}

void RouteView::engage(const route::Layers& layers, double snapRadiusM, bool animateResult) {
  if (!active || points.size() < 2) return;
  clearResult();
  if (layers.empty()) {
    errorText = "Muat layer garis (SHP/GeoJSON) dulu";  // "Load a line layer (SHP/GeoJSON) first"
    return;
  }
  animate = animateResult;
  cancelFlag = std::make_shared<std::atomic<bool>>(false);
  try {
    // The task owns copies of all it reads; the layers are shared read-only.
    pending = std::async(std::launch::async, [run = search, layers, waypoints = points, snapRadiusM,
                                              vehicle = vehicleMode, flag = cancelFlag] {
      return run(layers, waypoints, snapRadiusM, vehicle, flag.get(), route::vertexLimit);
    });
  } catch (const std::system_error&) {
    errorText = "pencarian rute tidak bisa dimulai";  // "the route search could not be started"
  }
}

void RouteView::poll() {
  std::erase_if(stopping, taskFinished<route::Result>);
  if (!taskFinished(pending)) return;
  route::Result taken;
  try {
    taken = pending.get();
  } catch (const std::bad_alloc&) {
    // The graph of a leg did not fit in memory: the area was too large.
    taken.message = route::areaTooLarge;
  }
  // A search cancelled from elsewhere returns ok false with no message; it
  // is never shown.
  if (!taken.ok && !*taken.message) return;
  result = std::move(taken);
  double now = ImGui::GetTime();
  // Without the animation the route is shown as it is once complete.
  animationStart = animate ? now : now - arrowsStart;
  if (!result.ok) {
    errorText = result.message;
    failingLeg = result.failedLeg;
  }
}

// [SECTION] Status

std::string RouteView::statusText() const {
  if (!active) return "";
  if (searching()) return tr("Mencari rute...");  // "Finding a route..."
  if (*errorText) {
    std::string text = tr(errorText);
    if (failingLeg >= 0) text += format(" (%c - %c)", 'A' + failingLeg, 'B' + failingLeg);
    return text;
  }
  if (result.ok) {
    std::string text = format("%.2f km", result.lengthM / 1000);
    if (!result.exact)
      text += std::string(" - ") + tr("mungkin bukan yang terpendek");  // "may not be the shortest"
    return text + " | " + tr("Klik kanan: tutup / export");             // "Right-click: close / export"
  }
  if (points.size() >= 2)
    return format(tr("%d titik - tekan ENGAGE"),
                  static_cast<int>(points.size()));                            // "%d points - press ENGAGE"
  return format(tr("Klik titik %c"), static_cast<char>('A' + points.size()));  // "Click point %c"
}

// [SECTION] For the callers of engage

double RouteView::snapRadius(double mapLat, double mapZoom) {
  // 156543 m is one pixel at zoom 0 on the equator.
  return std::clamp(std::cos(mapLat * std::numbers::pi / 180) * 156543 / std::exp2(mapZoom) * 40, 60.0,
                    2000.0);
}

route::Layers RouteView::lineLayers(const std::vector<std::shared_ptr<geo::Layer>>& layers) {
  // Forget the layers that are gone, then look up or learn each one.
  std::erase_if(holdsLines, [&](const auto& known) {
    return std::none_of(layers.begin(), layers.end(),
                        [&](const auto& layer) { return layer == known.first; });
  });
  route::Layers out;
  for (const std::shared_ptr<geo::Layer>& layer : layers) {
    auto known = std::find_if(holdsLines.begin(), holdsLines.end(),
                              [&](const auto& entry) { return entry.first == layer; });
    if (known == holdsLines.end()) {
      bool lines = std::any_of(layer->features.begin(), layer->features.end(),
                               [](const geo::Feature& f) { return f.kind == geo::FeatureKind::Line; });
      known = holdsLines.insert(holdsLines.end(), {layer, lines});
    }
    if (layer->visible && known->second) out.push_back(layer);
  }
  return out;
}

route::Layers RouteView::visibleLayers(const std::vector<std::shared_ptr<geo::Layer>>& layers) {
  route::Layers out;
  for (const std::shared_ptr<geo::Layer>& layer : layers)
    if (layer->visible) out.push_back(layer);
  return out;
}
