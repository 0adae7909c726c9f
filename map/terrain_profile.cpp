// Line of sight between two points picked on the map: the points, the task
// that looks up their heights and computes the profile, the line on the
// map, and the panel of the bottom pane with its chart.
//
// [SECTION] Points and profile
// [SECTION] The line on the map
// [SECTION] The panel
// [SECTION] The chart
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "common/task.h"
#include "common/translate.h"
#include "common/util.h"
#include "map/terrain_view.h"
#include "widgets/themes.h"
#include "widgets/widgets.h"

namespace {

constexpr ImU32 kBlack = 0xFF000000;
constexpr ImU32 kWhite = 0xFFFFFFFF;
constexpr ImU32 kFree = 0xFF5ADC3C;                          // green: the line of sight is free here
constexpr ImU32 kBlocked = 0xFF323CEB;                       // red: from the first obstruction on
constexpr ImU32 kCursor = 0xFF3CE6FF;                        // yellow
// Indexed by point number, so it has to match the two points the view can hold.
constexpr ImU32 kPointColour[2] = {0xFF46AA28, 0xFF3232DC};  // A green, B red
constexpr int kMapPieces = 96;                               // of the great circle drawn on the map
constexpr float kMinHeight = -500, kMaxHeight = 20000;       // a typed height, metres above sea level

// Chart colours.
constexpr ImU32 kChartBackground = 0xFF341C14;
constexpr ImU32 kGroundBar = 0xFF3C6478;   // brown
constexpr ImU32 kBlockedBar = 0xFF323CC8;  // red: terrain above the sight line
constexpr ImU32 kSightLine = 0xFF6EF050;

char pointLetter(int index) { return static_cast<char>('A' + index); }

}  // namespace

// Used on the map and in the 3D view alike. The index must be 0 or 1; the smaller coloured disc
// leaves a black rim of two pixels.
void drawPointMarker(ImDrawList* drawList, ImVec2 centre, float radius, int index) {
  drawList->AddCircleFilled(centre, radius, kBlack);
  drawList->AddCircleFilled(centre, radius - 2, kPointColour[index]);
  char text[2] = {pointLetter(index), 0};
  ImVec2 size = ImGui::CalcTextSize(text);
  drawList->AddText(ImVec2(centre.x - size.x / 2, centre.y - size.y / 2), kWhite, text);
}

// [SECTION] Points and profile

void TerrainView::addPoint(double lat, double lon) {
  // Clicks outside the elevation mode, or after the second point, are ignored.
  if (!elevationMode || pointCount >= 2) return;
  int i = pointCount;
  pointLat[i] = lat;
  pointLon[i] = lon;
  manualHeight[i] = false;
  // Both heights stay 0 until the task answers; takeLos then fills them in.
  height[i] = 0;
  terrainHeight[i] = 0;
  // Counted before askLos, which copies just the points counted so far.
  pointCount++;
  profileShown = false;
  // Asks for the terrain heights alone; the profile waits for computeProfile.
  askLos(false);
}

// A running task is not stopped. Its answer was asked for one or two points, so takeLos drops it
// once the count is zero.
void TerrainView::close() {
  view3d = false;
  elevationMode = false;
  profileShown = false;
  pointCount = 0;
  losWaiting = false;
}

// Without a source or a second point nothing happens. The profile appears later, when pollLos
// takes the answer.
void TerrainView::computeProfile() {
  if (source && pointCount == 2) askLos(true);
}

// Runs on the task's thread with its own copy of the request, so points and settings can change
// meanwhile. The request travels back with the answer for takeLos to compare.
TerrainView::LosResult TerrainView::computeLos(std::shared_ptr<dted::Source> source, LosRequest request) {
  LosResult out;
  out.request = request;
  const int points = std::clamp(request.pointCount, 0, 2);
  for (int i = 0; i < points; i++) {
    source->elevation(request.lat[i], request.lon[i], out.terrainHeight[i]);
    // A typed height replaces the terrain's. Both ends must be settled before the profile, whose
    // sight line starts and ends at them.
    out.used[i] = request.manual[i] ? request.typed[i] : out.terrainHeight[i];
  }
  if (request.profile && points == 2) {
    out.profile = source->profile(request.lat[0], request.lon[0], request.lat[1], request.lon[1], out.used[0],
                                  out.used[1], request.curvature);
  }
  return out;
}

