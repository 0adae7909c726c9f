// The graphics stack for tests: a private Xvfb, an SDL2 window with an
// OpenGL 3.3 core context (Mesa, llvmpipe without hardware) and, when asked
// for, Dear ImGui's SDL2 and OpenGL 3 backends; and the back buffer read
// back as a picture.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

// Back-buffer pixels as RGB, top row first.
struct Picture {
  struct Rgb {
    int r, g, b;
  };
  // The back buffer of the current GL context, width x height from (0, 0).
  static Picture readBack(int width, int height);
  // A PNG file, such as the program's screenshot; false when it cannot be
  // read or decoded.
  static bool load(const std::string& path, Picture& out);
  // Share of the pixels of [x0, x1) x [y0, y1) within tolerance of colour.
  double share(int x0, int y0, int x1, int y1, Rgb colour, int tolerance = 8) const;
  Rgb at(int x, int y) const {
    const unsigned char* p = &rgba[4 * ((height - 1 - y) * width + x)];
    return {p[0], p[1], p[2]};
  }
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // as glReadPixels gives them: bottom row first
};

// Starts Xvfb on a display number it picks itself among the free ones, so
// that parallel tests and an X server already on the machine never meet.
// Returns the DISPLAY value, or "" with the reason in error.
std::string startXvfb(BackgroundProcess& xvfb, const std::string& outputPath, std::string& error,
                      const std::string& screen = "640x480x24");

// SDL, the window, its GL context and the two ImGui backends, closed in the
// reverse order of opening (and before the X server goes).
struct GraphicsSession {
  GraphicsSession() = default;
  GraphicsSession(const GraphicsSession&) = delete;
  GraphicsSession& operator=(const GraphicsSession&) = delete;
  ~GraphicsSession();

  // Opens everything on display, the ImGui backends when withImGui; false
  // with the reason in error.
  bool open(const std::string& display, int width, int height, std::string& error, bool withImGui = true);

  // One ImGui frame: build submits the items, the back buffer is cleared to
  // black, the draw data rendered and read back before the swap.
  Picture frame(const std::function<void()>& build);

  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool sdl = false;
  bool imguiSdl = false;
  bool imguiGl = false;

 private:
  bool fail(const char* what, std::string& error);
};

// A fresh Xvfb with a session on it, for tests that only need GL (and
// ImGui) to exist; members go in reverse, the session before the server.
struct GraphicsFixture {
  // false with the reason in error. The X screen is at least as large as
  // the window, so that every pixel of the window is drawn.
  bool open(int width, int height, std::string& error, bool withImGui = true);
  TempDir temp;
  BackgroundProcess xvfb;
  GraphicsSession session;
};

// Writes picture as a PNG file name into the folder that the environment
// variable SKELVO_SCREENS names (scripts/screens sets it), for a reviewer to
// look at; nothing when it is not set.
void keepScreen(const Picture& picture, const std::string& name);

// Within tolerance on every channel.
bool near(Picture::Rgb a, Picture::Rgb b, int tolerance = 8);
// The colour of a packed ImGui colour 0xAABBGGRR (a theme colour).
Picture::Rgb rgbOf(unsigned packed);
