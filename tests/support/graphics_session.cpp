/*
 * Brings up an X server, an SDL window with an OpenGL 3.3 core context and, when wanted, ImGui,
 * and turns what is drawn into pixels that tests can measure. GraphicsFixture::open gets a display
 * from startXvfb, which reads it from the server's output file, and hands it to
 * GraphicsSession::open. That records each stage it reaches, so that the destructor undoes just
 * those. frame needs a session opened with ImGui and returns what it drew as a Picture. A Picture
 * stores its bottom row first, so load and keepScreen turn the rows over on the way in and out.
 */
#include "tests/support/graphics_session.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl2.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "common/util.h"
#include "tests/support/fake_clock.h"

namespace {

// Generous for a loaded machine running sanitized tests in parallel.
constexpr double kXvfbStartSeconds = 30;

// The first line of Xvfb's output that is only a number: the display it
// chose, written to the -displayfd descriptor once it accepts clients.
bool displayNumber(const std::string& output, std::string& number) {
  // A read can catch the number half written: "1" out of "12" would name another display, so the
  // piece after the last newline is dropped. split has to return at least one piece even for empty
  // output, because pop_back needs an element.
  std::vector<std::string> lines = split(output, '\n');
  lines.pop_back();  // not yet ended by a newline
  for (const auto& line : lines) {
    bool digits = !line.empty();
    // unsigned char, because isdigit is undefined for negative values, which a plain char can
    // hold.
    for (unsigned char c : line) digits = digits && std::isdigit(c);
    if (digits) {
      number = line;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string startXvfb(BackgroundProcess& xvfb, const std::string& outputPath, std::string& error,
                      const std::string& screen) {
  if (!haveProgram("Xvfb")) {
    error = "Xvfb is not installed (Debian package xvfb; scripts/setup installs it)";
    return "";
  }
  // Without -noreset the server resets whenever its last client leaves, and
  // a client connecting meanwhile (the program, while a test's xdotool
  // search has just ended) is refused.
  if (!xvfb.start({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                  outputPath)) {
    error = "Xvfb could not be started";
    return "";
  }
  std::string output, number;
  bool reported = waitReal(
      [&] {
        output.clear();
        readFile(outputPath, output);
        return displayNumber(output, number) || !xvfb.running();
      },
      kXvfbStartSeconds);
  // number decides, not reported: the wait also ends with true when Xvfb exits. "99" becomes the
  // display ":99".
  if (!number.empty()) return ":" + number;
  if (reported) {
    output.clear();
    readFile(outputPath, output);  // with what it wrote before it ended
    error = "Xvfb ended before it reported its display:\n" + output;
  } else {
    error = format("Xvfb reported no display within %.0f s:\n", kXvfbStartSeconds) + output;
  }
  return "";
}

GraphicsSession::~GraphicsSession() {
  keepLibrariesLoaded();
  // The ImGui backends go first, the OpenGL one while the GL context it deletes its objects from
  // still exists, then the ImGui context, the GL context and its window. The guards let this run
  // after an open that stopped part way.
  if (imguiGl) ImGui_ImplOpenGL3_Shutdown();
  if (imguiSdl) ImGui_ImplSDL2_Shutdown();
  if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
  if (context) SDL_GL_DeleteContext(context);
  if (window) SDL_DestroyWindow(window);
  if (sdl) SDL_Quit();
}

bool GraphicsSession::open(const std::string& display, int width, int height, std::string& error,
                           bool withImGui) {
  // Set before SDL_Init, which picks its video driver and display from them. The 1 overwrites
  // values already there, so that the window does not open on the user's own desktop. They stay
  // set after the session ends.
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // Mesa would otherwise keep compiled shaders in the user's home folder.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("SDL_Init (video) failed: ", error);
  sdl = true;
  // SDL applies these attributes when it creates the window and the context, so they have to come
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  window = SDL_CreateWindow("graphics test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window) return fail("SDL_CreateWindow (OpenGL) failed: ", error);
  context = SDL_GL_CreateContext(window);
  if (!context) return fail("no OpenGL 3.3 core context: ", error);
  // epoxy gives the major version times ten plus the minor, so 33 is 3.3. It asks the current
  // context, which SDL_GL_CreateContext has just set.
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
  if (!withImGui) return true;

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  // Null names keep ImGui from reading or writing its settings and log files in the working
  // folder, so one test's window layout cannot reach the next.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().LogFilename = nullptr;
  imguiSdl = ImGui_ImplSDL2_InitForOpenGL(window, context);
  // The OpenGL backend is tried only once the SDL one runs, so imguiGl alone tells whether both
  // did.
  imguiGl = imguiSdl && ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!imguiGl) error = "the ImGui SDL2 or OpenGL 3 backend did not start";
  return imguiGl;
}

// Has to be called straight after the SDL call that failed, since SDL_GetError gives the latest
// message. The constant false lets open return it directly.
bool GraphicsSession::fail(const char* what, std::string& error) {
  error = std::string(what) + SDL_GetError() + " (Mesa's OpenGL comes in the Debian package libgl1-mesa-dri)";
  return false;
}

Picture GraphicsSession::frame(const std::function<void()>& build) {
  // Both backends go before ImGui::NewFrame, which uses the display size, time step and input that
  // the SDL one supplies.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  build();
  ImGui::Render();
  int width = 0, height = 0;
  // The size in pixels, which on a scaled display differs from the window's size; the viewport and
  // the read-back have to agree on it.
  SDL_GL_GetDrawableSize(window, &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // Read before the swap, after which the contents of the back buffer are undefined.
  Picture picture = Picture::readBack(width, height);
  SDL_GL_SwapWindow(window);
  return picture;
}

bool GraphicsFixture::open(int width, int height, std::string& error, bool withImGui) {
  // A 320x200 window gets a 640x480 screen, a 1280x800 window one of 1280x800, both 24 bits deep.
  std::string screen = format("%dx%dx24", std::max(width, 640), std::max(height, 480));
  std::string display = startXvfb(xvfb, temp.file("xvfb.txt"), error, screen);
  if (display.empty()) return false;
  if (session.open(display, width, height, error, withImGui)) return true;
  error = "on display " + display + ": " + error;
  return false;
}

Picture Picture::readBack(int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.rgba.resize(4 * width * height);
  glReadBuffer(GL_BACK);
  // No padding between rows, as the index sum in at() assumes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
  return picture;
}

bool near(Picture::Rgb a, Picture::Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

bool Picture::load(const std::string& path, Picture& out) {
  int channels = 0;
  // The final 4 asks for RGBA whatever the file holds, so an RGB picture also fills four bytes a
  // pixel; channels merely receives the file's own count.
  unsigned char* pixels = stbi_load(path.c_str(), &out.width, &out.height, &channels, 4);
  if (!pixels) return false;
  // Bottom row first, as the back buffer gives them.
  const size_t row = 4 * static_cast<size_t>(out.width);
  out.rgba.resize(row * out.height);
  // In a picture 3 rows high, file row 0 is copied to row 2 and row 2 to row 0.
  for (int y = 0; y < out.height; ++y)
    std::copy(pixels + row * y, pixels + row * (y + 1), out.rgba.begin() + row * (out.height - 1 - y));
  stbi_image_free(pixels);
  return true;
}

// The rectangle has to lie inside the picture, as at() checks nothing. With 25 matching pixels out
// of 10 x 10 the result is 0.25; an empty rectangle gives 0 instead of a division by zero.
double Picture::share(int x0, int y0, int x1, int y1, Rgb colour, int tolerance) const {
  long hits = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all) hits += near(at(x, y), colour, tolerance);
  return all ? static_cast<double>(hits) / all : 0;
}

// Red sits in the lowest byte: 0xFF3366CC gives r 204, g 102, b 51. The alpha byte is dropped.
Picture::Rgb rgbOf(unsigned packed) {
  return {static_cast<int>(packed & 0xff), static_cast<int>(packed >> 8 & 0xff),
          static_cast<int>(packed >> 16 & 0xff)};
}

void keepScreen(const Picture& picture, const std::string& name) {
  const char* dir = std::getenv("SKELVO_SCREENS");
  // A variable set to an empty string counts as not set.
  if (!dir || !*dir) return;
  std::vector<unsigned char> rows(picture.rgba.size());
  for (int y = 0; y < picture.height; ++y)  // top row first, opaque
    for (int x = 0; x < picture.width; ++x) {
      Picture::Rgb p = picture.at(x, y);
      // at() counts y from the top while rgba starts at the bottom, so filling rows in order of y
      // turns the picture over.
      unsigned char* out = &rows[4 * (y * picture.width + x)];
      out[0] = static_cast<unsigned char>(p.r), out[1] = static_cast<unsigned char>(p.g);
      out[2] = static_cast<unsigned char>(p.b), out[3] = 255;
    }
  std::string path = std::string(dir) + "/" + name;
  if (!stbi_write_png(path.c_str(), picture.width, picture.height, 4, rows.data(), picture.width * 4))
    std::fprintf(stderr, "could not write %s\n", path.c_str());
}