void TerrainView::askLos(bool withProfile) {
  if (!source || pointCount == 0) return;
  // There is one waiting request, and a newer one replaces it: of three requests made while a task
  // runs, just the last is computed afterwards.
  losNext = LosRequest();
  losNext.pointCount = pointCount;
  for (int i = 0; i < pointCount; i++) {
    losNext.lat[i] = pointLat[i];
    losNext.lon[i] = pointLon[i];
    losNext.manual[i] = manualHeight[i];
    losNext.typed[i] = height[i];
  }
  losNext.profile = withProfile;
  losNext.curvature = curvature;
  losWaiting = true;
  // Starts the task at once if none is running; otherwise the request waits for a later poll.
  pollLos();
}

// Called for each new request and on each frame of the panel. A finished answer is collected
// first, which frees the slot for the waiting request in the same call.
void TerrainView::pollLos() {
  dropFinished();
  if (taskFinished(losJob)) {
    try {
      LosResult done = losJob.get();
      takeLos(done);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "APRS Skelvo: line of sight failed: %s\n", error.what());
    }
    losJob = {};
  }
  if (losJob.valid() || !losWaiting || !source) return;
  try {
    losJob = std::async(std::launch::async, &TerrainView::computeLos, source, losNext);
    // Cleared only once the task has started, so a failed start leaves the request waiting.
    losWaiting = false;
  } catch (const std::exception& error) {
    // No thread to be had this frame; the next frame tries again.
    std::fprintf(stderr, "APRS Skelvo: line of sight not started: %s\n", error.what());
  }
}

void TerrainView::takeLos(LosResult& done) {
  // An answer for other points is of no use; one for other heights or
  // another curvature gives the points' heights but not the profile.
  const LosRequest& asked = done.request;
  // The points are compared exactly, which works because the request holds copies of the same
  // doubles.
  if (asked.pointCount != pointCount) return;
  for (int i = 0; i < pointCount; i++)
    if (asked.lat[i] != pointLat[i] || asked.lon[i] != pointLon[i]) return;
  for (int i = 0; i < pointCount; i++) {
    terrainHeight[i] = done.terrainHeight[i];
    // A height typed by the user is kept.
    if (!manualHeight[i]) height[i] = terrainHeight[i];
  }
  if (!asked.profile || pointCount != 2 || asked.curvature != curvature) return;
  for (int i = 0; i < 2; i++) {
    // Typed values matter just for points set by hand; the others use the terrain height, which is
    // the same for the same point.
    if (asked.manual[i] != manualHeight[i] || (manualHeight[i] && asked.typed[i] != height[i])) return;
  }
  // The profile and the two heights it was computed with are replaced together, since the chart
  // and the masts read both.
  profile = std::move(done.profile);
  usedHeight[0] = done.used[0];
  usedHeight[1] = done.used[1];
  profileShown = true;
  int samples = static_cast<int>(profile.ground.size());
  // The cursor starts where it matters: at the first obstruction or, on a free path, at the
  // smallest clearance.
  int index = profile.firstBlocked >= 0 ? profile.firstBlocked : profile.minClearanceIndex;
  // Sample 25 of 101 on a 10 km path lies at 10 * 25 / 100 = 2.5 km. A single sample would divide
  // by zero.
  cursorKm = samples > 1 ? static_cast<float>(profile.lengthM / 1000 * index / (samples - 1)) : 0;
}

// Turns the cursor's distance back into the nearest sample: 2.5 km of 10 km with 101 samples gives
// 25. An empty or zero-length profile gives 0, so callers check for samples before they index with
// it.
int TerrainView::cursorSample() const {
  const int samples = static_cast<int>(profile.ground.size());
  const double lengthKm = profile.lengthM / 1000;
  if (samples < 2 || lengthKm <= 0) return 0;
  return std::clamp(static_cast<int>(std::lround(cursorKm / lengthKm * (samples - 1))), 0, samples - 1);
}

