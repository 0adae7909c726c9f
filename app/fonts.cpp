/*
 * Chooses the interface's font size from setting, language and display scale, and fills ImGui's
 * atlas at that size, limiting the merged pixel font to the characters the interface needs.
 */
#include "app/fonts.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "common/config.h"
#include "common/translate.h"

namespace {

constexpr int kJapaneseLanguage = 2;
constexpr int kJapaneseMinSize = 16;

// The characters the pixel font provides: ImGui's Japanese ranges and every
// character of the Japanese texts. Built once; the atlas points into it.
const ImWchar* glyphRanges(ImFontAtlas& atlas) {
  static ImVector<ImWchar> ranges;
  if (ranges.empty()) {
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(atlas.GetGlyphRangesJapanese());
    int rows = 0;
    const Translation* table = translationTable(rows);
    for (int i = 0; i < rows; ++i) builder.AddText(table[i].text[2]);
    builder.AddText(languageName(kJapaneseLanguage));
    builder.AddText("Language / 言語");
    // The built list ends with a 0, so it is never empty afterwards and later calls skip this
    // block.
    builder.BuildRanges(&ranges);
  }
  return ranges.Data;
}

}  // namespace

int defaultFontSize(float displayScale) {
  // A scale of 1.5 gives 19.5, cut to 19.
  return displayScale < 1.25f ? 14 : static_cast<int>(std::floor(13 * displayScale));
}

int wantedFontSize(const Config& config, int defaultSize) {
  // A set size also overrides the Japanese minimum: 12 stays 12, while 40 becomes 32.
  if (config.fontSize != 0) return std::clamp(config.fontSize, kMinFontSize, kMaxFontSize);
  if (config.language == kJapaneseLanguage) return std::max(defaultSize, kJapaneseMinSize);
  return defaultSize;
}

void buildFonts(ImFontAtlas& atlas, int size, std::string_view pixelFont) {
  atlas.Clear();
  ImFontConfig base;
  base.SizePixels = static_cast<float>(size);
  atlas.AddFontDefault(&base);
  if (!pixelFont.empty()) {
    ImFontConfig merged;
    // Merging adds glyphs to the font added just before, so the built-in font has to come first.
    merged.MergeMode = true;
    merged.FontDataOwnedByAtlas = false;  // the bytes stay in the executable
    merged.PixelSnapH = true;
    merged.OversampleH = merged.OversampleV = 1;
    atlas.AddFontFromMemoryTTF(const_cast<char*>(pixelFont.data()), static_cast<int>(pixelFont.size()),
                               static_cast<float>(size), &merged, glyphRanges(atlas));
  }
  atlas.Build();
}
