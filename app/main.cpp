// The station's process: start-up, the frame loop and shutdown, each in a
// fixed order.
//
// Start-up: the command line and the English language; one instance per
// data folder; sockets; Core with its folders and settings (and their
// language); the window and its GL context; ImGui with its fonts and
// backends and the map-lighting program; the tile service on the data
// folder's "tiles"; the Ui; the "--screen" choice; Core::start when the
// first run is done and no screenshot is taken; "--demo"; the engine tick
// thread.
//
// Shutdown: the tick thread is joined; the settings are saved (not after a
// screenshot); Core::stop; Tiles::stop joins the download threads and
// releases the tile textures; the Ui goes while the GL context still exists,
// since what owns textures must release them first; then the lighting
// program, the ImGui backends and context, the GL context and the window;
// Tiles and Core go last.
//
// [SECTION] Signals
// [SECTION] Frame loop
// [SECTION] main
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl2.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "app/command_line.h"
#include "app/display_scale.h"
#include "app/folders.h"
#include "app/fonts.h"
#include "app/frame_dialogs.h"
#include "app/frame_events.h"
#include "app/frame_limiter.h"
#include "app/message_box.h"
#include "app/screenshot.h"
#include "app/single_instance.h"
#include "app/start_screen.h"
#include "app/window.h"
#include "common/translate.h"
#include "common/util.h"
#include "engine/core.h"
#include "map/texture.h"
#include "map/tiles.h"
#include "net/sockets.h"
#include "resources/resources.h"
#include "ui/ui.h"

namespace {

constexpr int kEnglish = 1;
constexpr int kIconResource = 1;
constexpr int kPixelFontResource = 107;  // DotGothic16
constexpr int kTickMs = 10;              // engine tick period
constexpr int kIdleMs = 30;              // a minimised or hidden window's pause
constexpr float kClearColor[4] = {0.05f, 0.05f, 0.12f, 1.0f};

// [SECTION] Signals

volatile std::sig_atomic_t quitSignal = 0;

void onQuitSignal(int) { quitSignal = 1; }

// SIGINT and SIGTERM end the loop, and the station shuts down in order. A
// signal during start-up interrupts no system call: the first frame sees it.
void installQuitSignals() {
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// [SECTION] Frame loop

// What one pass of the frame loop works with, for the whole run.
struct FrameLoop {
  FrameLoop(const CommandLine& options, Core& core, Ui& ui, SDL_Window* window, int defaultFontSize,
            std::string_view pixelFont, int builtFontSize)
      : options(options),
        core(core),
        ui(ui),
        window(window),
        defaultFontSize(defaultFontSize),
        pixelFont(pixelFont),
        builtFontSize(builtFontSize),
        wantedFontSize(builtFontSize) {}

  const CommandLine& options;
  Core& core;
  Ui& ui;
  SDL_Window* window;
  int defaultFontSize;
  std::string_view pixelFont;
  int builtFontSize;   // the size the atlas holds
  int wantedFontSize;  // read from the settings with the last frame

  FrameDialogs dialogs;  // the Open and Save dialogs, after the frame
  FrameEvents events;    // a quit, and the files dropped on the window
  double start = 0;      // nowSeconds before the first frame
  int exitCode = 0;

  // Runs frames until the window closes, a quit signal or "Keluar" arrives,
  // or the screenshot is taken.
  void run() {
    FrameLimiter limiter(refreshRate(window));
    start = nowSeconds();
    while (frame()) {
      const double wait = limiter.pause(nowSeconds());
      if (wait > 0.001) sleepMs(static_cast<int>(wait * 1000));
    }
  }

  // One frame; false when the loop is to end.
  bool frame() {
    if (!pumpEvents()) return false;
    // A screenshot is drawn whatever becomes of the window.
    if (options.screenshotPath.empty() &&
        (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))) {
      sleepMs(kIdleMs);
      return true;
    }
    if (wantedFontSize != builtFontSize) rebuildFonts();

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (!options.screenshotPath.empty()) keepDisplaySize();
    ImGui::NewFrame();
    bool wantQuit = false;
    {
      std::lock_guard<std::mutex> lock(core.mutex);
      events.openDropped(ui);
      ui.draw();
      dialogs.take(ui);
      wantQuit = ui.wantQuit;
      wantedFontSize = ::wantedFontSize(core.config, defaultFontSize);
    }
    // The map's stations, from the copy it took of the station table.
    ui.map.finishStations();
    dialogs.drawPrompt();
    ImGui::Render();

    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    bool captured = !options.screenshotPath.empty() && nowSeconds() - start > screenshotWait(options.screen);
    if (captured) capture(width, height);
    SDL_GL_SwapWindow(window);

    // Dialogs run after the frame, without the engine lock.
    dialogs.afterFrame(core, ui, window);
    return !(wantQuit && !dialogs.savePending()) && !captured;
  }

  // Every waiting event, ImGui's backend first; false on a quit.
  bool pumpEvents() {
    const Uint32 mainWindow = SDL_GetWindowID(window);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      ImGui_ImplSDL2_ProcessEvent(&event);
      events.take(event, mainWindow);
    }
    return !events.quit && quitSignal == 0;
  }

