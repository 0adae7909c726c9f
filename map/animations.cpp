// Packet-path animations: each heard or sent packet as a short pixel-art
// flight of an envelope from the sender to the own station, straight for a
// packet heard directly or from APRS-IS, hopping over each known digipeater
// for a relayed one, and rings around the own station for a transmission.
// They run on the interface clock (ImGui's time) in steps of 1/12 s and
// follow the projection, so they move with the map.
//
// [SECTION] Queueing
// [SECTION] Drawing
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/util.h"
#include "map/map_label.h"
#include "map/map_view.h"
#include "map/pixel_sprites.h"

namespace {

using Event = Core::PacketEvent;

// Running animations beyond which no more are queued: an APRS-IS packet
// only while at most this many run, any other while at most kMaxOthers.
constexpr size_t kMaxBeforeIs = 8;
constexpr size_t kMaxBeforeOthers = 31;

constexpr double kStepsPerSecond = 12;  // the animations advance in steps of 1/12 s
constexpr double kHopSeconds = 0.9;

// Colours (0xAABBGGRR).
constexpr ImU32 kDirectColour = 0xff78ff50;  // rings, trail, burst, caption
constexpr ImU32 kDirectPaper = 0xffc8ffbe;
constexpr ImU32 kIsColour = 0xffffbe5a;  // trail and burst
constexpr ImU32 kIsPaper = 0xffffe1be;
constexpr ImU32 kRouteDots = 0x822896ff;      // the relayed packet's dotted route
constexpr ImU32 kRelayedColour = 0xff2896ff;  // trail, bursts, captions
constexpr ImU32 kRelayedPaper = 0xff78cdff;
constexpr ImU32 kOwnColour = 0xff28dcff;  // rings and caption

ImVec2 lerp(ImVec2 a, ImVec2 b, float f) { return ImVec2(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f); }

double durationOf(int type, size_t pointCount) {
  switch (type) {
    case Event::OwnRf:
      return 1.4;
    case Event::Direct:
      return 1.6;
    case Event::ViaDigi:
      return kHopSeconds * static_cast<double>(pointCount - 1) + 0.6;
    default:
      return 0.9;
  }
}

// [SECTION] Drawing

// The own transmission: three rings spreading from the own station.
void drawOwn(ImDrawList* drawList, const std::vector<ImVec2>& p, float t, float progress) {
  for (float delay : {0.0f, 0.2f, 0.4f}) {
    float radius = 90 * (t - delay);
    if (radius > 0) drawPixelRing(drawList, p[0], radius, kOwnColour);
  }
  drawLabel(drawList, ImVec2(p[0].x - 8, p[0].y - 50 - 12 * progress), "TX!", kOwnColour);
}

// A straight flight from the sender to the own station: an envelope with a
// trail, then a burst where it lands.
void drawStraight(ImDrawList* drawList, const std::vector<ImVec2>& p, int type, float t, float progress) {
  const bool direct = type == Event::Direct;
  const ImU32 colour = direct ? kDirectColour : kIsColour;
  const ImVec2 from = p.front(), to = p.back();
  if (direct) {
    for (float delay : {0.0f, 0.18f, 0.36f}) {
      float radius = 75 * (t - delay);
      if (radius > 0 && radius < 90) drawPixelRing(drawList, from, radius, colour);
    }
  }
  const float travel = std::min(1.0f, 1.35f * progress);
  for (int i = 1; i <= 5; ++i) {
    float at = travel - 0.04f * i;
    if (at > 0) drawPixelSquare(drawList, pixelGrid(lerp(from, to, at)), static_cast<float>(8 - i), colour);
  }
  if (travel < 1)
    drawEnvelope(drawList, lerp(from, to, travel), direct ? kDirectPaper : kIsPaper);
  else
    drawPixelBurst(drawList, to, std::min(1.0f, (1.35f * progress - 1) / 0.35f), colour);
  if (direct) drawLabel(drawList, ImVec2(from.x - 24, from.y - 40 - 18 * progress), "DIRECT!", colour);
}

// A relayed packet: the dotted route, the envelope hopping on arcs from
// station to digipeater to own station, a burst and "+HOP!" at each
// digipeater reached, a burst on arrival.
void drawRelayed(ImDrawList* drawList, const std::vector<ImVec2>& p, const PacketAnimation& animation,
                 float t) {
  const float hops = t / static_cast<float>(kHopSeconds);
  const int segments = static_cast<int>(p.size()) - 1;
  const int segment = std::min(static_cast<int>(std::floor(hops)), segments - 1);
  for (int k = 0; k < segments; ++k)
    for (int i = 0; i < 20; ++i)
      drawPixelSquare(drawList, pixelGrid(lerp(p[k], p[k + 1], i / 20.0f)), 3, kRouteDots);

  if (hops < segments) {
    const float d = std::min(1.0f, hops - segment);
    auto onArc = [&](float f, float lowered) {
      ImVec2 at = lerp(p[segment], p[segment + 1], f);
      return ImVec2(at.x, at.y - 55 * std::sin(std::numbers::pi_v<float> * f) + lowered);
    };
    for (int i = 1; i <= 4; ++i) {
      float at = d - 0.07f * i;
      if (at > 0)
        drawPixelSquare(drawList, pixelGrid(onArc(at, 4)), static_cast<float>(7 - i), kRelayedColour);
    }
    drawEnvelope(drawList, onArc(d, 0), kRelayedPaper);
  }
  for (int i = 1; i <= segment && i < segments && segments > 1; ++i) {
    float since = hops - i;
    if (since >= 0.7f) continue;
    drawPixelBurst(drawList, p[i], since / 0.7f, kRelayedColour);
    drawLabel(drawList, ImVec2(p[i].x - 18, p[i].y - 40 - 25 * since), "+HOP!", kRelayedColour);
  }
  if (hops >= segments)
    drawPixelBurst(drawList, p.back(), std::min(1.0f, 1.5f * (hops - segments)), kRelayedColour);
  drawLabel(drawList, ImVec2(p[0].x - 20, p[0].y + 18),
            format("%s via %d digi", animation.label.c_str(), animation.hops).c_str(), kRelayedColour);
}

}  // namespace

