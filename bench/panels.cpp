// Interface panels benchmark: the CPU time of one interface frame (NewFrame
// to Render, Dear ImGui without a backend, 1280 x 800, the built-in font)
// with full stores:
//   - the bottom pane's packet log with 1000 lines, still and with a new
//     line every frame (the oldest going), and the engine console with 500;
//   - the left pane's station list with 3000 stations;
//   - the whole main screen (top bar, the three panes) with all of it;
//   - the spectrum tab fed the demo signal, 1/60 s of it a frame, and the
//     waterfall picture on its own, coloured afresh (a new scale or theme)
//     and after one new analysis (the texture upload needs GL and is left
//     out), and one frame of the opening;
// beside a frame with empty panes, and the packet log drawn line by line
// as wrapped text without the list clipper, for comparison.
#include <imgui.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "bench/headless_imgui.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/tile_sources.h"
#include "map/tiles.h"
#include "radio/spectrum.h"
#include "ui/avatar.h"
#include "ui/opening.h"
#include "ui/spectrum_view.h"
#include "ui/ui.h"
#include "widgets/themes.h"

namespace {

constexpr int kFrames = 400;
constexpr ImVec2 kDisplay(1280, 800);

// Lines as the log holds them: TNC2 monitor text of every kind.
std::string logText(int i) {
  switch (i % 4) {
    case 0:
      return format("RF YB%dABC-9>APDR16,WIDE1-1,WIDE2-1:=0612.%02dS/10649.%02dE>Mobile %d", i % 10, i % 60,
                    i % 60, i);
    case 1:
      return format("IS YC%dXYZ>APRS,TCPIP*,qAC,T2JAKARTA:!0611.%02dS/10648.%02dE-QTH Depok, rig 50 W",
                    i % 10, i % 60, i % 60);
    case 2:
      return format("TX-RF YB0ME-7>APZSKV,WIDE1-1,WIDE2-1::YB%dABC-9 :pesan nomor %d{%d", i % 10, i,
                    i % 99999);
    default:
      return format("DIGI YD%dQQQ-1>APRS,YB0ME-7*,WIDE2-1:>status text of a station %d", i % 10, i);
  }
}

void fill(Core& core) {
  for (int i = 0; i < static_cast<int>(Core::maxLogLines); ++i)
    core.logLines.push_back({1700000000 + i, Core::RxRf + i % 5, logText(i)});
  for (int i = 0; i < static_cast<int>(Core::maxConsole); ++i)
    core.console.push_back(
        format("Digipeater WIDE2 (probably YB%dABC) audio level = %d(%d/%d)   [NONE]   ||||___", i % 10,
               i % 80, i % 40, i % 30));
  for (int i = 0; i < static_cast<int>(Core::maxStations); ++i) {
    Core::Station& s = core.stations[format("YB%04d-%d", i, i % 16)];
    s.call = format("YB%04d-%d", i, i % 16);
    s.lastHeard = 1700000000 + (i * 7919) % 86400;
    s.hasPos = i % 10 != 0;
    s.lat = -6.2 + (i % 100) * 0.01;
    s.lon = 106.8 + (i / 100) * 0.01;
    s.heardRf = i % 3 != 0;
    s.direct = i % 2 == 0;
  }
}

// Seconds of CPU per frame, over kFrames frames of build after 20 in which
// the windows settle and the caches fill; between runs before each timed
// frame, and its time counts.
double cpuPerFrame(const std::function<void()>& build, const std::function<void()>& between = {}) {
  auto frame = [&] {
    ImGui::GetIO().DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    build();
    ImGui::Render();
  };
  for (int i = 0; i < 20; ++i) frame();
  double start = threadCpuSeconds();
  for (int i = 0; i < kFrames; ++i) {
    if (between) between();
    frame();
  }
  return (threadCpuSeconds() - start) / kFrames;
}

// The same with build inside a pane window of the given place and size.
double perFrame(ImVec2 pos, ImVec2 size, const std::function<void()>& build,
                const std::function<void()>& between = {}) {
  return cpuPerFrame(
      [&] {
        ImGui::SetNextWindowPos(pos);
        ImGui::SetNextWindowSize(size);
        ImGui::Begin("##pane", nullptr, kPaneFlags);
        build();
        ImGui::End();
      },
      between);
}

// The clock of the demo signal: 1/60 s further at every frame.
double demoNow = 1000;
double demoClock() { return demoNow; }
time_t wallClock() { return 1700000000; }

void print(const char* what, double seconds) { std::printf("  %-58s %8.1f us\n", what, seconds * 1e6); }

}  // namespace

