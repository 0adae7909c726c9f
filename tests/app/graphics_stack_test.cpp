// The whole graphics stack in one frame: a fresh Xvfb, an SDL2 window with an
// OpenGL 3.3 core context (Mesa, llvmpipe without hardware), and Dear ImGui's
// SDL2 and OpenGL 3 backends drawing a window with text, read back from the
// back buffer and checked pixel by pixel.
#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl2.h>
#include <link.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/util.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

// Generous for a loaded machine running sanitized tests in parallel.
constexpr double kXvfbStartSeconds = 30;

// The first line of Xvfb's output that is only a number: the display it
// chose, written to the -displayfd descriptor once it accepts clients.
bool displayNumber(const std::string& output, std::string& number) {
  std::vector<std::string> lines = split(output, '\n');
  lines.pop_back();  // not yet ended by a newline
  for (const auto& line : lines) {
    bool digits = !line.empty();
    for (unsigned char c : line) digits = digits && std::isdigit(c);
    if (digits) {
      number = line;
      return true;
    }
  }
  return false;
}

// Starts Xvfb on a display number it picks itself among the free ones, so
// that parallel tests and an X server already on the machine never meet.
// Returns the DISPLAY value, or "" with the reason in error.
std::string startXvfb(BackgroundProcess& xvfb, const std::string& outputPath, std::string& error) {
  if (!haveProgram("Xvfb")) {
    error = "Xvfb is not installed (Debian package xvfb; scripts/setup installs it)";
    return "";
  }
  if (!xvfb.start({"Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"},
                  outputPath)) {
    error = "Xvfb could not be started";
    return "";
  }
  double deadline = nowSeconds() + kXvfbStartSeconds;
  std::string output, number;
  while (true) {
    output.clear();
    readFile(outputPath, output);
    if (displayNumber(output, number)) return ":" + number;
    if (!xvfb.running()) {
      output.clear();
      readFile(outputPath, output);  // with what it wrote before it ended
      error = "Xvfb ended before it reported its display:\n" + output;
      return "";
    }
    if (nowSeconds() > deadline) {
      error = format("Xvfb reported no display within %.0f s:\n", kXvfbStartSeconds) + output;
      return "";
    }
    sleepMs(20);
  }
}

// Mesa's driver keeps allocations for the life of the process, reachable from
// its own globals. Closing the GL context unloads the driver and strands them:
// the leak checker would report them at exit, from a library no longer mapped
// and so beyond any suppression. Every library loaded now stays mapped until
// the process ends.
void keepLibrariesLoaded() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  for (const auto& name : names) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// SDL, the window, its GL context and the two ImGui backends, closed in the
// reverse order of opening (and before the X server goes).
struct GraphicsSession {
  GraphicsSession() = default;
  GraphicsSession(const GraphicsSession&) = delete;
  GraphicsSession& operator=(const GraphicsSession&) = delete;
  ~GraphicsSession() {
    keepLibrariesLoaded();
    if (imguiGl) ImGui_ImplOpenGL3_Shutdown();
    if (imguiSdl) ImGui_ImplSDL2_Shutdown();
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (sdl) SDL_Quit();
  }

