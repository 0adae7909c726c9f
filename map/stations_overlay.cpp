// The stations on the map: every station of the table with a position as
// its APRS symbol, dimmed when stale, boxed when selected, with its label
// and, while it moves or is selected, its track; the own station on top
// with a bobbing marker; the hovered station's tooltip and the clicks that
// select a station or open a chat with it.
//
// The frame works in two steps. collectStations reads the station table
// (Core::mutex held) and copies only what this frame shows: the stations
// within the canvas and a 40-pixel margin, and the tracks whose box meets
// the canvas; the world coordinates of positions and tracks are kept from
// frame to frame while they stay the same. buildStations draws from that
// copy alone, in layers, so that each symbol sheet and the labels are one
// draw command each however many stations there are: tracks, primary
// symbols, alternate symbols, overlay characters, then dimming, selection
// boxes and labels, and the own station last. In the program the second
// step runs once the frame loop has let go of Core::mutex (finishStations),
// into the stations' place in the map's draw list.
//
// [SECTION] Copy from the station table
// [SECTION] Tracks
// [SECTION] Drawing
#include <algorithm>
#include <cmath>

#include "common/util.h"
#include "map/map_label.h"
#include "map/map_view.h"
#include "map/symbol_lookup.h"

namespace {

constexpr ImU32 kTrackColour = 0xc83c50ff;
constexpr float kTrackWidth = 2;
constexpr ImU32 kStaleDim = 0x78282828;
constexpr ImU32 kSelectionColour = 0xff3ce6ff;
constexpr ImU32 kOwnMarkerColour = 0xff28dcff;
constexpr ImU32 kOwnLabelColour = 0xff50e6ff;
constexpr ImU32 kLabelColour = 0xffffffff;
constexpr int64_t kStaleSeconds = 3600;
constexpr float kCullMargin = 40;  // symbols and labels within the canvas and this margin are drawn
constexpr double kLabelZoom = 9;   // below it only the selected station is labelled
constexpr float kOwnScale = 1.15f;
// A track point this close (pixels, |dx| + |dy|) to the last one kept adds
// nothing a 2-pixel line could show.
constexpr float kTrackStep = 1.5f;

// The world box of the canvas and the margin, for the tracks.
struct WorldBox {
  double minX, minY, maxX, maxY;
  bool meets(const MapView::StationWorld& w) const {
    return w.maxX >= minX && w.minX <= maxX && w.maxY >= minY && w.minY <= maxY;
  }
};

// The world coordinates and box of a station's track, made again only when
// the track changed.
void updateTrackWorld(MapView::StationWorld& world, const Core::Station& station) {
  const std::vector<Core::TrackPoint>& track = station.track;
  if (world.trackCount == track.size() && world.packets == station.packets) return;
  world.packets = station.packets;
  const Core::TrackPoint& first = track.front();
  const Core::TrackPoint& last = track.back();
  if (world.trackCount == track.size() && world.first.lat == first.lat && world.first.lon == first.lon &&
      world.last.lat == last.lat && world.last.lon == last.lon)
    return;
  world.trackCount = track.size();
  world.first = first;
  world.last = last;
  world.keptScale = 0;
  world.track.resize(2 * track.size());
  world.minX = world.minY = 1e9;
  world.maxX = world.maxY = -1e9;
  for (size_t i = 0; i < track.size(); ++i) {
    double x = geo::mercX(track[i].lon), y = geo::mercY(track[i].lat);
    world.track[2 * i] = x;
    world.track[2 * i + 1] = y;
    world.minX = std::min(world.minX, x);
    world.maxX = std::max(world.maxX, x);
    world.minY = std::min(world.minY, y);
    world.maxY = std::max(world.maxY, y);
  }
}

void dropTrackWorld(MapView::StationWorld& world) {
  if (world.trackCount == 0) return;
  world.track = {};
  world.kept = {};
  world.trackCount = 0;
}

bool within(ImVec2 p, ImVec2 min, ImVec2 max) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

}  // namespace

void MapView::drawStations(ImDrawList* drawList, Core& core, bool interactive) {
  collectStations(core, interactive);
  if (!deferStations) {
    buildStations(drawList, interactive);
    return;
  }
  // What the frame draws from here on goes into channel 1, over the
  // stations that finishStations puts into channel 0.
  stationSplitter.Split(drawList, 2);
  stationSplitter.SetCurrentChannel(drawList, 1);
  deferredList = drawList;
  deferredInteractive = interactive;
}

void MapView::finishStations() {
  if (!deferredList) return;
  ImDrawList* drawList = deferredList;
  deferredList = nullptr;
  stationSplitter.SetCurrentChannel(drawList, 0);
  drawList->PushClipRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), true);
  buildStations(drawList, deferredInteractive);
  drawList->PopClipRect();
  stationSplitter.Merge(drawList);
}

// [SECTION] Copy from the station table

