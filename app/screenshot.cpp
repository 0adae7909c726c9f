/*
 * Turns the drawn back buffer into a PNG: read, flip, make opaque, encode in memory, then write; a
 * failing step leaves its reason in error.
 */
#include "app/screenshot.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <cstring>
#include <vector>

#include "common/util.h"

double screenshotWait(const std::string& screen) { return screen == "splash" ? 5.2 : 9.0; }

bool writeScreenshot(const std::string& path, int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "the window has no pixels to capture";
    return false;
  }
  const size_t row = 4 * static_cast<size_t>(width);
  std::vector<unsigned char> pixels(row * static_cast<size_t>(height));
  glReadBuffer(GL_BACK);
  // Rows must lie exactly row bytes apart; an alignment of 8 would pad odd widths and overrun
  // pixels.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  if (GLenum failure = glGetError(); failure != GL_NO_ERROR) {
    error = format("the back buffer cannot be read (GL error 0x%04x)", failure);
    return false;
  }
  // GL gives the bottom row first; the picture is opaque whatever the
  // buffer's alpha holds.
  std::vector<unsigned char> picture(pixels.size());
  // With height 3, picture rows 0, 1, 2 come from buffer rows 2, 1, 0.
  for (int y = 0; y < height; ++y) std::memcpy(&picture[row * y], &pixels[row * (height - 1 - y)], row);
  for (size_t i = 3; i < picture.size(); i += 4) picture[i] = 255;

  std::string png;
  // The encoder takes a plain function pointer, so the lambda captures nothing and reaches png
  // through out.
  auto append = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 4, picture.data(), static_cast<int>(row))) {
    error = "the PNG cannot be encoded";
    return false;
  }
  if (!writeFile(path, png)) {
    error = path + " cannot be written";
    return false;
  }
  return true;
}
