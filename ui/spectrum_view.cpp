// The spectrum displays: the peak-hold curve beside the scrolling waterfall
// (Ui::drawSpectrum), with the level line and the two scale sliders in the
// bottom pane's tab, or as a thin strip under the map.
//
// [SECTION] Colours
// [SECTION] Spectrum and waterfall
// [SECTION] Tab and strip
#include "ui/spectrum_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/texture.h"
#include "radio/spectrum.h"
#include "ui/ui.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

// Bin j lies at j x 11025 / 1024 Hz: the last one, 371, at this.
constexpr float kTopHz = (Spectrum::bins - 1) * static_cast<float>(Spectrum::sampleRate) / Spectrum::fftSize;
// Pixels between the two panels; drawSpectrum takes it off the width before halving the rest.
constexpr float kPanelGap = 8;
constexpr float kMinWidth = 60;
constexpr float kGridStepHz = 500;
constexpr float kCurveThickness = 1.5f;
constexpr float kTickWidth = 2, kTickHeight = 6;
const ImVec2 kStripPadding(4, 4);
const ImVec2 kStripTextOffset(6, 4);

constexpr uint32_t kWhite = 0xffffffff;

// The tones of the modem speed: AFSK 1200 and the 300 baud HF pair; none
// for 9600 baud.
std::vector<float> toneMarkers(int modemBaud) {
  // With kTopHz near 3994 Hz, the 1200 Hz marker lands about 30% across a panel and 2200 Hz about
  // 55%.
  if (modemBaud == 1200) return {1200, 2200};
  if (modemBaud == 300) return {1600, 1800};
  return {};
}

uint8_t channel(uint32_t color, int shift) { return static_cast<uint8_t>((color >> shift) & 0xff); }

}  // namespace

// [SECTION] Colours

float spectrumLevel(float db, float floor, float range) {
  // range divides, so it must not be zero. With floor -100 and range 50, -75 dB gives 0.5, and
  // anything from -50 dB up gives 1.
  return std::clamp((db - floor) / range, 0.0f, 1.0f);
}

uint32_t waterfallColor(float level, const Theme& theme) {
  const uint32_t stops[5] = {theme.colors[kWindowColor], theme.colors[kButtonColor], theme.colors[kGoodColor],
                             theme.colors[kAccentColor], kWhite};
  float k = 4 * std::clamp(level, 0.0f, 1.0f);
  // Level 0.6 gives k = 2.4: segment 2, 40% of the way from stop 2 to stop 3. The cap at 3 matters
  // at level 1, where k = 4: t becomes 1 and the result is exactly stops[4] instead of a read past
  // the array.
  int i = std::min(static_cast<int>(k), 3);
  float t = k - static_cast<float>(i);
  // Alpha is set here because the loop mixes just the three colour bytes, at shifts 0, 8 and 16.
  uint32_t color = 0xff000000;
  for (int shift = 0; shift < 24; shift += 8) {
    float a = channel(stops[i], shift), b = channel(stops[i + 1], shift);
    color |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
  }
  return color;
}

void updateWaterfallPixels(const Spectrum& spectrum, uint64_t arrived, float floor, float range,
                           const Theme& theme, std::vector<uint8_t>& rgba) {
  constexpr size_t rowBytes = 4u * Spectrum::bins;
  constexpr size_t allBytes = rowBytes * Spectrum::rows;
  // A buffer of the wrong size holds no rows worth moving, so it is cleared and arrived is raised
  // to cover every row.
  if (rgba.size() != allBytes) {
    rgba.assign(allBytes, 0);
    arrived = Spectrum::rows;
  }
  // More analyses may have arrived than the picture has rows. Without the cap, the byte count of
  // the move below would wrap around.
  const size_t fresh = std::min<uint64_t>(arrived, Spectrum::rows);
  // Source and destination overlap, hence memmove. With 3 fresh rows, rows 0 to 196 move to 3 to
  // 199 and the oldest three drop out; with all rows fresh, nothing is moved.
  std::memmove(rgba.data() + fresh * rowBytes, rgba.data(), allBytes - fresh * rowBytes);
  uint8_t* out = rgba.data();
  for (size_t r = 0; r < fresh; r++) {
    const float* row = spectrum.row(static_cast<int>(r));
    for (int j = 0; j < Spectrum::bins; j++) {
      uint32_t color = waterfallColor(spectrumLevel(row[j], floor, range), theme);
      // Writing byte by byte from shift 0 gives red, green, blue, alpha whatever the machine's
      // byte order.
      for (int shift = 0; shift < 32; shift += 8) *out++ = channel(color, shift);
    }
  }
}

