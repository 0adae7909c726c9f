// The routing animation's frame time: one search through many waypoints,
// so that the explored network holds more edges than a frame draws (20001
// at most), all of them on a canvas fitted to the network; then frames of
// RouteView::draw at three moments of the animation: the wavefront half
// way, the route growing over the whole network, and the faded network
// under the route with its arrows. Only the draw lists are built (and
// ImGui's render of them, which merges the lists); nothing is sent to a GPU.
#include "bench/route_animation.h"

#include <cstdio>

#include "bench/bench_clock.h"
#include "bench/headless_imgui.h"
#include "map/map_view.h"

namespace {

constexpr ImVec2 kCanvas(1280, 800);

// Edges of the result whose ends both project onto the canvas.
size_t edgesOnCanvas(const route::Result& result, const VtxProjector& project) {
  size_t count = 0;
  for (const route::SearchEdge& e : result.searchEdges) {
    ImVec2 a = project(result.searchGeometry[e.first]);
    ImVec2 b = project(result.searchGeometry[e.first + e.count - 1]);
    auto inside = [](ImVec2 p) { return p.x >= 0 && p.y >= 0 && p.x <= kCanvas.x && p.y <= kCanvas.y; };
    count += inside(a) && inside(b);
  }
  return count;
}

}  // namespace

void printAnimationFigures(const route::Layers& layers, const std::vector<geo::Vtx>& waypoints) {
  createHeadlessImGui(kCanvas);

  Config config;
  MapView map;
  map.beginFrame(config, ImVec2(0, 0), kCanvas, 1 / 60.0f, 13);
  const geo::Layer& layer = *layers.front();
  map.fitBounds(config, layer.minLat, layer.minLon, layer.maxLat, layer.maxLon);
  const VtxProjector project = map.vtxProjector(config);

  RouteView& route = map.route;
  route.result = route::search(layers, waypoints, 60, false, nullptr, route::vertexLimit);
  route.active = true;
  if (!route.result.ok) {
    std::printf("routing animation: no route (%s)\n", route.result.message);
    ImGui::DestroyContext();
    return;
  }
  const size_t onCanvas = edgesOnCanvas(route.result, project);
  std::printf("routing animation, %.0f x %.0f at zoom %.1f, %zu waypoints, %.1f km route of %zu points:\n",
              kCanvas.x, kCanvas.y, config.mapZoom, waypoints.size(), route.result.lengthM / 1000,
              route.result.path.size());
  std::printf("  explored edges in the result %zu, on the canvas %zu, drawn per frame at most 20001\n",
              route.result.searchEdges.size(), onCanvas);
  std::printf("  %-34s %10s %10s %10s\n", "moment", "draw ms", "render ms", "vertices");

  struct Moment {
    const char* what;
    double seconds;
  };
  const Moment moments[] = {{"wavefront half way (1.5 s)", 1.5},
                            {"all edges, route growing (3.6 s)", 3.6},
                            {"faded network, arrows (6 s)", 6}};
  for (const Moment& moment : moments) {
    const int frames = 40;
    double drawSeconds = 0, renderSeconds = 0;
    int vertices = 0;
    for (int frame = -3; frame < frames; ++frame) {
      ImGui::GetIO().DeltaTime = 1.0f / 60;
      ImGui::NewFrame();
      route.animationStart = ImGui::GetTime() - moment.seconds;
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(kCanvas);
      ImGui::Begin("##map", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
      double start = threadCpuSeconds();
      route.draw(ImGui::GetWindowDrawList(), project, ImVec2(0, 0), kCanvas);
      double drawn = threadCpuSeconds();
      ImGui::End();
      ImGui::Render();
      double rendered = threadCpuSeconds();
      if (frame < 0) continue;  // the draw lists grow to their size first
      drawSeconds += drawn - start;
      renderSeconds += rendered - drawn;
      const ImDrawData* data = ImGui::GetDrawData();
      for (int l = 0; l < data->CmdListsCount; ++l) vertices += data->CmdLists[l]->VtxBuffer.Size;
    }
    std::printf("  %-34s %10.2f %10.2f %10d\n", moment.what, drawSeconds / frames * 1000,
                renderSeconds / frames * 1000, vertices / frames);
  }
  route.close();
  ImGui::DestroyContext();
}
