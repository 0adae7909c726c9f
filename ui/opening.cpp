// The opening screen (drawSplash) and its place in the frame
// (Ui::drawOpening, which also starts the jingle).
//
// The scene is laid out in pixel units l of at least 2 screen pixels (a
// 240 x 150 grid on the viewport, whole pixels), and moves in steps of
// 1/15 s.
#include "ui/opening.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "common/translate.h"
#include "engine/core.h"
#include "radio/sound_player.h"
#include "ui/avatar.h"
#include "ui/sounds.h"
#include "ui/ui.h"
#include "widgets/themes.h"

namespace {

constexpr double kStepsPerSecond = 15;
constexpr double kEarliestEnd = 0.3, kLatestEnd = 7;
constexpr double kWalkSeconds = 2.2, kLoadSeconds = 4;
constexpr int kStars = 90, kTowerLevels = 13, kBarSegments = 24, kWaveSamples = 48;
constexpr const char* kTitle = "APRS SKELVO";
constexpr const char* kSubtitle = "Client . Digipeater . iGate . Soundmodem";
constexpr ImU32 kShadow = IM_COL32(0, 0, 0, 200);

// The block letters of the title: seven rows, top first, of five columns,
// bit 4 the leftmost.
struct Glyph {
  char letter;
  uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'E', {31, 16, 16, 30, 16, 16, 31}},
    {'L', {16, 16, 16, 16, 16, 16, 31}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'O', {14, 17, 17, 17, 17, 17, 14}},
};

const Glyph* glyphOf(char letter) {
  for (const Glyph& glyph : kGlyphs)
    if (glyph.letter == letter) return &glyph;
  return nullptr;
}

// The scene's geometry for one frame.
struct Scene {
  ImDrawList* draw;
  const Theme& theme;
  float x, y, w, h;  // the viewport
  float l, u;        // pixel unit and coarse cell (3 l)
  double T;          // time stepped to 1/15 s

  ImU32 c(int role) const { return theme.colors[role]; }
  void rect(float x0, float y0, float x1, float y1, ImU32 color) const {
    draw->AddRectFilled(ImVec2(x0, y0), ImVec2(x1, y1), color);
  }
  // Text of a size (reduced to fit 95 % of the width) centred at height top.
  void centredText(const char* text, float size, float top, ImU32 color) const {
    ImFont* font = ImGui::GetFont();
    float width = font->CalcTextSizeA(size, FLT_MAX, 0, text).x;
    if (width > 0.95f * w) {
      size *= 0.95f * w / width;
      width = 0.95f * w;
    }
    draw->AddText(font, size, ImVec2(x + (w - width) / 2, top), color, text);
  }
};

void drawStars(const Scene& s) {
  const int shift = static_cast<int>(std::floor(3 * s.T));  // one star in seven off, moving thrice a second
  for (int i = 0; i < kStars; i++) {
    if ((shift + i) % 7 == 0) continue;
    float sx = s.x + static_cast<float>((i * 7919) % 1000) / 1000 * s.w;
    float sy = s.y + static_cast<float>((i * 3571) % 1000) / 1000 * s.h * 0.65f;
    s.rect(sx, sy, sx + s.l, sy + s.l, s.c(i % 3 == 0 ? 7 : 8));
  }
}

void drawLand(const Scene& s, float horizon) {
  for (float col = 0; col < s.w; col += s.u) {
    double shape = 0.25 * std::sin(23 * col / s.w) + 0.5 * std::sin(11 * col / s.w) + 0.9;
    float rise = static_cast<float>(std::floor(shape * s.h * 0.07 / s.l)) * s.l;
    s.rect(s.x + col, horizon - rise, s.x + col + s.u, horizon, s.c(2));
  }
  s.rect(s.x, horizon, s.x + s.w, s.y + s.h, s.c(1));
  s.rect(s.x, horizon, s.x + s.w, horizon + s.l, s.c(3));
}

// The lattice tower with its mast, and three rings of waves growing out of
// its top, of which only the two side arcs show, snapped to the pixel grid.
void drawTower(const Scene& s, float horizon) {
  const float ax = s.x + 0.8f * s.w, top = horizon - 52 * s.l, l = s.l;
  for (int i = 0; i < kTowerLevels; i++) {
    float half = (0.8f * i + 2) * l, y = top + 4 * i * l;
    s.rect(ax - half, y, ax - half + l, y + 4 * l, s.c(3));
    s.rect(ax + half - l, y, ax + half, y + 4 * l, s.c(3));
    s.rect(ax - half, y, ax + half, y + l, s.c(3));
  }
  s.rect(ax - l, top - 5 * l, ax + l, top, s.c(9));

  const float cy = top - s.u;
  for (int k : {0, 14, 28}) {
    double radius = std::fmod(k + 28 * s.T, 42) * l;
    for (int n = 0; n < kWaveSamples; n++) {
      double a = 2 * std::numbers::pi * n / kWaveSamples;
      if (std::abs(std::sin(a)) > 0.75) continue;
      float px = std::floor(static_cast<float>(ax + radius * std::cos(a)) / l) * l;
      float py = std::floor(static_cast<float>(cy + radius * std::sin(a)) / l) * l;
      s.rect(px, py, px + l, py + l, s.c(10));
    }
  }
}

