// Building one leg's graph: the qualifying lines in the leg's box are read
// twice, first to find the junctions, then to cut every line into edges at
// its ends, its junctions and the two snapped waypoints inserted into it.
#include <algorithm>

#include "geo/route_network.h"

namespace route {

namespace {

constexpr uint32_t noNode = 0xFFFFFFFF;
constexpr size_t notJunction = static_cast<size_t>(-1);
// Graph indexes are 32-bit and a point may open one edge and close another,
// so no build gathers more points than this, whatever the caller's limit.
constexpr uint64_t largestVertexLimit = (uint64_t(1) << 31) - 16;

// Cuts parts into edges and appends them to the graph.
struct EdgeCutter {
  Graph& graph;
  const std::vector<geo::Vtx>& junctions;
  std::vector<uint32_t> junctionNodes;  // node of each junction, noNode until made
  const Snap& start;
  const Snap& end;
  const std::atomic<bool>* cancel;

  // The current piece of line.
  std::vector<geo::Vtx> piece;
  uint32_t pieceStart = 0;  // node at its first point
  float pieceLength = 0;    // metres, summed step by step as a float
  int8_t direction = 0;

  size_t junctionIndex(geo::Vtx pos) const {
    auto it = std::lower_bound(junctions.begin(), junctions.end(), pos);
    return it != junctions.end() && *it == pos ? static_cast<size_t>(it - junctions.begin()) : notJunction;
  }

  uint32_t newNode(geo::Vtx pos) {
    graph.nodes.push_back(pos);
    return static_cast<uint32_t>(graph.nodes.size() - 1);
  }

  // The node at a position: the waypoints' own, a junction's (made when
  // first met), or a new one for a line end met nowhere else.
  uint32_t nodeAt(geo::Vtx pos, size_t junction) {
    if (pos == start.pos) return graph.source;
    if (pos == end.pos) return graph.target;
    if (junction == notJunction) return newNode(pos);
    if (junctionNodes[junction] == noNode) junctionNodes[junction] = newNode(pos);
    return junctionNodes[junction];
  }

  void beginPart(geo::Vtx first) {
    piece.assign(1, first);
    pieceStart = nodeAt(first, junctionIndex(first));
    pieceLength = 0;
  }

  // The next point of the part; marked points (the waypoints) and the last
  // point always cut, the others when they are junctions.
  void addPoint(geo::Vtx pos, bool marked, bool last) {
    pieceLength += static_cast<float>(geo::distanceMeters(piece.back(), pos));
    piece.push_back(pos);
    const size_t junction = junctionIndex(pos);
    if (!marked && !last && junction == notJunction) return;
    const uint32_t pieceEnd = nodeAt(pos, junction);
    if (pieceEnd != pieceStart) {  // a piece that comes back to its start is dropped
      Edge edge;
      edge.a = pieceStart;
      edge.b = pieceEnd;
      edge.geomFirst = static_cast<uint32_t>(graph.geometry.size());
      edge.geomCount = static_cast<uint32_t>(piece.size());
      edge.lengthM = pieceLength;
      edge.oneway = direction;
      graph.edges.push_back(edge);
      graph.geometry.insert(graph.geometry.end(), piece.begin(), piece.end());
    }
    piece.assign(1, pos);
    pieceStart = pieceEnd;
    pieceLength = 0;
  }

  // One part of a feature with the waypoints that lie on it inserted;
  // false when cancelled meanwhile.
  bool cutPart(const geo::Vtx* points, size_t count, const Snap* onPart[2]) {
    beginPart(points[0]);
    for (size_t k = 0; k + 1 < count; k++) {
      if (k % pointsPerCancelTest == pointsPerCancelTest - 1 && cancelled(cancel)) return false;
      if (k > 0) addPoint(points[k], false, false);
      for (int w = 0; w < 2; w++) {
        if (onPart[w] && onPart[w]->segment == k) addPoint(onPart[w]->pos, true, false);
      }
    }
    addPoint(points[count - 1], false, true);
    return true;
  }
};

bool onPart(const Snap& snap, uint64_t layer, uint64_t feature, uint64_t part) {
  return snap.layer == layer && snap.feature == feature && snap.part == part;
}

}  // namespace

BuildStatus buildGraph(const Layers& layers, const Snap& start, const Snap& end, double marginM,
                       bool vehicleMode, const std::atomic<bool>* cancel, uint64_t vertexLimit, Graph& out) {
  out.nodes.clear();
  out.edges.clear();
  out.geometry.clear();
  const uint32_t sx = geo::vtxX(start.pos), sy = geo::vtxY(start.pos);
  const uint32_t ex = geo::vtxX(end.pos), ey = geo::vtxY(end.pos);
  const int64_t m = gridUnits(marginM, (static_cast<double>(sy) + ey) / 2);
  const Window box{int64_t{std::min(sx, ex)} - m, int64_t{std::min(sy, ey)} - m,
                   int64_t{std::max(sx, ex)} + m, int64_t{std::max(sy, ey)} + m};
  const uint64_t limit = std::min(vertexLimit, largestVertexLimit);

  // First pass: every point of the qualifying lines, then the junctions.
  std::vector<geo::Vtx> points;
  bool tooLarge = false;
  bool ran =
      forEachQualifying(layers, box, vehicleMode, cancel, [&](uint64_t, uint64_t, const geo::Shape& shape) {
        if (points.size() + shape.points.size() > limit) {
          tooLarge = true;
          return false;
        }
        points.insert(points.end(), shape.points.begin(), shape.points.end());
        return true;
      });
  if (!ran) return tooLarge ? BuildStatus::TooLarge : BuildStatus::Cancelled;
  std::vector<geo::Vtx> junctions;
  if (!findJunctions(points, cancel, junctions)) return BuildStatus::Cancelled;
  std::vector<geo::Vtx>().swap(points);

  // Second pass: the edges.
  out.source = 0;
  out.nodes.push_back(start.pos);
  out.target = start.pos == end.pos ? 0 : 1;
  if (out.target == 1) out.nodes.push_back(end.pos);
  EdgeCutter cutter{
      out, junctions, std::vector<uint32_t>(junctions.size(), noNode), start, end, cancel, {}, 0, 0, 0};
  ran = forEachQualifying(layers, box, vehicleMode, cancel,
                          [&](uint64_t l, uint64_t i, const geo::Shape& shape) {
                            cutter.direction = vehicleMode ? static_cast<int8_t>(layers[l]->oneway(i)) : 0;
                            for (size_t part = 0; part < shape.partStarts.size(); part++) {
                              const size_t first = shape.partStarts[part];
                              const size_t last = shape.partEnd(part);
                              if (last < first + 2) continue;
                              // The waypoints on this part, the one further along the line second.
                              const Snap* on[2] = {onPart(start, l, i, part) ? &start : nullptr,
                                                   onPart(end, l, i, part) ? &end : nullptr};
                              if (on[0] && on[1] &&
                                  (on[1]->segment < on[0]->segment ||
                                   (on[1]->segment == on[0]->segment && on[1]->t < on[0]->t))) {
                                std::swap(on[0], on[1]);
                              }
                              if (!cutter.cutPart(shape.points.data() + first, last - first, on))
                                return false;
                            }
                            return true;
                          });
  return ran ? BuildStatus::Built : BuildStatus::Cancelled;
}

}  // namespace route
