// symbol_art FOLDER: paints the symbol sheets and the window icon and writes
// them as PNG files into FOLDER (the project's resources/).
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <exception>
#include <string>

#include "art/symbol_art.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: symbol_art FOLDER\n");
    return 2;
  }
  try {
    for (const art::Picture& picture : art::projectPictures()) {
      std::string path = std::string(argv[1]) + "/" + picture.file;
      const art::Image& image = picture.image;
      if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        std::fprintf(stderr, "symbol_art: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "symbol_art: %s\n", e.what());
    return 1;
  }
  return 0;
}
