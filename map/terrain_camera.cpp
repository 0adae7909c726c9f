// The 3D view's camera: entering the view, the scene projection, picking the
// terrain under a screen point, and the orbit, zoom and pan of the pointer.
//
// The camera looks along yaw (0 north, growing toward east) and pitch (below
// the horizon); its frame is forward F = (sin p cos t, cos p cos t, -sin t),
// right R = (cos p, -sin p, 0), up U = (sin p sin t, cos p sin t, cos t).
#include <algorithm>
#include <cmath>

#include "geo/geo.h"
#include "map/terrain_view.h"

namespace {

using Vec3 = TerrainView::Vec3;

constexpr float kTwoPi = 6.2831855f;
constexpr float kStartPitch = 0.95993f;                           // 55 degrees
constexpr float kStartDistance = 1.8f;                            // scene units from the grid centre
constexpr float kMinPitch = 0.13962634f, kMaxPitch = 1.5707964f;  // 8 and 90 degrees
constexpr float kNearDepth = 0.015f;                              // nearer points count as not visible
constexpr float kCameraReach = 3;                                 // camera x and y stay within -3..3
constexpr float kMinZoomDistance = 0.05f, kMaxZoomDistance = 5;

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Frame {
  Vec3 forward, right, up;
};

Frame cameraFrame(float yaw, float pitch) {
  float sp = std::sin(yaw), cp = std::cos(yaw), st = std::sin(pitch), ct = std::cos(pitch);
  return {{sp * ct, cp * ct, -st}, {cp, -sp, 0}, {sp * st, cp * st, ct}};
}

void clampReach(Vec3& camera) {
  camera.x = std::clamp(camera.x, -kCameraReach, kCameraReach);
  camera.y = std::clamp(camera.y, -kCameraReach, kCameraReach);
}

}  // namespace

void TerrainView::begin3d(double lat, double lon, double extent) {
  if (!source) return;
  view3d = true;
  yaw = 0;
  pitch = kStartPitch;
  camera = {0, -kStartDistance * std::cos(kStartPitch), kStartDistance * std::sin(kStartPitch)};
  viewCentre[0] = geo::mercX(lon);
  viewCentre[1] = geo::mercY(lat);
  viewExtent = extent;
  pivotValid = false;
  grid.extent = 0;
}

float TerrainView::sceneZ(float metres) const {
  if (grid.extent <= 0 || grid.metresPerWorld <= 0) return 0;
  return static_cast<float>((metres - grid.baseHeight) * grid.exaggeration /
                            (grid.extent * grid.metresPerWorld));
}

bool TerrainView::project3d(Vec3 point, ImVec2& screen, float& depth) const {
  Frame frame = cameraFrame(yaw, pitch);
  Vec3 d = point - camera;
  depth = dot(d, frame.forward);
  float q = std::max(depth, kNearDepth);
  screen =
      ImVec2(screenCentre.x + focal * dot(d, frame.right) / q, screenCentre.y - focal * dot(d, frame.up) / q);
  return depth >= kNearDepth;
}

bool TerrainView::pick3d(ImVec2 point, Vec3& out) {
  if (grid.extent <= 0 || focal <= 0) return false;
  Frame frame = cameraFrame(yaw, pitch);
  float nx = (point.x - screenCentre.x) / focal, ny = (screenCentre.y - point.y) / focal;
  Vec3 ray = frame.forward + frame.right * nx + frame.up * ny;
  // Marching: fine steps near the camera, 1 % of the distance further out;
  // about 400 steps to 8 units.
  for (float t = 0.01f; t < 8; t += std::max(0.004f, 0.01f * t)) {
    Vec3 p = camera + ray * t;
    double worldX = grid.centre[0] + p.x * grid.extent, worldY = grid.centre[1] - p.y * grid.extent;
    float metres = 0;
    gridHeight(worldX, worldY, metres);
    if (p.z <= sceneZ(metres)) {
      out = p;
      return true;
    }
  }
  return false;
}

void TerrainView::beginDrag3d(ImVec2 point) {
  dragAnchor = point;
  dragging = true;
  pivotValid = false;
}

void TerrainView::orbit(float dx, float dy) {
  if (!dragging || focal <= 0) return;
  if (!pivotValid) {
    if (!pick3d(dragAnchor, pivot) && !pick3d(screenCentre, pivot)) return;
    pivotValid = true;
  }
  // The camera keeps its offset from the pivot in its own frame, so the
  // pivot stays under the same screen point.
  Frame before = cameraFrame(yaw, pitch);
  Vec3 offset = camera - pivot;
  float r = dot(offset, before.right), f = dot(offset, before.forward), u = dot(offset, before.up);
  yaw = std::remainder(yaw + 0.006f * dx, kTwoPi);
  pitch = std::clamp(pitch + 0.005f * dy, kMinPitch, kMaxPitch);
  Frame after = cameraFrame(yaw, pitch);
  camera = pivot + after.right * r + after.forward * f + after.up * u;
}

void TerrainView::zoom3d(float factor, ImVec2 point) {
  if (!(factor > 0)) return;
  Vec3 hit;
  if (!pick3d(point, hit) && !pick3d(screenCentre, hit)) return;
  pivotValid = false;
  Vec3 offset = camera - hit;
  float length = std::sqrt(dot(offset, offset));
  float wanted = std::clamp(length / factor, kMinZoomDistance, kMaxZoomDistance);
  camera = hit + offset * (wanted / std::max(length, 0.0001f));
  clampReach(camera);
}

void TerrainView::pan3d(float dx, float dy) {
  if (focal <= 0) return;
  pivotValid = false;
  // The ground under the pointer follows it: steeper views move further
  // per pixel along the line of sight.
  float s = std::max(std::sin(pitch), 0.35f);
  float k = std::min(std::max(camera.z / s, 0.1f), 4.0f) / focal;
  camera.x += k * (std::sin(yaw) * dy / s - std::cos(yaw) * dx);
  camera.y += k * (std::cos(yaw) * dy / s + std::sin(yaw) * dx);
  clampReach(camera);
}