// The operator's character walks in from beyond the left edge during 2.2 s,
// bobbing, and stands on the horizon at 0.16 of the width; it blinks for
// 0.15 s every 2.5 s.
void drawWalker(const Scene& s, float horizon, const Avatar& avatar) {
  const double walked = std::min(s.T / kWalkSeconds, 1.0);
  const bool bobbing = walked < 1 && static_cast<int64_t>(std::floor(8 * s.T)) % 2;
  const float left = static_cast<float>((0.16 * s.w + 20 * s.l) * walked) + s.x - 20 * s.l;
  const float top = horizon - 38.4f * s.l - (bobbing ? s.l : 0);
  drawAvatar(s.draw, ImVec2(left, top), 1.6f * s.l, avatar, std::fmod(s.T, 2.5) < 0.15, false);
}

void drawTitle(const Scene& s) {
  const int length = static_cast<int>(std::strlen(kTitle));
  const int shown = std::min(static_cast<int>(std::floor(std::max(s.T - 0.4, 0.0) * 8)), length);
  const float left = s.x + s.w / 2 - (6 * length - 1) * s.u / 2, top = s.y + 0.2f * s.h;
  for (int k = 0; k < shown; k++) {
    const Glyph* glyph = glyphOf(kTitle[k]);
    if (!glyph) continue;  // the space
    for (int row = 0; row < 7; row++)
      for (int col = 0; col < 5; col++) {
        if (!(glyph->rows[row] & (16 >> col))) continue;
        float cx = left + (6 * k + col) * s.u, cy = top + row * s.u;
        s.rect(cx + 0.5f * s.u, cy + 0.5f * s.u, cx + 1.5f * s.u, cy + 1.5f * s.u, kShadow);
        s.rect(cx, cy, cx + s.u, cy + s.u, s.c(9));
      }
  }
}

void drawProgress(const Scene& s) {
  const double p = std::min(s.T / kLoadSeconds, 1.0);
  const float width = 0.4f * s.w, left = s.x + (s.w - width) / 2, top = s.y + 0.86f * s.h;
  for (int i = 0; i < kBarSegments; i++)
    s.rect(left + i * width / kBarSegments + 1, top, left + (i + 1) * width / kBarSegments - 1, top + 5 * s.l,
           s.c(kBarSegments * p > i ? 10 : 2));
  const float font = ImGui::GetFontSize(), below = top + 7 * s.l;
  if (p < 1)
    s.centredText(tr("MEMUAT..."), font, below, s.c(8));
  else if (static_cast<int64_t>(std::floor(2 * s.T)) % 2)
    s.centredText(tr("TEKAN TOMBOL APA SAJA"), 1.2f * font, below, s.c(9));
}

// A click of the left button or any keyboard key in this frame.
bool inputThisFrame() {
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return true;
  for (int key = ImGuiKey_NamedKey_BEGIN; key < ImGuiKey_GamepadStart; key++)
    if (ImGui::IsKeyPressed(static_cast<ImGuiKey>(key), false)) return true;
  return false;
}

}  // namespace

bool drawSplash(double t, const Avatar& avatar) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##splash", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleVar();
  const ImVec2 at = viewport->Pos;
  const float w = viewport->Size.x, h = viewport->Size.y;
  const float l = std::max(2.0f, std::floor(std::min(w / 240, h / 150)));
  const double stepped = std::floor(kStepsPerSecond * t) / kStepsPerSecond;
  const Scene s{ImGui::GetWindowDrawList(), currentTheme(), at.x, at.y, w, h, l, 3 * l, stepped};
  // The scene reaches the viewport's edges, past the window's padding.
  s.draw->PushClipRect(viewport->Pos, ImVec2(s.x + w, s.y + h), false);

  s.rect(s.x, s.y, s.x + w, s.y + h, s.c(0));
  drawStars(s);
  const float horizon = s.y + 0.76f * h;
  drawLand(s, horizon);
  drawTower(s, horizon);
  drawWalker(s, horizon, avatar);
  drawTitle(s);
  if (s.T > 1.8) s.centredText(kSubtitle, 1.3f * ImGui::GetFontSize(), s.y + 0.2f * h + 26 * l, s.c(7));
  drawProgress(s);

  s.draw->PopClipRect();
  ImGui::End();
  return t > (inputThisFrame() ? kEarliestEnd : kLatestEnd);
}

void Ui::drawOpening() {
  if (openingStart < 0) {
    openingStart = ImGui::GetTime();
    if (core->config.sound) playWav(player, core->config, openingJingleWav());
  }
  if (drawSplash(ImGui::GetTime() - openingStart, avatarOf(core->config))) openingActive = false;
}
