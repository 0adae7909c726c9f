// The sample of a leg's explored network that the search animation draws:
// the settled nodes' parent edges, those behind which most was explored
// first (the trunks of the search tree), within a budget.
#include <algorithm>
#include <functional>

#include "geo/route_network.h"

namespace route {

namespace {

constexpr float onRoute = 1e30f;  // ranks the route's own edges before every other

}  // namespace

void Graph::collectSearchEdges(const std::vector<uint32_t>& settled, const std::vector<uint32_t>& parentEdges,
                               const std::vector<double>& costs, uint32_t budget, Result& leg) const {
  auto otherEnd = [&](const Edge& e, uint32_t v) { return e.a == v ? e.b : e.a; };
  // Length of each node's own edge plus everything explored beyond it.
  std::vector<float> explored(nodes.size(), 0);
  for (auto it = settled.rbegin(); it != settled.rend(); ++it) {
    const Edge& e = edges[parentEdges[*it]];
    explored[*it] += e.lengthM;
    explored[otherEnd(e, *it)] += explored[*it];
  }
  for (uint32_t v = target; v != source; v = otherEnd(edges[parentEdges[v]], v)) explored[v] = onRoute;

  // Every node above the budget-th largest value is kept, and as many of
  // those equal to it as the budget leaves room for, so that ties (a grid of
  // equal blocks, more route edges than the budget) never drop them all.
  float threshold = 0;
  size_t tiesLeft = settled.size();
  if (budget < settled.size()) {
    std::vector<float> values;
    values.reserve(settled.size());
    for (uint32_t v : settled) values.push_back(explored[v]);
    std::nth_element(values.begin(), values.begin() + budget, values.end(), std::greater<float>());
    threshold = values[budget];
    const size_t above =
        std::count_if(values.begin(), values.begin() + budget, [&](float s) { return s > threshold; });
    tiesLeft = budget - above;
  }
  for (uint32_t v : settled) {
    if (explored[v] < threshold) continue;
    if (explored[v] == threshold) {
      if (tiesLeft == 0) continue;
      tiesLeft--;
    }
    const Edge& e = edges[parentEdges[v]];
    SearchEdge out;
    out.gFrom = static_cast<float>(costs[v] - e.lengthM);
    out.gTo = static_cast<float>(costs[v]);
    out.first = static_cast<uint32_t>(leg.searchGeometry.size());
    out.count = e.geomCount;
    leg.searchEdges.push_back(out);
    const geo::Vtx* points = geometry.data() + e.geomFirst;
    if (v == e.b) {
      leg.searchGeometry.insert(leg.searchGeometry.end(), points, points + e.geomCount);
    } else {
      for (uint32_t i = e.geomCount; i-- > 0;) leg.searchGeometry.push_back(points[i]);
    }
  }
  std::stable_sort(leg.searchEdges.begin(), leg.searchEdges.end(),
                   [](const SearchEdge& a, const SearchEdge& b) { return a.gFrom < b.gFrom; });
}

}  // namespace route
