// The project's own pictures: the APRS symbol sheets (primary table,
// alternate table, overlay characters) and the window icon, painted as pixel
// art from the sprites and labels in this folder.
#pragma once

#include <string>
#include <vector>

#include "art/pixel_art.h"

namespace art {

class SheetArt;

void paintPrimaryTable(SheetArt& sheet);
void paintAlternateTable(SheetArt& sheet);
void paintOverlayCharacters(SheetArt& sheet);

// The icon at 32 or 64 pixels square.
Image windowIcon(int size);

struct Picture {
  std::string file;  // name under resources/
  Image image;
};

// Every picture with the file it is kept in.
std::vector<Picture> projectPictures();

}  // namespace art
