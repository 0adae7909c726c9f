// The route search stops soon after its cancel flag is raised, wherever in
// its long loops that happens. Nothing here depends on timing: the flag is
// raised by the search's own thread at a chosen allocation (this program
// replaces operator new to watch the thread that runs the search), so the
// moment is the same in every run, and how far the search went on
// afterwards is read from what it still allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "geo/route.h"
#include "geo/route_network.h"
#include "tests/geo/route_layers.h"

namespace {

// The allocations of one thread, in order, kept in memory of its own; and,
// when raise is set, the flag raised at the given occurrence of a size.
struct Allocations {
  size_t* sizes = nullptr;
  size_t count = 0, capacity = 0;
  std::atomic<bool>* raise = nullptr;
  size_t raiseSize = 0;
  int raiseOccurrence = 0;
};

thread_local Allocations* watched = nullptr;

}  // namespace

void* operator new(std::size_t n) {
  if (Allocations* a = watched) {
    if (a->count < a->capacity) a->sizes[a->count++] = n;
    if (a->raise && n == a->raiseSize && --a->raiseOccurrence == 0) a->raise->store(true);
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// The memory of the operators above comes from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using route_test::at;
using route_test::TestLine;

// N x N crossings 1000 units (9.3 m) apart, every block side its own
// feature, so that each pass over the layer reads 2 N (N - 1) = 319200
// features, 638400 points; every crossing is a junction. Feature 100000
// is one line of 3001 points north of the grid, inside the leg's box and
// touching nothing: decoding it is the only allocation of 3001 points
// (24008 bytes) that a pass makes.
constexpr int N = 400;
constexpr int64_t kSpacing = 1000;
constexpr size_t kLongLineAt = 100000;
constexpr size_t kLongLineBytes = 3001 * sizeof(geo::Vtx);

std::vector<TestLine> blocksWithOneLongLine() {
  std::vector<TestLine> lines;
  for (int i = 0; i < N; i++)
    for (int j = 0; j + 1 < N; j++) {
      lines.push_back({{{at(j * kSpacing, i * kSpacing), at((j + 1) * kSpacing, i * kSpacing)}}});
      lines.push_back({{{at(i * kSpacing, j * kSpacing), at(i * kSpacing, (j + 1) * kSpacing)}}});
    }
  TestLine longLine;
  longLine.parts.resize(1);
  for (int k = 0; k <= 3000; k++) longLine.parts[0].push_back(at(k, -5000));
  lines.insert(lines.begin() + kLongLineAt, longLine);
  return lines;
}

// A moment of the search, named by the n-th allocation of a size.
struct Moment {
  const char* where;
  size_t size;
  int occurrence;
};

// Worked out from the layer: the gathered points grow 4096 at a time
// first (32768 bytes), the junctions second; the leg's graph has the N^2
// crossings and the long line's two ends as nodes, whose settled flags
// (one byte each) A* allocates last before its loop.
const Moment kMoments[] = {
    {"gathering the lines' points", kLongLineBytes, 1},
    {"merging the sorted points into junctions", 4096 * sizeof(geo::Vtx), 2},
    {"cutting the lines into edges", kLongLineBytes, 2},
    {"A* over the graph", N * N + 2, 1},
};

// Larger than anything the search allocates within two of its cancel
// tests of these moments, smaller than what it allocates when it goes on:
// the gathered points, the junctions and the edges reach several MiB on
// this layer, the list of A*'s settled nodes 1 MiB.
constexpr size_t kLarge = size_t(1) << 19;

struct WatchedRun {
  route::Result result;
  std::vector<size_t> sizes;
};

// The search corner to corner on this thread, watched; the flag raised at
// the moment when one is given.
WatchedRun search(const route::Layers& layers, const Moment* stopAt) {
  std::atomic<bool> cancel{false};
  Allocations a;
  a.capacity = size_t(1) << 22;
  a.sizes = static_cast<size_t*>(std::malloc(a.capacity * sizeof(size_t)));
  if (stopAt) {
    a.raise = &cancel;
    a.raiseSize = stopAt->size;
    a.raiseOccurrence = stopAt->occurrence;
  }
  const std::vector<geo::Vtx> corners = {at(0, 0), at((N - 1) * kSpacing, (N - 1) * kSpacing)};
  WatchedRun run;
  watched = &a;
  run.result = route::search(layers, corners, 20, false, &cancel, route::vertexLimit);
  watched = nullptr;
  run.sizes.assign(a.sizes, a.sizes + a.count);
  std::free(a.sizes);
  return run;
}

// The largest allocation after the moment; -1 when the moment never came.
long long largestAfter(const WatchedRun& run, const Moment& m) {
  int seen = 0;
  for (size_t i = 0; i < run.sizes.size(); i++) {
    if (run.sizes[i] != m.size || ++seen < m.occurrence) continue;
    size_t largest = 0;
    for (size_t k = i + 1; k < run.sizes.size(); k++) largest = std::max(largest, run.sizes[k]);
    return static_cast<long long>(largest);
  }
  return -1;
}

TEST(SearchCancel, StopsSoonWhereverTheFlagIsRaised) {
  const route::Layers layers = {route_test::makeLayer(blocksWithOneLongLine())};

  // Not cancelled, the search goes on from every moment to much larger work.
  const WatchedRun whole = search(layers, nullptr);
  ASSERT_TRUE(whole.result.ok);
  for (const Moment& m : kMoments)
    EXPECT_GE(largestAfter(whole, m), static_cast<long long>(kLarge)) << m.where;

  for (const Moment& m : kMoments) {
    SCOPED_TRACE(m.where);
    const WatchedRun stopped = search(layers, &m);
    EXPECT_FALSE(stopped.result.ok);
    const long long largest = largestAfter(stopped, m);
    ASSERT_GE(largest, 0) << "the moment came";
    EXPECT_LT(largest, static_cast<long long>(kLarge)) << "the loop went on after the flag";
  }
}

// Snapping tests the flag every 4096 features: raised while feature 0 is
// read, it stops the scan before feature 8191, the nearest line.
TEST(SearchCancel, SnappingStopsWithinItsScan) {
  std::vector<TestLine> lines;
  TestLine longLine;  // 43 m from the waypoint; its 3001 points are read first
  longLine.parts.resize(1);
  for (int k = 0; k <= 3000; k++) longLine.parts[0].push_back(at(k - 1500, 4600));
  lines.push_back(longLine);
  for (int k = 1; k < 8191; k++) lines.push_back({{{at(900000 + k, 900000), at(900001 + k, 900000)}}});
  lines.push_back({{{at(-1000, 1000), at(1000, 1000)}}});  // 9.3 m from the waypoint
  const route::Layers layers = {route_test::makeLayer(lines)};

  EXPECT_EQ(route::snapWaypoint(layers, at(0, 0), 50, false, nullptr).feature, 8191u);

  std::atomic<bool> cancel{false};
  Allocations a;
  a.raise = &cancel;
  a.raiseSize = kLongLineBytes;
  a.raiseOccurrence = 1;
  watched = &a;
  const route::Snap snap = route::snapWaypoint(layers, at(0, 0), 50, false, &cancel);
  watched = nullptr;
  EXPECT_TRUE(cancel.load()) << "the long line was read";
  EXPECT_EQ(snap.distanceM, route::noSnap) << "the scan went on to feature " << snap.feature;
}

}  // namespace
