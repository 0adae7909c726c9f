/*
 * Draws small sprites as filled squares appended to an ImGui draw list. The envelope, ring and
 * burst all end in drawPixelSquare, which does not snap, so each caller snaps its position with
 * pixelGrid first. Nothing is kept between calls.
 */
#include "map/pixel_sprites.h"

#include <algorithm>

namespace {

constexpr float kCell = 3;
constexpr ImU32 kEnvelopeOutline = 0xff2d1419;
// The envelope, row by row: '#' outline, '.' paper.
constexpr const char* kEnvelope[] = {
    "###########", "##.......##", "#.#.....#.#", "#..#...#..#", "#...###...#", "#.........#", "###########",
};
constexpr float kTwoPi = 6.2831853f;

}  // namespace

void drawPixelSquare(ImDrawList* drawList, ImVec2 topLeft, float side, ImU32 colour) {
  drawList->AddRectFilled(topLeft, ImVec2(topLeft.x + side, topLeft.y + side), colour);
}

void drawEnvelope(ImDrawList* drawList, ImVec2 point, ImU32 fill) {
  // Snapping comes before the offset, so the 33 x 21 pixel sprite moves in whole 3-pixel steps: x
  // = 100 snaps to 99 and spans 83 to 116.
  const ImVec2 topLeft(pixelGrid(point.x) - 16, pixelGrid(point.y) - 10);
  for (int row = 0; row < 7; ++row)
    for (int column = 0; column < 11; ++column)
      drawPixelSquare(drawList, ImVec2(topLeft.x + column * kCell, topLeft.y + row * kCell), kCell,
                      kEnvelope[row][column] == '#' ? kEnvelopeOutline : fill);
}

void drawPixelRing(ImDrawList* drawList, ImVec2 centre, float radius, ImU32 colour) {
  // Radius 60 gives 20 dots, about 19 pixels apart; below radius 39 the minimum of 12 holds.
  const int count = std::max(12, static_cast<int>(std::floor(radius / 3)));
  for (int i = 0; i < count; ++i) {
    float a = kTwoPi * i / count;
    drawPixelSquare(drawList,
                    pixelGrid(ImVec2(centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius)), 4,
                    colour);
  }
}

void drawPixelBurst(ImDrawList* drawList, ImVec2 centre, float progress, ImU32 colour) {
  // Runs from 6 pixels out to 32.
  const float distance = 26 * progress + 6;
  const float side = progress < 0.5f ? 6 : 3;
  for (int i = 0; i < 8; ++i) {
    float a = kTwoPi * i / 8;
    drawPixelSquare(drawList,
                    pixelGrid(ImVec2(centre.x + std::cos(a) * distance, centre.y + std::sin(a) * distance)),
                    side, colour);
  }
}
