// The routing mode's drawing: polylines drawn up to a distance along them,
// the lettered waypoint pins, the pulse while a search runs, and the
// animation of a finished search: the explored network spreading from the
// start for 3 s, the route growing from start to end for 1.2 s, then arrows
// running along it while the network fades to a quarter.
//
// [SECTION] Polylines and pins
// [SECTION] The search animation
#include <algorithm>
#include <cmath>
#include <vector>

#include "map/route_view.h"

namespace {

// Colours, 0xAABBGGRR.
constexpr ImU32 kWhite = 0xFFFFFFFF;
constexpr ImU32 kBlack = 0xFF000000;
constexpr ImU32 kPulse = 0xE628C4FF;  // amber: the searching square
constexpr ImU32 kNetworkOutline = 0xC8003C6E;
constexpr ImU32 kNetworkLine = 0xE628C4FF;
constexpr ImU32 kWavefrontBlink = 0xFF50FF78;
constexpr ImU32 kRouteLine = 0xFFFF5A1E;  // blue over a white casing
constexpr ImU32 kFirstPin = 0xFF46AA28;   // green
constexpr ImU32 kLastPin = 0xFF3232DC;    // red
constexpr ImU32 kMiddlePin = 0xFF148CE6;  // orange

constexpr int kMaxDrawnEdges = 20001;
constexpr float kCullMargin = 50;  // pixels beyond the canvas where edges still count as near

ImVec2 lerp(ImVec2 a, ImVec2 b, float t) { return ImVec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t); }

bool boxesOverlap(ImVec2 a, ImVec2 b, ImVec2 clipMin, ImVec2 clipMax) {
  return std::max(a.x, b.x) >= clipMin.x && std::min(a.x, b.x) <= clipMax.x &&
         std::max(a.y, b.y) >= clipMin.y && std::min(a.y, b.y) <= clipMax.y;
}

bool inside(ImVec2 p, ImVec2 min, ImVec2 max) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

ImU32 withAlpha(ImU32 colour, double alpha) {
  return (colour & 0x00FFFFFF) | static_cast<ImU32>(std::clamp(alpha, 0.0, 255.0)) << 24;
}

void drawSquare(ImDrawList* drawList, ImVec2 centre, float half, ImU32 colour) {
  drawList->AddRectFilled(ImVec2(centre.x - half, centre.y - half), ImVec2(centre.x + half, centre.y + half),
                          colour);
}

// White arrowheads along the route: the first 45 pixels from the start, then
// every 90 pixels of screen length, the spacing carried across vertices;
// steps shorter than half a pixel are merged into the next.
void drawArrows(ImDrawList* drawList, const VtxProjector& project, const std::vector<geo::Vtx>& path,
                ImVec2 canvasMin, ImVec2 canvasMax) {
  if (path.size() < 2) return;
  ImVec2 from = project(path[0]);
  float walked = 0, next = 45;
  for (size_t i = 1; i < path.size(); ++i) {
    ImVec2 to = project(path[i]);
    float dx = to.x - from.x, dy = to.y - from.y;
    float length = std::sqrt(dx * dx + dy * dy);
    if (length < 0.5f) continue;
    float ux = dx / length, uy = dy / length;
    for (; next <= walked + length; next += 90) {
      ImVec2 spot = lerp(from, to, (next - walked) / length);
      if (!inside(spot, canvasMin, canvasMax)) continue;
      ImVec2 tip(spot.x + 7 * ux, spot.y + 7 * uy);
      ImVec2 back(spot.x - 4 * ux, spot.y - 4 * uy);
      drawList->AddTriangleFilled(tip, ImVec2(back.x - 6 * uy, back.y + 6 * ux),
                                  ImVec2(back.x + 6 * uy, back.y - 6 * ux), kWhite);
    }
    walked += length;
    from = to;
  }
}

}  // namespace

// [SECTION] Polylines and pins

ImVec2 walkRouteLine(const VtxProjector& project, const geo::Vtx* points, size_t count, double distanceM,
                     std::vector<ImVec2>& line) {
  line.clear();
  if (count == 0) return ImVec2(0, 0);
  ImVec2 from = project(points[0]);
  line.push_back(from);
  double covered = 0;
  for (size_t i = 1; i < count && covered < distanceM; ++i) {
    const double length = geo::distanceMeters(points[i - 1], points[i]);
    const double share = (distanceM - covered) / length;
    const ImVec2 to = project(points[i]);
    covered += length;
    if (share < 1) {
      line.push_back(lerp(from, to, static_cast<float>(share)));
      break;
    }
    from = to;
    const ImVec2 last = line.back();
    // Too short to see: the next segment starts from the last point kept.
    if (std::fabs(to.x - last.x) + std::fabs(to.y - last.y) < 2 && i + 1 < count) continue;
    line.push_back(to);
  }
  return line.back();
}

void strokeRouteLine(ImDrawList* drawList, const std::vector<ImVec2>& line, ImVec2 clipMin, ImVec2 clipMax,
                     ImU32 colour, float thickness) {
  for (size_t i = 1; i < line.size(); ++i)
    if (boxesOverlap(line[i - 1], line[i], clipMin, clipMax))
      drawList->AddLine(line[i - 1], line[i], colour, thickness);
}