// [SECTION] The line on the map

void TerrainView::drawLos(ImDrawList* drawList, const LatLonProjector& project) const {
  if (!elevationMode) return;
  const int samples = static_cast<int>(profile.ground.size());
  if (profileShown && pointCount == 2 && samples > 1) {
    ImVec2 from = project(pointLat[0], pointLon[0]);
    // The great circle is drawn as short straight pieces, because it is curved on the map.
    for (int i = 1; i <= kMapPieces; i++) {
      double lat = 0, lon = 0;
      dted::greatCirclePoint(pointLat[0], pointLon[0], pointLat[1], pointLon[1],
                             static_cast<double>(i) / kMapPieces, lat, lon);
      ImVec2 to = project(lat, lon);
      // The sample at the middle of the piece decides its colour. With 1001 samples the first
      // piece looks at sample 5 and the last at 994, so the index stays in range.
      int sample = static_cast<int>((samples - 1) * (i - 0.5) / kMapPieces);
      bool free = profile.firstBlocked < 0 || sample < profile.firstBlocked;
      drawList->AddLine(from, to, kBlack, 6);
      drawList->AddLine(from, to, free ? kFree : kBlocked, 3);
      from = to;
    }
    // The fraction comes from the distance itself and not from the nearest sample, so the ring
    // moves smoothly with the slider.
    double fraction = profile.lengthM > 0 ? 1000 * cursorKm / profile.lengthM : 0;
    double lat = 0, lon = 0;
    dted::greatCirclePoint(pointLat[0], pointLon[0], pointLat[1], pointLon[1], fraction, lat, lon);
    ImVec2 cursor = project(lat, lon);
    drawList->AddCircle(cursor, 11, kBlack, 0, 5);
    drawList->AddCircle(cursor, 11, kCursor, 0, 2.5f);
  }
  // Drawn last to lie over the line, and also while just one point has been picked.
  for (int i = 0; i < pointCount; i++) {
    drawPointMarker(drawList, project(pointLat[i], pointLon[i]), 9, i);
  }
}

// [SECTION] The panel

