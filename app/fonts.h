// The interface font: ImGui's built-in font with the DotGothic16 pixel font
// merged in for the Japanese texts, built into the atlas at one pixel size.
#pragma once

#include <string_view>

#include "common/config.h"

struct ImFontAtlas;

// 14 pixels below a display scale of 1.25, else floor(13 x scale).
int defaultFontSize(float displayScale);
// The setting fontSize when it is not 0 (held to 11..32, so no size typed
// anywhere can blow up the atlas); else at least 16 for Japanese; else the
// default size.
int wantedFontSize(const Config& config, int defaultSize);
// Clears the atlas and builds it at size pixels: the built-in font, with
// pixelFont (a TrueType file that must outlive the atlas; empty: none)
// merged in for the Japanese characters and every character of the
// Japanese texts.
void buildFonts(ImFontAtlas& atlas, int size, std::string_view pixelFont);