void MapView::collectStations(const Core& core, bool interactive) {
  const Config& config = core.config;
  StationFrame& frame = stationFrame;
  frame.projection = worldProjection(config);
  const WorldProjection& projection = frame.projection;
  const float symbolSize = 2 * ImGui::GetFontSize();
  frame.symbolSize = symbolSize;
  frame.count = 0;
  frame.tracks.clear();
  frame.hovered.clear();
  frame.tooltip.clear();
  frame.hoveredIsStation = false;

  const int64_t now = wallSeconds();
  frame.ownId = config.stationId();
  const ImVec2 cullMin(origin.x - kCullMargin, origin.y - kCullMargin);
  const ImVec2 cullMax(origin.x + size.x + kCullMargin, origin.y + size.y + kCullMargin);
  // The canvas in world coordinates; turned, the circle about C that holds it.
  double reachX = (size.x / 2 + kCullMargin) / projection.scale;
  double upY = (projection.c.y - origin.y + kCullMargin) / projection.scale;
  double downY = (origin.y + size.y - projection.c.y + kCullMargin) / projection.scale;
  if (projection.rotated) reachX = upY = downY = std::hypot(reachX, std::max(upY, downY));
  const WorldBox box{projection.centreX - reachX, projection.centreY - upY, projection.centreX + reachX,
                     projection.centreY + downY};
  const bool labelsAll = config.labels && config.mapZoom >= kLabelZoom;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const Core::Station* hovered = nullptr;

  // The last frame's world coordinates are walked in key order beside the
  // table and carried over for the stations still there.
  spareWorlds.swap(stationWorlds);
  stationWorlds.clear();
  size_t cursor = 0;
  for (const auto& [key, station] : core.stations) {
    if (!station.hasPos || key == frame.ownId) continue;
    while (cursor < spareWorlds.size() && spareWorlds[cursor].key < key) ++cursor;
    if (cursor < spareWorlds.size() && spareWorlds[cursor].key == key) {
      stationWorlds.push_back(std::move(spareWorlds[cursor++]));
    } else {
      stationWorlds.emplace_back();
      stationWorlds.back().key = key;
      stationWorlds.back().lat = std::nan("");
    }
    StationWorld& world = stationWorlds.back();
    if (world.lat != station.lat || world.lon != station.lon) {
      world.lat = station.lat;
      world.lon = station.lon;
      world.x = geo::mercX(station.lon);
      world.y = geo::mercY(station.lat);
    }

    const bool chosen = key == selected;
    if (config.showTracks && station.track.size() >= 2 && (chosen || station.speed > 0)) {
      updateTrackWorld(world, station);
      if (box.meets(world)) frame.tracks.push_back(stationWorlds.size() - 1);
    } else {
      dropTrackWorld(world);
    }
    const ImVec2 pos = projection(world.x, world.y);
    if (!within(pos, cullMin, cullMax)) continue;
    if (frame.count == frame.sprites.size()) frame.sprites.emplace_back();
    StationSprite& sprite = frame.sprites[frame.count++];
    sprite.key = key;
    sprite.pos = pos;
    sprite.table = station.symTable;
    sprite.code = station.symCode;
    sprite.stale = now - station.lastHeard > kStaleSeconds;
    sprite.chosen = chosen;
    sprite.labelled = labelsAll || (config.labels && chosen);
    // A later station in key order wins the pointer.
    if (std::fabs(mouse.x - pos.x) < symbolSize / 2 && std::fabs(mouse.y - pos.y) < symbolSize / 2)
      hovered = &station;
  }

  frame.ownPos = toScreen(config, config.lat, config.lon);
  frame.ownTable = config.symbol.size() > 0 ? config.symbol[0] : '/';
  frame.ownCode = config.symbol.size() > 1 ? config.symbol[1] : '[';

  if (interactive && hovered) {
    frame.hovered = hovered->call;
    frame.hoveredIsStation = hovered->kind == 0;
    frame.tooltip = format("%s%s\n%.2f km | %s", hovered->call.c_str(), hovered->demo ? " [DEMO]" : "",
                           distanceKm(config.lat, config.lon, hovered->lat, hovered->lon),
                           clockText(hovered->lastHeard).c_str());
    if (!hovered->comment.empty()) frame.tooltip += "\n" + printableText(hovered->comment);
  }
}

// [SECTION] Tracks

