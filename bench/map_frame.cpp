// Map frame benchmark: the CPU time of one frame of the map pane, the
// station table's busiest picture, at 1280 x 800, 1920 x 1080 and 3840 x
// 2160 with 0, 300 and 3000 stations, every one moving with a full track of
// 200 points, 32 packet animations running, labels on and off; beside it
// the part of it that holds Core::mutex (the pane with the copy of the
// station table; the stations are drawn from the copy after the lock is
// let go) and the vertices and draw commands the map pane makes; times are
// the median frame's thread CPU time.
//
// The stations are spread over the 1280 x 800 view at zoom 9, so that on
// every canvas all of them and all their tracks are on screen: the worst
// case. The base map has no tile source (its own cost is in bench/tiles);
// the symbol sheets are stand-in texture ids, since only the draw lists are
// built here, never rendered.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/headless_imgui.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/map_view.h"
#include "map/tiles.h"

namespace {

constexpr double kCentreLat = -6.9, kCentreLon = 107.6;
constexpr double kZoom = 9;

// Stations at random places of the 1280 x 800 view at zoom 9 (3.5 x 2.2
// degrees), each with a random walk of 200 points about 60 m apart behind it.
void fillStations(Core& core, int count) {
  core.stations.clear();
  std::mt19937 random(7);
  std::uniform_real_distribution<double> lat(kCentreLat - 1.1, kCentreLat + 1.1);
  std::uniform_real_distribution<double> lon(kCentreLon - 1.75, kCentreLon + 1.75);
  std::uniform_real_distribution<double> step(-0.0006, 0.0006);
  const char tables[] = {'/', '\\', 'D', '/'};
  const char codes[] = {'>', '-', '#', '&', 'k', '_', 'Y', '['};
  for (int i = 0; i < count; ++i) {
    Core::Station s;
    s.call = format("ST%04d", i);
    s.hasPos = true;
    s.lat = lat(random);
    s.lon = lon(random);
    s.symTable = tables[i % 4];
    s.symCode = codes[i % 8];
    s.lastHeard = wallSeconds() - (i % 3 == 0 ? 7200 : 60);
    s.speed = 40;
    double pLat = s.lat, pLon = s.lon;
    for (size_t k = 0; k < Core::maxTrack; ++k) {
      s.track.push_back({pLat, pLon});
      pLat += step(random);
      pLon += step(random);
    }
    s.track.back() = {s.lat, s.lon};
    core.stations[s.call] = std::move(s);
  }
}

// Keeps 32 animations running: heard directly, through digipeaters, from
// APRS-IS and own, in turn.
void topUpAnimations(MapView& map, const Core& core, int& next) {
  const int stations = static_cast<int>(core.stations.size());
  auto station = [&](int i) { return format("ST%04d", i % stations); };
  while (map.animations.size() < 32) {
    Core::PacketEvent event;
    event.kind = stations ? next % 4 : 3;  // without stations only the own transmissions fly
    if (event.kind == 2 && map.animations.size() > 8) event.kind = 0;
    if (event.kind != 3) event.call = station(next);
    if (event.kind == 1) event.digis = {station(next + 1), station(next + 2)};
    event.hops = 2;
    ++next;
    map.addAnimation(core, event);
  }
}

// Median frame: the machine may be shared, and a frame that others' work
// slowed down says nothing about this one.
struct Figures {
  double drawUs = 0;    // MapView::draw and MapView::finishStations
  double lockedUs = 0;  // of which with Core::mutex held
  int vertices = 0;     // of the map pane's draw list
  int commands = 0;
};

Figures measure(Core& core, Tiles& tiles, ImVec2 canvas, bool labels) {
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = canvas;
  core.config.labels = labels;
  MapView map;
  map.deferStations = true;
  map.symbols[0] = reinterpret_cast<ImTextureID>(intptr_t{1});
  map.symbols[1] = reinterpret_cast<ImTextureID>(intptr_t{2});
  map.symbols[2] = reinterpret_cast<ImTextureID>(intptr_t{3});
  const int frames = core.stations.size() >= 3000 ? 100 : 300;
  Figures figures;
  std::vector<double> drawUs, lockedUs;
  int next = 0;
  for (int frame = -10; frame < frames; ++frame) {
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    topUpAnimations(map, core, next);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(canvas);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##map", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar();
    // As the frame loop does it: the map pane with Core::mutex held, the
    // stations drawn from their copy after it is let go.
    double start = threadCpuSeconds();
    {
      std::lock_guard<std::mutex> lock(core.mutex);
      map.draw(core, tiles);
    }
    double unlocked = threadCpuSeconds();
    ImGui::End();
    map.finishStations();
    double drawn = threadCpuSeconds();
    ImGui::Render();
    if (frame < 0) continue;  // warming up: the world coordinates are made once
    drawUs.push_back((drawn - start) * 1e6);
    lockedUs.push_back((unlocked - start) * 1e6);
    const ImDrawData* data = ImGui::GetDrawData();
    figures.vertices = figures.commands = 0;
    for (int l = 0; l < data->CmdListsCount; ++l) {
      figures.vertices += data->CmdLists[l]->VtxBuffer.Size;
      figures.commands += data->CmdLists[l]->CmdBuffer.Size;
    }
  }
  figures.drawUs = median(drawUs);
  figures.lockedUs = median(lockedUs);
  for (ImTextureID& sheet : map.symbols) sheet = nullptr;
  return figures;
}

}  // namespace

int main() {
  createHeadlessImGui(ImVec2(3840, 2160));

  Core core;
  core.config.mapLat = kCentreLat;
  core.config.mapLon = kCentreLon;
  core.config.mapZoom = kZoom;
  core.config.lat = kCentreLat;
  core.config.lon = kCentreLon;
  core.config.callsign = "YB0OWN";
  core.config.showTracks = true;
  core.config.animations = true;
  Tiles tiles;  // no tile source: the faint grid

  std::printf("map frame, zoom %.0f, every station moving with %zu track points, 32 animations:\n", kZoom,
              Core::maxTrack);
  std::printf("  %-11s %8s %6s %10s %10s %10s %9s\n", "canvas", "stations", "labels", "draw us", "locked us",
              "vertices", "commands");
  const ImVec2 canvases[] = {{1280, 800}, {1920, 1080}, {3840, 2160}};
  for (int count : {0, 300, 3000}) {
    fillStations(core, count);
    for (ImVec2 canvas : canvases) {
      for (bool labels : {true, false}) {
        Figures f = measure(core, tiles, canvas, labels);
        std::printf("  %4.0f x %-4.0f %8d %6s %10.0f %10.0f %10d %9d\n", canvas.x, canvas.y, count,
                    labels ? "on" : "off", f.drawUs, f.lockedUs, f.vertices, f.commands);
      }
    }
  }
  ImGui::DestroyContext();
  return 0;
}