int main() {
  createHeadlessImGui(kDisplay);

  Core core;
  core.config.setupDone = true;
  core.config.splash = false;
  core.config.tnc = kTncNone;
  fill(core);
  Tiles tiles;  // not started, and no tile source
  core.config.mapSource = kNoTilesSource;
  Ui ui(core, tiles);
  ui.init();
  ImGui::NewFrame();
  ImGui::EndFrame();

  // The panes where the main screen puts them at this size.
  PaneLayout panes = layoutPanes(ImVec2(0, 0), kDisplay, ImGui::GetFontSize(), PaneInputs{});
  int next = static_cast<int>(Core::maxLogLines);

  std::printf("CPU time of one interface frame at %.0f x %.0f (%d frames each)\n", kDisplay.x, kDisplay.y,
              kFrames);
  print("empty pane", perFrame(panes.bottom.pos, panes.bottom.size, [] {}));
  ui.bottomTab = 0;
  print("packet log, 1000 lines",
        perFrame(panes.bottom.pos, panes.bottom.size, [&] { ui.drawBottomPanel(); }));
  print("packet log, 1000 lines, a new one every frame",
        perFrame(
            panes.bottom.pos, panes.bottom.size, [&] { ui.drawBottomPanel(); },
            [&] {
              core.logLines.pop_front();
              core.logLines.push_back({1700000000 + next, Core::RxIs, logText(next)});
              ++next;
            }));
  print("packet log, 1000 lines as wrapped text, no clipper (reference)",
        perFrame(panes.bottom.pos, panes.bottom.size, [&] {
          ImGui::BeginChild("log");
          ImGui::PushTextWrapPos(0.0f);
          for (const Core::LogLine& line : core.logLines)
            ImGui::TextUnformatted(
                format("%s %s", clockText(line.time).c_str(), printableText(line.text).c_str()).c_str());
          ImGui::PopTextWrapPos();
          ImGui::EndChild();
        }));
  ui.bottomTab = 1;
  print("engine console, 500 lines",
        perFrame(panes.bottom.pos, panes.bottom.size, [&] { ui.drawBottomPanel(); }));
  ui.bottomTab = 0;
  print("station list, 3000 stations",
        perFrame(panes.left.pos, panes.left.size, [&] { ui.drawLeftPanel(); }));
  print("main screen: top bar, list, map pane, packet log", cpuPerFrame([&] { ui.draw(); }));

  // The demo signal gives an analysis about every third frame; the
  // waterfall picture would be rebuilt for each.
  setClockOverride(demoClock, wallClock);
  ui.demo = true;
  ui.bottomTab = 2;
  ui.spectrumTabShown = true;
  print("spectrum tab, demo signal (analyses, curve, level)",
        perFrame(
            panes.bottom.pos, panes.bottom.size, [&] { ui.drawBottomPanel(); },
            [&] {
              demoNow += 1.0 / 60;
              ui.pumpAudio();
            }));
  std::vector<uint8_t> rgba;
  for (uint64_t arrived : {uint64_t{Spectrum::rows}, uint64_t{1}}) {
    double start = threadCpuSeconds();
    for (int i = 0; i < kFrames; ++i)
      updateWaterfallPixels(ui.audioIn, arrived, -90, 70, currentTheme(), rgba);
    print(arrived == 1 ? "waterfall picture after one new analysis"
                       : "waterfall picture coloured afresh, 372 x 200",
          (threadCpuSeconds() - start) / kFrames);
  }
  ui.demo = false;
  setClockOverride(nullptr, nullptr);
  const Avatar avatar = avatarOf(core.config);
  print("opening at 5 s, the whole window",
        perFrame(ImVec2(0, 0), kDisplay, [&] { drawSplash(5.0, avatar); }));

  ImGui::DestroyContext();
  return 0;
}