// [SECTION] Spectrum and waterfall

void Ui::drawSpectrum(float height) {
  const Config& config = core->config;
  const float font = ImGui::GetFontSize();
  const ImVec2 available = ImGui::GetContentRegionAvail();
  const float width = std::max(kMinWidth, available.x);
  // Rounded down to whole pixels: a width of 500 gives two panels of 246.
  const float panel = std::floor((width - kPanelGap) / 2);
  // height is a minimum; the picture grows into whatever room the window has left.
  const float total = std::max(height, available.y);
  const float plot = total - font - 2;  // a row under the plot for the axis labels
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float top = origin.y, left = origin.x, right = origin.x + panel + kPanelGap;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Relative to a panel's left edge, so the same mapping serves both panels once left or right is
  // added.
  auto xOf = [panel](float hz) { return hz / kTopHz * panel; };
  const std::vector<float> markers = toneMarkers(config.modemBaud);

  // Axis labels under both panels, up to 200 Hz short of the top.
  const float step = panel < 12 * font ? 2000 : panel < 24 * font ? 1000 : 500;
  // A 300-pixel panel with a 13-pixel font lies between 12 and 24 font sizes, so the step is 1000
  // and the labels are 0, 1000, 2000 and 3000.
  for (float panelLeft : {left, right})
    for (float hz = 0; hz < kTopHz - 200; hz += step)
      draw->AddText(ImVec2(panelLeft + xOf(hz) + 2, top + plot + 1), themeColor(kDimColor),
                    format("%d", static_cast<int>(hz)).c_str());

  // Spectrum: background, grid, tone markers, the peak-hold curve.
  draw->AddRectFilled(ImVec2(left, top), ImVec2(left + panel, top + plot), themeColor(kCanvasColor));
  for (float hz = kGridStepHz; hz < kTopHz; hz += kGridStepHz)
    draw->AddLine(ImVec2(left + xOf(hz), top), ImVec2(left + xOf(hz), top + plot), themeColor(kFrameColor),
                  1);
  for (float hz : markers) {
    draw->AddLine(ImVec2(left + xOf(hz), top), ImVec2(left + xOf(hz), top + plot), themeColor(kAccentColor),
                  1);
    draw->AddText(ImVec2(left + xOf(hz) + 3, top + 1), themeColor(kAccentColor),
                  format("%d", static_cast<int>(hz)).c_str());
  }
  ImVec2 curve[Spectrum::bins];
  for (int j = 0; j < Spectrum::bins; j++) {
    float level = spectrumLevel(audioIn.peak[j], config.specFloor, config.specRange);
    // Level 0 lies at top + plot - 1 and level 1 at top + 1, keeping the curve inside the
    // background. Bin j falls where xOf puts its frequency, so the curve agrees with the grid.
    curve[j] = ImVec2(left + j * panel / (Spectrum::bins - 1), (top + plot - 1) - level * (plot - 2));
  }
  draw->AddPolyline(curve, Spectrum::bins, themeColor(kGoodColor), ImDrawFlags_None, kCurveThickness);

  // Waterfall: rebuilt when a new analysis came or the colouring changed;
  // one texture row per pixel (the newest rows) up to 200 pixels, stretched
  // beyond.
  if (!waterfallTexture) waterfallTexture = createDynamicTexture(Spectrum::bins, Spectrum::rows);
  // Without a texture only the curve side is drawn, and creation is tried again on the next frame.
  if (waterfallTexture) {
    const WaterfallKey key{config.specFloor, config.specRange, config.theme};
    if (audioIn.frames != waterfallFrames || !(key == waterfallKey)) {
      // Only the analyses that arrived are coloured, unless the colouring changed.
      const bool recolour = !(key == waterfallKey) || audioIn.frames < waterfallFrames;
      // A picture at frame 117 with the analyser at 120 needs 3 rows. The recolour case also
      // covers a count below the one shown, including the initial UINT64_MAX, where this
      // subtraction would wrap.
      const uint64_t arrived = recolour ? Spectrum::rows : audioIn.frames - waterfallFrames;
      updateWaterfallPixels(audioIn, arrived, config.specFloor, config.specRange, currentTheme(),
                            waterfallPixels);
      updateTexture(waterfallTexture, waterfallPixels.data(), Spectrum::bins, Spectrum::rows);
      // Remembered together with the key after the upload, so frames with no new analysis and the
      // same colouring skip the work.
      waterfallFrames = audioIn.frames;
      waterfallKey = key;
    }
    // A plot 120 pixels high shows the top 0.6 of the texture, its newest 120 rows; one of 300
    // shows all 200 rows, stretched by half.
    draw->AddImage(waterfallTexture, ImVec2(right, top), ImVec2(right + panel, top + plot), ImVec2(0, 0),
                   ImVec2(1, std::min<float>(Spectrum::rows, plot) / Spectrum::rows));
    for (float hz : markers)
      draw->AddRectFilled(ImVec2(right + xOf(hz) - kTickWidth / 2, top),
                          ImVec2(right + xOf(hz) + kTickWidth / 2, top + kTickHeight),
                          themeColor(kAccentColor));
  }
  // Draw-list calls do not move ImGui's cursor; this item reserves the space so that the layout
  // accounts for the picture.
  ImGui::Dummy(ImVec2(width, total));
}