  // Opens everything on display; false with the reason in error.
  bool open(const std::string& display, int width, int height, std::string& error) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    // Mesa would otherwise keep compiled shaders in the user's home folder.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("SDL_Init (video) failed: ", error);
    sdl = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    window = SDL_CreateWindow("graphics stack test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                              height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) return fail("SDL_CreateWindow (OpenGL) failed: ", error);
    context = SDL_GL_CreateContext(window);
    if (!context) return fail("no OpenGL 3.3 core context: ", error);
    if (epoxy_gl_version() < 33) {
      error = format("OpenGL %s is older than 3.3", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
      return false;
    }
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    if (!(profile & GL_CONTEXT_CORE_PROFILE_BIT)) {
      error = "the OpenGL context is not a core profile";
      return false;
    }
    std::printf("OpenGL %s, renderer %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;
    imguiSdl = ImGui_ImplSDL2_InitForOpenGL(window, context);
    imguiGl = imguiSdl && ImGui_ImplOpenGL3_Init("#version 330 core");
    if (!imguiGl) error = "the ImGui SDL2 or OpenGL 3 backend did not start";
    return imguiGl;
  }

  bool fail(const char* what, std::string& error) {
    error =
        std::string(what) + SDL_GetError() + " (Mesa's OpenGL comes in the Debian package libgl1-mesa-dri)";
    return false;
  }

  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool sdl = false;
  bool imguiSdl = false;
  bool imguiGl = false;
};

// Back-buffer pixels as RGB, top row first.
struct Picture {
  struct Rgb {
    int r, g, b;
  };
  Rgb at(int x, int y) const {
    const unsigned char* p = &rgba[4 * ((height - 1 - y) * width + x)];
    return {p[0], p[1], p[2]};
  }
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // as glReadPixels gives them: bottom row first
};

bool near(Picture::Rgb a, Picture::Rgb b) {
  return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8;
}

bool inside(const ImVec2& min, const ImVec2& max, int x, int y) {
  return x >= min.x && x < max.x && y >= min.y && y < max.y;
}

}  // namespace

TEST(GraphicsStack, ImGuiTextReachesTheBackBuffer) {
  // Members are destroyed in reverse: the session closes before Xvfb stops.
  TempDir temp;
  BackgroundProcess xvfb;
  std::string error;
  std::string display = startXvfb(xvfb, temp.file("xvfb.txt"), error);
  ASSERT_FALSE(display.empty()) << error;
  GraphicsSession session;
  ASSERT_TRUE(session.open(display, 640, 480, error)) << "on display " << display << ": " << error;

  // Pure colours, so that every pixel tells what drew it: black clear colour
  // outside, a dark blue window, yellow text.
  const Picture::Rgb clear{0, 0, 0}, background{0, 0, 128}, text{255, 255, 0};
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowBorderSize = 0;
  style.WindowRounding = 0;
  style.Colors[ImGuiCol_WindowBg] = ImVec4(0, 0, 128 / 255.0f, 1);
  style.Colors[ImGuiCol_Text] = ImVec4(1, 1, 0, 1);
  ImFontConfig font;
  font.SizePixels = 39;  // the built-in font at three times its size
  ImGui::GetIO().Fonts->AddFontDefault(&font);

  const char* message = "APRS Skelvo 73";
  const ImVec2 windowMin(40, 60), windowSize(420, 150);
  const ImVec2 windowMax(windowMin.x + windowSize.x, windowMin.y + windowSize.y);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(windowMin);
  ImGui::SetNextWindowSize(windowSize);
  ImGui::Begin("text", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs);
  const ImVec2 textMin = ImGui::GetCursorScreenPos();
  const ImVec2 textSize = ImGui::CalcTextSize(message);
  ImGui::TextUnformatted(message);
  ImGui::End();
  ImGui::Render();

  Picture picture;
  SDL_GL_GetDrawableSize(session.window, &picture.width, &picture.height);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  glViewport(0, 0, picture.width, picture.height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  picture.rgba.resize(4 * picture.width * picture.height);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  SDL_GL_SwapWindow(session.window);

  // Glyph edges may blend into the background, but no text pixel may lie
  // beyond the text's own box (2 px of slack), and nothing at all may be
  // drawn outside the window.
  const ImVec2 boxMin(textMin.x - 2, textMin.y - 2),
      boxMax(textMin.x + textSize.x + 2, textMin.y + textSize.y + 2);
  ASSERT_TRUE(inside(windowMin, windowMax, boxMin.x, boxMin.y) &&
              inside(windowMin, windowMax, boxMax.x, boxMax.y));
  int textPixels = 0, backgroundPixels = 0, strayOutside = 0, strayInWindow = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      Picture::Rgb p = picture.at(x, y);
      if (!inside(windowMin, windowMax, x, y)) {
        strayOutside += !near(p, clear);
      } else if (inside(boxMin, boxMax, x, y)) {
        textPixels += near(p, text);
        backgroundPixels += near(p, background);
      } else {
        strayInWindow += !near(p, background);
        backgroundPixels += near(p, background);
      }
    }
  }
  const double boxArea = (boxMax.x - boxMin.x) * (boxMax.y - boxMin.y);
  EXPECT_EQ(strayOutside, 0) << "pixels drawn outside the window";
  EXPECT_EQ(strayInWindow, 0) << "pixels other than the background in the window, outside the text";
  // Glyph strokes cover part of the box, never all of it.
  EXPECT_GT(textPixels, 0.05 * boxArea) << "text pixels in a " << boxArea << " px box";
  EXPECT_LT(textPixels, 0.6 * boxArea) << "text pixels in a " << boxArea << " px box";
  EXPECT_GT(backgroundPixels, 0.5 * windowSize.x * windowSize.y);
}