  // SDL takes a hidden window as minimised, and ImGui's backend then gives
  // the interface no room at all; a screenshot is of the window's own size.
  void keepDisplaySize() {
    ImGuiIO& io = ImGui::GetIO();
    if (io.DisplaySize.x > 0 && io.DisplaySize.y > 0) return;
    int width = 0, height = 0, pixelsWide = 0, pixelsHigh = 0;
    SDL_GetWindowSize(window, &width, &height);
    SDL_GL_GetDrawableSize(window, &pixelsWide, &pixelsHigh);
    if (width <= 0 || height <= 0) return;
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(static_cast<float>(pixelsWide) / static_cast<float>(width),
                                        static_cast<float>(pixelsHigh) / static_cast<float>(height));
  }

  // The atlas at the wanted size; the backend makes its texture anew.
  void rebuildFonts() {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    buildFonts(*ImGui::GetIO().Fonts, wantedFontSize, pixelFont);
    ImGui_ImplOpenGL3_CreateFontsTexture();
    builtFontSize = wantedFontSize;
  }

  void capture(int width, int height) {
    std::string error;
    if (writeScreenshot(options.screenshotPath, width, height, error)) return;
    std::fprintf(stderr, "APRS Skelvo: no screenshot: %s\n", error.c_str());
    exitCode = 1;
  }
};

// From the Ui's construction to its destruction: the engine, the tick
// thread and the frame loop. Returns the exit code.
int runStation(const CommandLine& options, Core& core, Tiles& tiles, SDL_Window* window, float scale,
               int defaultSize, std::string_view pixelFont, int builtSize) {
  const bool screenshot = !options.screenshotPath.empty();
  tiles.start(core.dataDir + "/tiles");
  Ui ui(core, tiles);
  ui.map.deferStations = true;  // drawn by the frame after the engine lock
  {
    std::lock_guard<std::mutex> lock(core.mutex);
    ui.init();
    ImGui::GetStyle().ScaleAllSizes(scale);
    applyScreenBeforeStart(options.screen, core, ui);
    if (core.config.setupDone && !screenshot) core.start();
    if (options.demo) ui.enableDemo();
    applyScreenAfterStart(options.screen, core, ui);
  }

  std::atomic<bool> tickRunning{true};
  std::thread tick([&core, &tickRunning, screenshot] {
    while (tickRunning.load()) {
      {
        std::lock_guard<std::mutex> lock(core.mutex);
        if (core.config.setupDone && !screenshot) core.tick();
      }
      sleepMs(kTickMs);
    }
  });

  FrameLoop loop(options, core, ui, window, defaultSize, pixelFont, builtSize);
  loop.run();

  tickRunning.exchange(false);
  tick.join();
  std::lock_guard<std::mutex> lock(core.mutex);
  if (!screenshot && !ui.saveConfig())
    std::fprintf(stderr, "APRS Skelvo: the settings could not be saved to %s/config.json\n",
                 core.configDir.c_str());
  core.stop();
  tiles.stop();
  return loop.exitCode;
}

}  // namespace

// [SECTION] main

int main(int argc, char** argv) {
  const CommandLine options = parseCommandLine(argc, argv);
  setLanguage(kEnglish);

  // The folders exist before the lock, so that its name comes from the
  // settings folder's one canonical spelling.
  const Folders folders = stationFolders(options.dataDir);
  makeFolders(folders);
  InstanceLock instance;
  switch (instance.acquire(instanceLockPath(instanceName(folders.config)))) {
    case InstanceLock::HeldElsewhere:
      showMessage(MessageKind::Information, tr("APRS Skelvo sudah berjalan."));
      return 0;
    case InstanceLock::Unavailable:
      std::fprintf(stderr, "APRS Skelvo: running without the single-instance lock: %s\n",
                   instance.error.c_str());
      break;
    case InstanceLock::Acquired:
      break;
  }

  net::startup();
  Core core;
  Tiles tiles;  // after Core, so that it goes first
  core.configDir = folders.config;
  core.dataDir = folders.data;
  core.config.load(core.configDir + "/config.json");
  setLanguage(core.config.language);

  installQuitSignals();
  const float scale = displayScale();
  const int width = options.width ? options.width : static_cast<int>(kDefaultWidth * scale);
  const int height = options.height ? options.height : static_cast<int>(kDefaultHeight * scale);
  Window window;
  std::string error;
  if (!window.open(width, height, !options.screenshotPath.empty(), error)) {
    window.close();
    std::fprintf(stderr, "APRS Skelvo: %s\n", error.c_str());
    showMessage(MessageKind::Error, tr("OpenGL 3.3 tidak tersedia."));
    return 1;
  }
  setWindowIcon(window.window, resourceBytes(kIconResource));

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  const int defaultSize = defaultFontSize(scale);
  const std::string_view pixelFont = resourceBytes(kPixelFontResource);
  const int builtSize = wantedFontSize(core.config, defaultSize);
  buildFonts(*io.Fonts, builtSize, pixelFont);
  int code = 1;
  bool sdlBackend = ImGui_ImplSDL2_InitForOpenGL(window.window, window.context);
  bool glBackend = sdlBackend && ImGui_ImplOpenGL3_Init("#version 330 core");
  if (glBackend) {
    initAdjustShader();
    code = runStation(options, core, tiles, window.window, scale, defaultSize, pixelFont, builtSize);
    releaseAdjustShader();
  } else {
    showMessage(MessageKind::Error, tr("OpenGL 3.3 tidak tersedia."), window.window);
  }

  if (glBackend) ImGui_ImplOpenGL3_Shutdown();
  if (sdlBackend) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  window.close();
  return code;
}
