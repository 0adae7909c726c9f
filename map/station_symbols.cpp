// The APRS symbol sheets: three textures made from the PNG pictures the
// executable carries, and one symbol drawn from them.
#include <stb_image.h>

#include <string>

#include "map/map_view.h"
#include "map/symbol_lookup.h"
#include "map/texture.h"
#include "resources/resources.h"

namespace {

// Resource ids of the sheets, in SymbolSheet order.
constexpr int kSheetResources[3] = {102, 103, 104};

// Null when the resource is missing or does not decode; drawSymbol and the station layers then
// skip that sheet.
ImTextureID loadSheet(int id) {
  std::string png;
  if (!loadResource(id, png)) return nullptr;
  int width = 0, height = 0, channels = 0;
  // The last argument makes stb_image deliver four bytes per pixel whatever the PNG holds;
  // channels only receives the file's own count.
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                          static_cast<int>(png.size()), &width, &height, &channels, 4);
  if (!pixels) return nullptr;
  ImTextureID texture = createTexture(pixels, width, height);
  stbi_image_free(pixels);
  return texture;
}

void drawCell(ImDrawList* drawList, ImTextureID sheet, ImVec2 min, ImVec2 max, const SymbolUv& uv) {
  drawList->AddImage(sheet, min, max, ImVec2(uv.u0, uv.v0), ImVec2(uv.u1, uv.v1));
}

}  // namespace

void MapView::loadSymbols() {
  for (int sheet = 0; sheet < 3; ++sheet) {
    // The old texture is released before its slot is overwritten, so a repeated call replaces the
    // sheets; a failed load leaves null there.
    releaseTexture(symbols[sheet]);
    symbols[sheet] = loadSheet(kSheetResources[sheet]);
  }
}

void MapView::drawSymbol(ImDrawList* drawList, ImVec2 centre, float size, char table, char code) const {
  const SymbolLookup found = lookupSymbol(table, code);
  const ImVec2 min(centre.x - size / 2, centre.y - size / 2), max(centre.x + size / 2, centre.y + size / 2);
  if (ImTextureID sheet = symbols[found.sheet]) drawCell(drawList, sheet, min, max, found.cell);
  // Drawn second over the same rectangle, so the character lies on top: table 'A' puts an A over
  // the alternate sheet's symbol.
  if (found.overlay && symbols[OverlaySheet])
    drawCell(drawList, symbols[OverlaySheet], min, max, found.overlayCell);
}
