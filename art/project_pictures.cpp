/*
 * Builds the whole set of pictures in memory: each sheet is a fresh SheetArt handed to one
 * painting function and then rendered, and the window icon is drawn at two sizes.
 */
#include "art/symbol_art.h"
#include "art/symbol_sheet.h"

namespace art {

namespace {

Image sheet(void (*paint)(SheetArt&)) {
  SheetArt art;
  paint(art);
  return art.render();
}

}  // namespace

std::vector<Picture> projectPictures() {
  std::vector<Picture> pictures;
  pictures.push_back({"symbols_primary.png", sheet(paintPrimaryTable)});
  pictures.push_back({"symbols_alternate.png", sheet(paintAlternateTable)});
  pictures.push_back({"symbols_overlay.png", sheet(paintOverlayCharacters)});
  pictures.push_back({"icon_64.png", windowIcon(64)});
  pictures.push_back({"icon_32.png", windowIcon(32)});
  return pictures;
}

}  // namespace art
