/*
 * Creates and tears down the SDL window with its OpenGL context, and decodes a PNG into the window
 * icon. open() records each resource in a member as soon as it exists and returns early on failure
 * without undoing anything. close() reads those members, so it can clean up after a partial open()
 * as well as a full one.
 */
#include "app/window.h"

#include <epoxy/gl.h>
#include <stb_image.h>

#include <string>

#include "common/util.h"

void setWindowIcon(SDL_Window* window, std::string_view png) {
  int width = 0, height = 0, channels = 0;
  // The final 4 asks for RGBA whatever the PNG holds, which is what the row length of 4 * width
  // and the RGBA32 format below rely on.
  unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                static_cast<int>(png.size()), &width, &height, &channels, 4);
  if (!pixels) return;
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, 4 * width, SDL_PIXELFORMAT_RGBA32);
  if (icon) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
  // The surface only borrows these pixels, so they are released after it; SDL keeps its own copy
  // of the icon.
  stbi_image_free(pixels);
}

bool Window::open(int width, int height, bool forScreenshot, std::string& error) {
  // The station is a desktop program: the screen saver may run, the desktop
  // compositor stays on, and its own signal handlers end the loop.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (forScreenshot) SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video: ") + SDL_GetError();
    return false;
  }
  // Set right after SDL_Init, so that close() still calls SDL_Quit when a later step fails.
  sdl = true;
  // The attributes must be set before SDL_CreateWindow, since they decide the pixel format and the
  // context it gets.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  window = SDL_CreateWindow("APRS Skelvo", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!window) {
    error = std::string("window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window, kMinWidth, kMinHeight);
  context = SDL_GL_CreateContext(window);
  if (!context) {
    error = std::string("OpenGL 3.3 core: ") + SDL_GetError();
    return false;
  }
  // Epoxy reports major * 10 + minor, so 3.3 is 33. It needs a current context, which
  // SDL_GL_CreateContext has just provided.
  if (epoxy_gl_version() < 33) {
    error = std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
            " is older than 3.3";
    return false;
  }
  SDL_GL_SetSwapInterval(1);
  return true;
}

void Window::close() {
  if (context) {
    keepLibrariesLoaded();
    SDL_GL_DeleteContext(context);
  }
  context = nullptr;
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  if (sdl) SDL_Quit();
  sdl = false;
}
