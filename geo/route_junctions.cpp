// Junctions of a leg's lines: the positions met more than once among all
// their points. One sort of tens of millions of points takes seconds and
// cannot be interrupted, so the points are sorted in blocks small enough to
// stop between, and the sorted blocks are merged through a heap, emitting
// each repeated value once; the merge emits them in ascending order.
#include <algorithm>

#include "geo/route_network.h"

namespace route {

namespace {

constexpr size_t blockSize = size_t(1) << 18;        // points sorted between two cancel tests
constexpr size_t mergeCheckEvery = size_t(1) << 16;  // merged points between two cancel tests

// The next unmerged point of one sorted block.
struct Cursor {
  geo::Vtx value;
  size_t next, end;
};

}  // namespace

bool findJunctions(std::vector<geo::Vtx>& points, const std::atomic<bool>* cancel,
                   std::vector<geo::Vtx>& junctions) {
  const size_t n = points.size();
  std::vector<Cursor> heap;
  for (size_t begin = 0; begin < n; begin += blockSize) {
    if (cancelled(cancel)) return false;
    const size_t end = std::min(n, begin + blockSize);
    std::sort(points.begin() + begin, points.begin() + end);
    heap.push_back({points[begin], begin + 1, end});
  }
  // A min-heap on the cursors' values.
  auto later = [](const Cursor& a, const Cursor& b) { return a.value > b.value; };
  std::make_heap(heap.begin(), heap.end(), later);
  geo::Vtx previous = 0;
  size_t run = 0;  // times previous was met so far
  for (size_t merged = 1; !heap.empty(); merged++) {
    if (merged % mergeCheckEvery == 0 && cancelled(cancel)) return false;
    std::pop_heap(heap.begin(), heap.end(), later);
    Cursor& cursor = heap.back();
    if (run > 0 && cursor.value == previous) {
      if (++run == 2) junctions.push_back(previous);
    } else {
      previous = cursor.value;
      run = 1;
    }
    if (cursor.next < cursor.end) {
      cursor.value = points[cursor.next++];
      std::push_heap(heap.begin(), heap.end(), later);
    } else {
      heap.pop_back();
    }
  }
  return true;
}

}  // namespace route