namespace {

// The points of a track that a line at this scale shows: a point closer
// than kTrackStep pixels to the last one kept is left out (the last point
// always stays).
void keepTrackPoints(MapView::StationWorld& world, double scale) {
  world.keptScale = scale;
  world.kept.clear();
  const double step = kTrackStep / scale;
  const size_t count = world.track.size() / 2;
  double keptX = world.track[0], keptY = world.track[1];
  world.kept.insert(world.kept.end(), {keptX, keptY});
  for (size_t i = 1; i < count; ++i) {
    double x = world.track[2 * i], y = world.track[2 * i + 1];
    if (i + 1 < count && std::fabs(x - keptX) + std::fabs(y - keptY) < step) continue;
    world.kept.insert(world.kept.end(), {x, y});
    keptX = x;
    keptY = y;
  }
}

// One track as polylines over the canvas: a run ends where a segment lies
// wholly off it.
void drawTrack(ImDrawList* drawList, MapView::StationWorld& world, const WorldProjection& projection,
               ImVec2 min, ImVec2 max, std::vector<ImVec2>& run) {
  if (world.keptScale != projection.scale) keepTrackPoints(world, projection.scale);
  run.clear();
  auto flush = [&] {
    if (run.size() >= 2)
      drawList->AddPolyline(run.data(), static_cast<int>(run.size()), kTrackColour, 0, kTrackWidth);
    run.clear();
  };
  const std::vector<double>& kept = world.kept;
  ImVec2 previous = projection(kept[0], kept[1]);
  for (size_t i = 2; i + 1 < kept.size(); i += 2) {
    const ImVec2 p = projection(kept[i], kept[i + 1]);
    const bool onCanvas = std::max(p.x, previous.x) >= min.x && std::min(p.x, previous.x) <= max.x &&
                          std::max(p.y, previous.y) >= min.y && std::min(p.y, previous.y) <= max.y;
    if (onCanvas) {
      if (run.empty()) run.push_back(previous);
      run.push_back(p);
    } else {
      flush();
    }
    previous = p;
  }
  flush();
}

// Symbol cells of one sheet as one batch of textured quads.
template <typename CellOf>
void drawSheetLayer(ImDrawList* drawList, ImTextureID sheet,
                    const std::vector<MapView::StationSprite>& sprites, size_t count, float size,
                    CellOf cellOf) {
  if (!sheet) return;
  drawList->PushTextureID(sheet);
  for (size_t i = 0; i < count; ++i) {
    SymbolUv uv;
    if (!cellOf(sprites[i], uv)) continue;
    const ImVec2 p = sprites[i].pos;
    drawList->PrimReserve(6, 4);
    drawList->PrimRectUV(ImVec2(p.x - size / 2, p.y - size / 2), ImVec2(p.x + size / 2, p.y + size / 2),
                         ImVec2(uv.u0, uv.v0), ImVec2(uv.u1, uv.v1), IM_COL32_WHITE);
  }
  drawList->PopTextureID();
}

}  // namespace

// [SECTION] Drawing

void MapView::buildStations(ImDrawList* drawList, bool interactive) {
  const StationFrame& frame = stationFrame;
  const float s = frame.symbolSize;
  const ImVec2 canvasMin(origin.x - kTrackWidth, origin.y - kTrackWidth);
  const ImVec2 canvasMax(origin.x + size.x + kTrackWidth, origin.y + size.y + kTrackWidth);

  for (size_t track : frame.tracks)
    drawTrack(drawList, stationWorlds[track], frame.projection, canvasMin, canvasMax, trackPoints);

  for (SymbolSheet sheet : {PrimarySheet, AlternateSheet}) {
    drawSheetLayer(drawList, symbols[sheet], frame.sprites, frame.count, s,
                   [sheet](const StationSprite& sprite, SymbolUv& uv) {
                     SymbolLookup found = lookupSymbol(sprite.table, sprite.code);
                     uv = found.cell;
                     return found.sheet == sheet;
                   });
  }
  drawSheetLayer(drawList, symbols[OverlaySheet], frame.sprites, frame.count, s,
                 [](const StationSprite& sprite, SymbolUv& uv) {
                   SymbolLookup found = lookupSymbol(sprite.table, sprite.code);
                   uv = found.overlayCell;
                   return found.overlay;
                 });

  for (size_t i = 0; i < frame.count; ++i) {
    const StationSprite& sprite = frame.sprites[i];
    const ImVec2 p = sprite.pos;
    if (sprite.stale)
      drawList->AddRectFilled(ImVec2(p.x - s / 2, p.y - s / 2), ImVec2(p.x + s / 2, p.y + s / 2), kStaleDim);
    if (sprite.chosen)
      drawList->AddRect(ImVec2(p.x - s / 2 - 3, p.y - s / 2 - 3), ImVec2(p.x + s / 2 + 3, p.y + s / 2 + 3),
                        kSelectionColour, 0, 0, 2);
    if (sprite.labelled)
      drawLabel(drawList, ImVec2(p.x + s / 2 + 2, p.y - 7), sprite.key.c_str(), kLabelColour);
  }

  // The own station, always, on top of the others; its marker bobs by 3
  // pixels every third of a second of the interface clock.
  const ImVec2 own = frame.ownPos;
  drawSymbol(drawList, own, kOwnScale * s, frame.ownTable, frame.ownCode);
  const float bob = static_cast<float>(static_cast<int64_t>(std::floor(3 * ImGui::GetTime())) % 2) * 3;
  const float top = own.y - s - bob;
  drawList->AddTriangleFilled(ImVec2(own.x - 6, top), ImVec2(own.x + 6, top), ImVec2(own.x, top + 7),
                              kOwnMarkerColour);
  drawLabel(drawList, ImVec2(own.x + s / 2 + 2, own.y - 7), frame.ownId.c_str(), kOwnLabelColour);

  if (!interactive || frame.hovered.empty()) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(frame.tooltip.c_str());
  ImGui::EndTooltip();
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) selected = frame.hovered;
  if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && frame.hoveredIsStation)
    chatTarget = frame.hovered;
}