void TerrainView::drawLosPanel(const Config& config) {
  if (!elevationMode) return;
  ImGui::BeginChild("losPanel", ImVec2(0, 0));
  ImGui::PushTextWrapPos(0);
  const float font = ImGui::GetFontSize();

  // Before pollLos: if the path has changed, this sets the old source's task aside, so that its
  // answer is not taken for the new data.
  const bool open = ensureSource(config);
  pollLos();
  if (!open) {
    // "The DTED data cannot be read" / "Choose a DTED file first"
    ImGui::TextWrapped("%s", tr(openFailed ? "Data DTED tidak bisa dibaca" : "Pilih file DTED dulu"));
  } else if (pointCount < 2) {
    // The count is also the index of the next point: 0 asks for A, 1 for B.
    ImGui::TextUnformatted(format(tr("Klik titik %c"), pointLetter(pointCount)).c_str());
    ImGui::SameLine();
    if (ImGui::Button(tr("Tutup"))) close();
  } else {
    for (int i = 0; i < 2; i++) {
      if (i == 1) sameLineIfFits(30 * font);
      ImGui::BeginGroup();
      // Both groups use the same labels, so the pushed number keeps their widgets apart.
      ImGui::PushID(i);
      ImGui::TextUnformatted(format(tr("Tinggi titik %c"), pointLetter(i)).c_str());
      // The part after ### alone makes the widget's identity, which therefore survives a change of
      // the metres shown.
      if (ImGui::RadioButton(format("DTED (%.0f m)###dted", terrainHeight[i]).c_str(), !manualHeight[i])) {
        manualHeight[i] = false;
        profileShown = false;
      }
      sameLineIfFits(14 * font);
      // Choosing the option again when it is already active must not overwrite the typed height.
      if (ImGui::RadioButton(tr("Isi (m dpl)"), manualHeight[i]) && !manualHeight[i]) {
        manualHeight[i] = true;
        // Typing starts from the terrain height, rounded to whole metres as the field shows them.
        height[i] = std::round(terrainHeight[i]);
        profileShown = false;
      }
      if (manualHeight[i]) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(6 * font);
        if (ImGui::InputFloat("##h", &height[i], 0, 0, "%.0f")) {
          height[i] = std::clamp(height[i], kMinHeight, kMaxHeight);
          // A changed height, like a changed mode or curvature, hides the profile until it is
          // asked for again, so the figures shown belong to the settings shown.
          profileShown = false;
        }
      }
      ImGui::PopID();
      ImGui::EndGroup();
    }

    if (ImGui::Checkbox(tr("Kelengkungan bumi (k=4/3)"), &curvature)) profileShown = false;
    if (ImGui::Button(tr("Tampilkan"))) computeProfile();
    sameLineIfButtonFits(tr("Ulangi titik"));
    if (ImGui::Button(tr("Ulangi titik"))) {
      // The elevation mode stays on, so the next clicks pick new points.
      pointCount = 0;
      profileShown = false;
      losWaiting = false;
    }
    sameLineIfButtonFits(tr("Tutup"));
    bool closed = ImGui::Button(tr("Tutup"));
    if (closed) close();

    const int samples = static_cast<int>(profile.ground.size());
    if (profileShown && !closed && samples > 1) {
      const double lengthKm = profile.lengthM / 1000;
      const Theme& theme = currentTheme();
      if (profile.firstBlocked < 0) {
        int least = profile.minClearanceIndex;
        ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(theme.colors[10]), "%s",
                           format(tr("%.2f km - LOS bebas, celah minimum %.0f m"), lengthKm,
                                  profile.sight[least] - profile.terrain[least])
                               .c_str());
      } else {
        // The sample index is scaled to the path: firstBlocked 25 of 101 samples on 10 km reads
        // 2.50 km.
        ImGui::TextColored(ImGui::ColorConvertU32ToFloat4(theme.colors[12]), "%s",
                           format(tr("%.2f km - tertutup mulai %.2f km dari A"), lengthKm,
                                  profile.firstBlocked * lengthKm / (samples - 1))
                               .c_str());
      }

      const ImGuiStyle& style = ImGui::GetStyle();
      ImVec2 room = ImGui::GetContentRegionAvail();
      // Room kept for the slider and the text under the chart, which takes the rest of the pane
      // but never less than six text heights.
      float below = 2 * ImGui::GetTextLineHeightWithSpacing() + ImGui::GetFrameHeightWithSpacing() +
                    style.ItemSpacing.y;
      drawProfile(std::max(room.x, 50.0f), std::max(room.y - below, 6 * font));

      ImGui::SetNextItemWidth(-FLT_MIN);
      // The slider and the chart share cursorKm, so moving the pointer over the chart moves the
      // slider as well. The flag also limits values typed into it.
      ImGui::SliderFloat("##cursor", &cursorKm, 0, static_cast<float>(lengthKm), "%.2f km",
                         ImGuiSliderFlags_AlwaysClamp);

      // Read after the chart and the slider, so the text follows a move made in this frame.
      const int sample = cursorSample();
      float clearance = profile.sight[sample] - profile.terrain[sample];
      // The two end samples do not count as blocked; the chart's bars follow the same rule.
      bool inner = sample > 0 && sample < samples - 1;
      // "TERTUTUP": blocked, "bebas": clear
      const char* state = clearance < 0 && inner ? tr("TERTUTUP") : tr("bebas");
      // Rounding down keeps a slightly blocked path from reading as zero: -0.4 is shown as -1. The
      // gap is measured from the terrain value and not from the ground shown beside it, so the
      // three figures need not add up when the two differ.
      ImGui::TextUnformatted(format(tr("Tanah %.0f m | garis %.0f m | celah %.0f m - %s"),
                                    profile.ground[sample], profile.sight[sample], std::floor(clearance),
                                    state)
                                 .c_str());
    }
  }

  ImGui::PopTextWrapPos();
  ImGui::EndChild();
}

// [SECTION] The chart

