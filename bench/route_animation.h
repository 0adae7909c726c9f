// The routing mode's animation frame by frame, for bench/route.
#pragma once

#include <vector>

#include "geo/geo.h"
#include "geo/route.h"

// Searches a route through the waypoints over the layers, then prints the
// CPU time of the routing mode's drawing per frame (and of ImGui's render
// of it) at three moments of the animation on a 1280 x 800 canvas fitted
// to the layers' bounds, with the edges drawn and the vertices made.
void printAnimationFigures(const route::Layers& layers, const std::vector<geo::Vtx>& waypoints);
