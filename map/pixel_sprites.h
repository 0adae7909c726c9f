// The map's pixel-art sprites: the message envelope of the packet
// animations, and the rings and bursts where a packet starts and lands.
// Every position snaps to a grid of 3-pixel cells, so the sprites keep
// their chunky look while they move.
#pragma once

#include <imgui.h>

#include <cmath>

// The 3-pixel grid point at or before v.
inline float pixelGrid(float v) { return std::floor(v / 3) * 3; }
inline ImVec2 pixelGrid(ImVec2 v) { return ImVec2(pixelGrid(v.x), pixelGrid(v.y)); }

// A filled side x side square from topLeft.
void drawPixelSquare(ImDrawList* drawList, ImVec2 topLeft, float side, ImU32 colour);
// The envelope, 11 x 7 cells of 3 x 3 pixels around point: a dark outline
// with its flap, the paper in fill.
void drawEnvelope(ImDrawList* drawList, ImVec2 point, ImU32 fill);
// A ring of 4 x 4 dots, at least 12 of them and one per 3 pixels of its
// circumference, around centre.
void drawPixelRing(ImDrawList* drawList, ImVec2 centre, float radius, ImU32 colour);
// Eight dots flying out from centre as progress goes from 0 to 1: 6 pixels
// wide in the first half, 3 in the second.
void drawPixelBurst(ImDrawList* drawList, ImVec2 centre, float progress, ImU32 colour);