void TerrainView::drawProfile(float width, float chartHeight) {
  // Taken before the button, which moves the layout cursor. The button draws nothing: it reserves
  // the space and reports the hover.
  const ImVec2 topLeft = ImGui::GetCursorScreenPos();
  ImGui::InvisibleButton("chart", ImVec2(width, chartHeight));
  const int samples = static_cast<int>(profile.ground.size());
  const double lengthKm = profile.lengthM / 1000;
  if (samples < 2) return;
  if (ImGui::IsItemHovered()) {
    // At 100 pixels into a chart 400 wide the share is 0.25, which is 2.5 km of a 10 km path.
    float share = std::clamp((ImGui::GetIO().MousePos.x - topLeft.x) / width, 0.0f, 1.0f);
    cursorKm = static_cast<float>(share * lengthKm);
  }

  // Heights from the lower to the higher end of the sight line, widened to
  // every terrain value, with a margin above and below.
  float lowest = std::min(usedHeight[0], usedHeight[1]), highest = std::max(usedHeight[0], usedHeight[1]);
  for (float t : profile.terrain) {
    lowest = std::min(lowest, t);
    highest = std::max(highest, t);
  }
  // Heights from 100 to 600 m give a margin of 40, a top of 640 and a span of 580. The minimum of
  // 10 m keeps the span from being zero on level ground, since yOf divides by it.
  float margin = std::max(0.08f * (highest - lowest), 10.0f);
  float top = highest + margin, span = highest - lowest + 2 * margin;
  auto yOf = [&](float metres) { return topLeft.y + (top - metres) * chartHeight / span; };
  const float bottom = topLeft.y + chartHeight, right = topLeft.x + width;

  ImDrawList* drawList = ImGui::GetWindowDrawList();
  drawList->AddRectFilled(topLeft, ImVec2(right, bottom), kChartBackground);

  // One bar per pixel column, up to the highest terrain of its samples.
  const int columns = std::max(1, static_cast<int>(width));
  for (int i = 0; i < columns; i++) {
    // With 1000 samples on 400 columns, column 1 takes samples 2 to 4. With fewer samples than
    // columns the minimum of first + 1 gives each column one sample, and neighbours repeat it. The
    // products are taken in 64 bits.
    int first = static_cast<int>(static_cast<int64_t>(i) * samples / columns);
    int end = std::min(
        samples, std::max(first + 1, static_cast<int>(static_cast<int64_t>(i + 1) * samples / columns)));
    float peak = -1e30f;
    bool blocked = false;
    for (int s = first; s < end; s++) {
      // The highest sample counts, so a narrow ridge is not lost between columns.
      peak = std::max(peak, profile.terrain[s]);
      if (s > 0 && s < samples - 1 && profile.terrain[s] > profile.sight[s]) blocked = true;
    }
    float x = topLeft.x + i;
    drawList->AddRectFilled(ImVec2(x, yOf(peak)), ImVec2(x + 1, bottom), blocked ? kBlockedBar : kGroundBar);
  }

  drawList->AddLine(ImVec2(topLeft.x, yOf(usedHeight[0])), ImVec2(right, yOf(usedHeight[1])), kSightLine, 2);

  const int sample = cursorSample();
  // The line stands at the chosen sample, not at the exact cursor distance, so that it agrees with
  // the figures under the chart.
  float cursorX = topLeft.x + width * sample / (samples - 1);
  drawList->AddLine(ImVec2(cursorX, topLeft.y), ImVec2(cursorX, bottom), kCursor, 1.5f);
  drawList->AddCircleFilled(ImVec2(cursorX, yOf(profile.sight[sample])), 4, kCursor);

  const float font = ImGui::GetFontSize();
  drawList->AddText(ImVec2(topLeft.x + 3, topLeft.y + 2), kWhite, format("%.0f m", top).c_str());
  float labelY = bottom - font - 2;
  // The height at the lower edge: with the top at 640 and a span of 580 it reads 60 m.
  drawList->AddText(ImVec2(topLeft.x + 3, labelY), kWhite, format("A  %.0f m", top - span).c_str());
  float bWidth = ImGui::CalcTextSize("B").x;
  drawList->AddText(ImVec2(right - 4 - bWidth, labelY), kWhite, "B");
}
