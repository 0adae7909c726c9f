// Route search speed on a generated street network of over 200,000 edges: the
// layer load, the graph build for a box over the whole network, and the
// milliseconds per leg of route::search, beside networkx's A* and Dijkstra on
// the same graph (exported from our build) for the same legs in the same run;
// then the frame time of the routing animation of a 16-waypoint route whose
// explored network holds more edges than a frame draws (bench/route_animation.cpp).
//
//   bench/route [streets per side, default 320] [legs, default 12]
#include "geo/route.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>

#include "bench/bench_clock.h"
#include "bench/route_animation.h"
#include "common/util.h"
#include "geo/route_network.h"

namespace {

// A street grid near Jakarta, blocks of about 110 m, every vertex moved a
// little so that routes are unique; rows and columns are one line each and
// share their crossing vertices.
struct Network {
  int side;
  std::vector<geo::LatLon> vertices;  // row-major, side x side

  explicit Network(int n) : side(n) {
    std::mt19937 random(20240601);
    std::uniform_real_distribution<double> offset(-0.0003, 0.0003);
    for (int i = 0; i < n; i++) {
      for (int j = 0; j < n; j++)
        vertices.push_back({-6.35 + 0.001 * i + offset(random), 106.65 + 0.001 * j + offset(random)});
    }
  }
  const geo::LatLon& at(int i, int j) const { return vertices[static_cast<size_t>(i) * side + j]; }

  std::string geojson() const {
    std::string out = "{\"type\": \"FeatureCollection\", \"features\": [\n";
    for (int line = 0; line < 2 * side; line++) {
      out += line ? ",\n" : "";
      out +=
          "{\"type\": \"Feature\", \"properties\": {}, \"geometry\": {\"type\": \"LineString\", "
          "\"coordinates\": [";
      for (int k = 0; k < side; k++) {
        const geo::LatLon& p = line < side ? at(line, k) : at(k, line - side);
        out += format("%s[%.9f, %.9f]", k ? "," : "", p.lon, p.lat);
      }
      out += "]}}";
    }
    return out + "\n]}\n";
  }
};

struct Leg {
  int fromI, fromJ, toI, toJ;
};

}  // namespace

int main(int argc, char** argv) {
  const int side = argc > 1 ? std::max(10, std::atoi(argv[1])) : 320;
  const int legCount = argc > 2 ? std::max(1, std::atoi(argv[2])) : 12;
  char pattern[] = "/tmp/skelvo-route-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  const Network network(side);
  const std::string layerPath = folder + "/streets.geojson";
  if (!writeFile(layerPath, network.geojson())) return 1;

  double t = seconds();
  auto layer = std::make_shared<geo::Layer>();
  if (!geo::loadLayer(layerPath, *layer)) {
    std::fprintf(stderr, "route: the layer did not load: %s\n", layer->error.c_str());
    return 1;
  }
  const double loadSeconds = seconds() - t;
  const route::Layers layers = {layer};

  // The graph of a leg from corner to corner: its box holds the whole network.
  auto vtx = [&](int i, int j) { return geo::toVtx(network.at(i, j).lat, network.at(i, j).lon); };
  const route::Snap corner = route::snapWaypoint(layers, vtx(0, 0), 1, false, nullptr);
  const route::Snap opposite = route::snapWaypoint(layers, vtx(side - 1, side - 1), 1, false, nullptr);
  route::Graph graph;
  std::vector<double> buildTimes;
  for (int round = 0; round < 3; round++) {
    t = seconds();
    route::buildGraph(layers, corner, opposite, 3000, false, nullptr, route::vertexLimit, graph);
    buildTimes.push_back(seconds() - t);
  }

  // Legs between random vertices, from a few blocks to across the network.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> index(0, side - 1);
  std::vector<Leg> legs;
  while (static_cast<int>(legs.size()) < legCount) {
    Leg leg{index(random), index(random), index(random), index(random)};
    if (leg.fromI != leg.toI || leg.fromJ != leg.toJ) legs.push_back(leg);
  }
  std::vector<double> legTimes, legLengths;
  for (const Leg& leg : legs) {
    t = seconds();
    route::Result r = route::search(layers, {vtx(leg.fromI, leg.fromJ), vtx(leg.toI, leg.toJ)}, 1, false,
                                    nullptr, route::vertexLimit);
    legTimes.push_back(seconds() - t);
    legLengths.push_back(r.ok ? r.lengthM : -1);
  }

  // The same graph and legs for networkx, nodes by index.
  std::unordered_map<geo::Vtx, uint32_t> nodeIndex;
  for (uint32_t v = 0; v < graph.nodes.size(); v++) nodeIndex[graph.nodes[v]] = v;
  std::string graphText = format("%zu %zu\n", graph.nodes.size(), graph.edges.size());
  for (geo::Vtx v : graph.nodes) graphText += format("%u %u\n", geo::vtxX(v), geo::vtxY(v));
  for (const route::Edge& e : graph.edges) graphText += format("%u %u %.9g\n", e.a, e.b, e.lengthM);
  std::string legText;
  for (size_t k = 0; k < legs.size(); k++) {
    legText += format("%u %u %.6f\n", nodeIndex[vtx(legs[k].fromI, legs[k].fromJ)],
                      nodeIndex[vtx(legs[k].toI, legs[k].toJ)], legLengths[k]);
  }
  if (!writeFile(folder + "/graph.txt", graphText) || !writeFile(folder + "/legs.txt", legText)) return 1;

  std::printf("network: %d x %d streets, %zu line points\n", side, side, layer->points.size());
  std::printf("layer load (GeoJSON):        %8.1f ms\n", loadSeconds * 1000);
  std::printf("graph build, whole network:  %8.1f ms  (median of 3; %zu nodes, %zu edges)\n",
              median(buildTimes) * 1000, graph.nodes.size(), graph.edges.size());
  std::printf(
      "route::search:               %8.1f ms per leg (median of %zu legs, snapping, graph builds and A*)\n",
      median(legTimes) * 1000, legs.size());
  std::printf("                             %8.1f ms per leg (mean)\n",
              std::accumulate(legTimes.begin(), legTimes.end(), 0.0) / legTimes.size() * 1000);
  std::fflush(stdout);
  const std::string script = SKELVO_SOURCE_DIR "/bench/route_networkx.py";
  const int status = std::system(
      format("python3 %s %s/graph.txt %s/legs.txt", script.c_str(), folder.c_str(), folder.c_str()).c_str());
  if (status != 0) std::fprintf(stderr, "route: networkx part failed (python3-networkx installed?)\n");

  // Fifteen legs between random vertices: 2000 explored edges each for the animation.
  std::vector<geo::Vtx> waypoints;
  for (int k = 0; k < 16; k++) waypoints.push_back(vtx(index(random), index(random)));
  printAnimationFigures(layers, waypoints);
  std::filesystem::remove_all(folder);
  return status == 0 ? 0 : 1;
}
