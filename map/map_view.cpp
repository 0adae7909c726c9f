// MapView: the projection between positions and canvas pixels, fitting and
// the visible box, the per-frame view state and the pointer input that pans
// and zooms.
//
// [SECTION] Projection
// [SECTION] View state
// [SECTION] Pointer input
#include "map/map_view.h"

#include <algorithm>
#include <cmath>

#include "map/texture.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

double worldPixels(double zoom) { return 256 * std::exp2(zoom); }

// (x, y) turned by angle about c, computed in doubles.
ImVec2 rotated(double x, double y, ImVec2 c, double angle) {
  double s = std::sin(angle), k = std::cos(angle);
  double dx = x - c.x, dy = y - c.y;
  return ImVec2(static_cast<float>(c.x + k * dx - s * dy), static_cast<float>(c.y + s * dx + k * dy));
}

// Pan and zoom keep the centre within these bounds.
void clampCentre(Config& config, geo::LatLon centre) {
  config.mapLat = std::clamp(centre.lat, -85.0, 85.0);
  config.mapLon = std::clamp(centre.lon, -180.0, 180.0);
}

// Eases value towards target: the share min(1, 6 x frame time) of the way.
float easeShare(float frameSeconds) { return std::min(1.0f, 6 * frameSeconds); }

}  // namespace

MapView::~MapView() {
  for (ImTextureID& sheet : symbols) releaseTexture(sheet);
  releaseTexture(layerTexture);
}

// [SECTION] Projection

ImVec2 WorldProjection::operator()(double x, double y) const {
  double sx = c.x + (x - centreX) * scale, sy = c.y + (y - centreY) * scale;
  if (!rotated) return ImVec2(static_cast<float>(sx), static_cast<float>(sy));
  double dx = sx - c.x, dy = sy - c.y;
  return ImVec2(static_cast<float>(c.x + cos * dx - sin * dy), static_cast<float>(c.y + sin * dx + cos * dy));
}

WorldProjection MapView::worldProjection(const Config& config) const {
  WorldProjection projection;
  projection.centreX = geo::mercX(config.mapLon);
  projection.centreY = geo::mercY(config.mapLat);
  projection.scale = worldPixels(config.mapZoom);
  projection.c = center();
  projection.rotated = angle != 0;
  projection.sin = std::sin(angle);
  projection.cos = std::cos(angle);
  return projection;
}

ImVec2 MapView::center() const {
  return ImVec2(origin.x + 0.5f * size.x, origin.y + (0.5f + lookAhead) * size.y);
}

ImVec2 MapView::toScreen(const Config& config, double lat, double lon) const {
  return worldProjection(config)(geo::mercX(lon), geo::mercY(lat));
}

geo::LatLon MapView::toLatLon(const Config& config, ImVec2 point) const {
  ImVec2 c = center();
  if (angle != 0) point = rotated(point.x, point.y, c, -angle);
  double scale = worldPixels(config.mapZoom);
  geo::LatLon out;
  out.lon = (geo::mercX(config.mapLon) + (point.x - c.x) / scale) * 360 - 180;
  out.lat = geo::mercLatitude(geo::mercY(config.mapLat) + (point.y - c.y) / scale);
  return out;
}

VtxProjector MapView::vtxProjector(const Config& config) const {
  return [projection = worldProjection(config)](geo::Vtx v) {
    return projection(geo::vtxX(v) / geo::gridSize, geo::vtxY(v) / geo::gridSize);
  };
}

void MapView::centerOn(Config& config, double lat, double lon, double zoom) const {
  config.mapLat = lat;
  config.mapLon = lon;
  if (zoom > 0) config.mapZoom = zoom;
}

void MapView::fitBounds(Config& config, double minLat, double minLon, double maxLat, double maxLon) const {
  config.navFollow = false;
  double dy = geo::mercY(minLat) - geo::mercY(maxLat);
  double zy = std::log2(size.y / (std::max(dy, 1e-6) * 256));
  double dx = geo::mercX(maxLon) - geo::mercX(minLon);
  double zx = std::log2(size.x / (std::max(dx, 1e-6) * 256));
  config.mapZoom = std::clamp(std::min(zx, zy) - 0.2, 2.0, 18.0);
  config.mapLat = geo::mercLatitude((geo::mercY(minLat) + geo::mercY(maxLat)) / 2);
  config.mapLon = (minLon + maxLon) / 2;
}