void drawWaypointPins(ImDrawList* drawList, const VtxProjector& project,
                      const std::vector<geo::Vtx>& points) {
  ImFont* font = ImGui::GetFont();
  const float fontSize = ImGui::GetFontSize();
  for (size_t i = 0; i < points.size(); ++i) {
    ImVec2 p = project(points[i]);
    ImU32 colour = i == 0 ? kFirstPin : i + 1 == points.size() ? kLastPin : kMiddlePin;
    auto at = [p](float dx, float dy) { return ImVec2(p.x + dx, p.y + dy); };
    drawList->AddRectFilled(at(-10, -30), at(10, -10), kBlack);
    drawList->AddRectFilled(at(-8, -28), at(8, -12), colour);
    drawList->AddRectFilled(at(-2, -10), at(2, -2), kBlack);
    drawList->AddRectFilled(at(-3, -3), at(3, 3), colour);
    const char letter[2] = {static_cast<char>('A' + i % RouteView::maxPoints), '\0'};
    ImVec2 size = font->CalcTextSizeA(fontSize, 1e9f, 0, letter);
    drawList->AddText(font, fontSize, at(-size.x / 2, -20 - size.y / 2), kWhite, letter);
  }
}

// [SECTION] The search animation

void RouteView::draw(ImDrawList* drawList, const VtxProjector& project, ImVec2 canvasMin, ImVec2 canvasMax) {
  poll();  // also outside routing mode, so that searches cancelled by close are let go
  if (!active) return;
  const double now = ImGui::GetTime();

  if (!result.ok) {
    drawWaypointPins(drawList, project, points);
    if (searching() && !points.empty()) {
      // A square around A growing from 6 to 30 pixels every 0.8 s.
      ImVec2 a = project(points[0]);
      float half = static_cast<float>(6 + std::fmod(now * 30, 24));
      drawList->AddRect(ImVec2(a.x - half, a.y - half), ImVec2(a.x + half, a.y + half), kPulse, 0, 0, 3);
    }
    return;
  }

  const double v = now - animationStart;
  const bool wavefront = v < wavefrontSeconds;
  if (!result.searchEdges.empty()) {
    double full = result.lengthM;
    for (const route::SearchEdge& edge : result.searchEdges)
      full = std::max(full, static_cast<double>(edge.gTo));
    const double front = std::min(v / wavefrontSeconds, 1.0) * full;
    // The network fades to a quarter over 0.75 s once the route is complete.
    const double fade = v < arrowsStart ? 1 : std::max(1 - (v - arrowsStart), 0.25);
    const ImU32 outline = withAlpha(kNetworkOutline, 200 * fade);
    const ImU32 line = withAlpha(kNetworkLine, 230 * fade);
    const ImU32 blink = static_cast<long long>(12 * now) % 2 ? kWhite : kWavefrontBlink;
    const ImVec2 nearMin(canvasMin.x - kCullMargin, canvasMin.y - kCullMargin);
    const ImVec2 nearMax(canvasMax.x + kCullMargin, canvasMax.y + kCullMargin);
    int drawn = 0;
    for (const route::SearchEdge& edge : result.searchEdges) {
      if (edge.gFrom > front || drawn >= kMaxDrawnEdges) break;
      if (edge.count == 0) continue;
      const geo::Vtx* polyline = &result.searchGeometry[edge.first];
      if (!boxesOverlap(project(polyline[0]), project(polyline[edge.count - 1]), nearMin, nearMax)) continue;
      ++drawn;
      // The trunks, far behind the wavefront, are drawn thickest.
      float outlineWidth = 4, lineWidth = 2;
      if (edge.gFrom < 0.25 * front)
        outlineWidth = 6, lineWidth = 4;
      else if (edge.gFrom < 0.6 * front)
        outlineWidth = 5, lineWidth = 3;
      // The edge's polyline is walked once and stroked twice.
      const ImVec2 end = walkRouteLine(project, polyline, edge.count, front - edge.gFrom, screenLine);
      strokeRouteLine(drawList, screenLine, canvasMin, canvasMax, outline, outlineWidth);
      strokeRouteLine(drawList, screenLine, canvasMin, canvasMax, line, lineWidth);
      if (wavefront && front < edge.gTo) drawSquare(drawList, end, 3, blink);
    }
  }

  if (!wavefront) {
    const double length = 0.01 + result.lengthM * std::min((v - wavefrontSeconds) / routeGrowSeconds, 1.0);
    // Walked once, stroked as the white casing and the blue line on it.
    const ImVec2 end = walkRouteLine(project, result.path.data(), result.path.size(), length, screenLine);
    strokeRouteLine(drawList, screenLine, canvasMin, canvasMax, kWhite, 9);
    strokeRouteLine(drawList, screenLine, canvasMin, canvasMax, kRouteLine, 5);
    if (v < arrowsStart)
      drawSquare(drawList, end, 5, kWhite);
    else
      drawArrows(drawList, project, result.path, canvasMin, canvasMax);
  }
  drawWaypointPins(drawList, project, result.snapped);
}