// [SECTION] Queueing

void MapView::addAnimation(const Core& core, const Core::PacketEvent& event) {
  const Config& config = core.config;
  if (!config.animations) return;
  if (animations.size() > (event.kind == Event::FromIs ? kMaxBeforeIs : kMaxBeforeOthers)) return;
  PacketAnimation animation;
  animation.type = event.kind;
  animation.hops = event.hops;
  animation.start = ImGui::GetTime();
  if (event.kind == Event::OwnRf) {
    animation.label = "TX";
  } else {
    auto sender = core.stations.find(event.call);
    if (sender == core.stations.end() || !sender->second.hasPos) return;
    animation.points.push_back({sender->second.lat, sender->second.lon});
    // Digipeaters the table does not know, or knows without a position, are left out.
    for (const std::string& digi : event.digis) {
      auto found = core.stations.find(digi);
      if (found != core.stations.end() && found->second.hasPos)
        animation.points.push_back({found->second.lat, found->second.lon});
    }
    animation.label = event.call;
  }
  animation.points.push_back({config.lat, config.lon});
  animation.duration = durationOf(event.kind, animation.points.size());
  animations.push_back(std::move(animation));
}

void MapView::drawAnimations(ImDrawList* drawList, const Config& config) {
  const double now = ImGui::GetTime();
  std::vector<ImVec2> points;
  for (auto it = animations.begin(); it != animations.end();) {
    const PacketAnimation& animation = *it;
    const double t = std::floor((now - animation.start) * kStepsPerSecond) / kStepsPerSecond;
    if (t > animation.duration || animation.points.empty()) {
      it = animations.erase(it);
      continue;
    }
    points.clear();
    for (const geo::LatLon& point : animation.points)
      points.push_back(toScreen(config, point.lat, point.lon));
    const float progress = static_cast<float>(t / animation.duration);
    const float time = static_cast<float>(t);
    switch (animation.type) {
      case Event::OwnRf:
        drawOwn(drawList, points, time, progress);
        break;
      case Event::ViaDigi:
        drawRelayed(drawList, points, animation, time);
        break;
      default:
        drawStraight(drawList, points, animation.type, time, progress);
        break;
    }
    ++it;
  }
}