// [SECTION] Tab and strip

void Ui::drawSpectrumTab() {
  Config& config = core->config;
  // Demo mode is tested first, so the state of the real capture is not reported while the signal
  // is simulated.
  if (demo) {
    coloredText(themeColor(kAccentColor), tr("DEMO (sinyal simulasi)"));
  } else if (audioIn.capture) {
    std::string level = format(tr("Level %.0f dB%s"), audioIn.levelDb, audioIn.clip ? tr("  CLIPPING!") : "");
    coloredText(themeColor(audioIn.clip ? kBadColor : kGoodColor), level);
  } else {
    coloredText(themeColor(kBadColor), audioIn.error.empty() ? tr("Audio belum aktif") : audioIn.error);
  }

  const ImGuiStyle& style = ImGui::GetStyle();
  const float font = ImGui::GetFontSize();
  // The labels are measured on each call because their width changes with the language and the
  // font.
  const float floorText = ImGui::CalcTextSize(tr("Lantai")).x,
              rangeText = ImGui::CalcTextSize(tr("Rentang")).x;
  const float labels = floorText + rangeText + 2 * style.ItemInnerSpacing.x + style.ItemSpacing.x;
  // Each slider takes half of what the labels leave, held between 4 and 9 font sizes.
  const float width =
      std::min(9 * font, std::max(4 * font, (ImGui::GetContentRegionAvail().x - labels - 4) / 2));
  ImGui::PushItemWidth(width);
  sameLineIfFits(floorText + width + 8);
  // The group makes slider and label one item, so the second pair is placed after or below both.
  ImGui::BeginGroup();
  // Edits the live Config; the new value differs from waterfallKey, so drawSpectrum recolours the
  // whole waterfall in the same frame.
  labeledSliderFloat(tr("Lantai"), &config.specFloor, -120, -30, "%.0f dB");
  ImGui::EndGroup();
  sameLineIfFits(width + rangeText + 8);
  ImGui::BeginGroup();
  labeledSliderFloat(tr("Rentang"), &config.specRange, 20, 100, "%.0f dB");
  ImGui::EndGroup();
  ImGui::PopItemWidth();

  drawSpectrum(5 * font);
}

void Ui::drawSpectrumStrip(ImVec2 pos, ImVec2 size) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, kStripPadding);
  ImGui::Begin("##strip", nullptr, kPaneFlags | ImGuiWindowFlags_NoScrollWithMouse);
  // Begin has already taken the padding, so it is popped before anything else can inherit it.
  ImGui::PopStyleVar();
  drawSpectrum(3 * ImGui::GetFontSize());
  // Over the picture: why there is no audio, or that it clips.
  const char* warning = nullptr;
  // This test and the next exclude each other through capture, so at most one warning is set, and
  // none in demo mode.
  if (!demo && !audioIn.capture)
    warning = audioIn.error.empty() ? tr("Audio belum aktif") : audioIn.error.c_str();
  if (!demo && audioIn.capture && audioIn.clip) warning = tr("  CLIPPING!");
  // Added to the same draw list after drawSpectrum, which puts the text on top of the curve.
  if (warning)
    ImGui::GetWindowDrawList()->AddText(ImVec2(pos.x + kStripTextOffset.x, pos.y + kStripTextOffset.y),
                                        themeColor(kBadColor), warning);
  ImGui::End();
}