void MapView::visibleBounds(const Config& config, double& minLat, double& minLon, double& maxLat,
                            double& maxLon) const {
  minLat = 90, minLon = 180, maxLat = -90, maxLon = -180;
  for (float fx : {0.0f, 1.0f}) {
    for (float fy : {0.0f, 1.0f}) {
      geo::LatLon p = toLatLon(config, ImVec2(origin.x + fx * size.x, origin.y + fy * size.y));
      minLat = std::min(minLat, p.lat);
      maxLat = std::max(maxLat, p.lat);
      minLon = std::min(minLon, p.lon);
      maxLon = std::max(maxLon, p.lon);
    }
  }
  minLon = std::max(minLon, -180.0);
  maxLon = std::min(maxLon, 180.0);
}

void MapView::rotateVertices(ImDrawList* drawList, int firstVertex) const {
  if (angle == 0) return;
  ImVec2 c = center();
  for (int i = firstVertex; i < drawList->VtxBuffer.Size; ++i) {
    ImVec2& pos = drawList->VtxBuffer[i].pos;
    pos = rotated(pos.x, pos.y, c, angle);
  }
}

void MapView::overlaySize(int& w, int& h) const {
  if (angle != 0) {
    w = h = static_cast<int>(std::floor(2.2 * std::hypot(size.x / 2, (0.5 + lookAhead) * size.y)));
  } else {
    w = static_cast<int>(std::floor(1.25 * size.x));
    h = static_cast<int>(std::floor(1.25 * (2 * lookAhead + 1) * size.y));
  }
}

// [SECTION] View state

void MapView::beginFrame(Config& config, ImVec2 canvasOrigin, ImVec2 available, float frameSeconds,
                         float fontSize) {
  origin = canvasOrigin;
  size = ImVec2(std::max(available.x, 50.0f), std::max(available.y, 50.0f));

  following = config.navFollow;
  if (following) {
    // A GPS fix would take the place of the station's position; this
    // platform has no GPS.
    config.mapLat = config.lat;
    config.mapLon = config.lon;
  }

  // Heading-up would turn the map with the device heading; with no compass
  // on this platform the target is the current angle, so it stays 0.
  float target = config.headingUp ? angle : 0;
  float share = easeShare(frameSeconds);
  angle += share * static_cast<float>(std::remainder(target - angle, kTwoPi));
  if (!config.headingUp && std::fabs(angle) < 0.003f)
    angle = 0;
  else
    angle = static_cast<float>(std::remainder(angle, kTwoPi));

  if (following) {
    float wanted = config.headingUp ? std::clamp(0.5f - 6 * fontSize / size.y, 0.0f, 0.22f) : 0.0f;
    lookAhead += share * (wanted - lookAhead);
  } else {
    lookAhead = 0;
  }
}

// [SECTION] Pointer input

bool MapView::trackClick(const Pointer& pointer) {
  if (pointer.activated) {
    pressed = true;
    pressPos = pointer.pos;
  }
  if (!pressed || !pointer.released) return false;
  pressed = false;
  float moved = std::fabs(pointer.pos.x - pressPos.x) + std::fabs(pointer.pos.y - pressPos.y);
  return pointer.hovered && moved < 5;
}

void MapView::panAndZoom(Config& config, const Pointer& pointer) {
  if (following && pointer.active && pointer.dragDistance >= 24) {
    // Leaving follow mode: the view stays where the canvas middle showed.
    geo::LatLon middle = toLatLon(config, ImVec2(origin.x + size.x / 2, origin.y + size.y / 2));
    config.mapLat = middle.lat;
    config.mapLon = middle.lon;
    lookAhead = 0;
    following = false;
    config.navFollow = false;
  }
  ImVec2 c = center();
  if (!following && pointer.active && pointer.dragDistance >= 2)
    clampCentre(config, toLatLon(config, ImVec2(c.x - pointer.delta.x, c.y - pointer.delta.y)));

  if (pointer.hovered && pointer.wheel != 0) {
    geo::LatLon under = toLatLon(config, pointer.pos);
    config.mapZoom = std::clamp(config.mapZoom + (pointer.wheel > 0 ? 0.5 : -0.5), 2.0, 19.0);
    // The point under the pointer stays there (while following, the centre does).
    ImVec2 w = following ? pointer.pos : toScreen(config, under.lat, under.lon);
    clampCentre(config, toLatLon(config, ImVec2(c.x + w.x - pointer.pos.x, c.y + w.y - pointer.pos.y)));
  }
}
