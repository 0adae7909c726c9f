// The station's one window: SDL2 with an OpenGL 3.3 core context (Mesa's
// llvmpipe where there is no hardware driver), vertical sync on.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

// The window's default size before the display scale, and its least size.
inline constexpr int kDefaultWidth = 1280;
inline constexpr int kDefaultHeight = 800;
inline constexpr int kMinWidth = 480;
inline constexpr int kMinHeight = 360;

// Sets the window's icon from a PNG file's bytes; nothing when they do not decode.
void setWindowIcon(SDL_Window* window, std::string_view png);

struct Window {
  Window() = default;
  ~Window() { close(); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // SDL's video, the window (title "APRS Skelvo", resizable, at least 480 x
  // 360) and its context. A window for a screenshot is shown without taking
  // the focus. False with the reason in error.
  bool open(int width, int height, bool forScreenshot, std::string& error);
  // Context, window and SDL, in that order; safe to call twice.
  void close();

  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool sdl = false;  // SDL_Init ran
};
