#include "app/fonts.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/display_scale.h"
#include "common/config.h"
#include "resources/resources.h"

namespace {

TEST(Fonts, DefaultSizeFollowsTheDisplayScale) {
  EXPECT_EQ(defaultFontSize(1.0f), 14);
  EXPECT_EQ(defaultFontSize(1.24f), 14);
  EXPECT_EQ(defaultFontSize(1.25f), 16);  // floor(16.25)
  EXPECT_EQ(defaultFontSize(1.5f), 19);   // floor(19.5)
  EXPECT_EQ(defaultFontSize(2.0f), 26);
}

TEST(Fonts, WantedSize) {
  struct Case {
    int fontSize, language, defaultSize, wanted;
  } cases[] = {
      {0, 1, 14, 14},   {0, 2, 14, 16},  {0, 2, 19, 19},  {0, 0, 14, 14},  {20, 2, 14, 20},
      {500, 1, 14, 32}, {-4, 1, 14, 11}, {11, 1, 14, 11}, {32, 1, 14, 32},
  };
  for (const Case& c : cases) {
    Config config;
    config.fontSize = c.fontSize;
    config.language = c.language;
    EXPECT_EQ(wantedFontSize(config, c.defaultSize), c.wanted) << c.fontSize << " " << c.language;
  }
}

TEST(Fonts, ScaleFromXft) {
  struct Case {
    const char* resources;
    float scale;
  } cases[] = {
      {nullptr, 1},
      {"", 1},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5f},
      {"Xft.dpi:\t96", 1},
      {"Xft.dpi: 120.5\n", 120.5f / 96},
      {"Xft.dpi:\t72\n", 1},   // never below 1
      {"Xft.dpi:\t960\n", 4},  // nor above 4
      {"Xft.dpi:\tlarge\n", 1},
      {"Xcursor.size:\t24\nXft.dpix:\t200\n", 1},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(scaleFromXResources(c.resources), c.scale) << (c.resources ? c.resources : "(none)");
}

// The embedded pixel font brings the Japanese texts; without it the
// built-in font alone has none of them.
TEST(Fonts, PixelFontCarriesTheJapaneseTexts) {
  std::string_view pixelFont = resourceBytes(107);
  ASSERT_FALSE(pixelFont.empty()) << "DotGothic16 is not embedded (package fonts-dotgothic16)";
  ImFontAtlas atlas;
  buildFonts(atlas, 16, pixelFont);
  ASSERT_EQ(atlas.Fonts.Size, 1) << "one font: the pixel font is merged into the built-in one";
  const ImFont* font = atlas.Fonts[0];
  EXPECT_FLOAT_EQ(font->FontSize, 16);
  // ASCII from the built-in font; kana, kanji of ImGui's ranges and of the
  // texts ("言語" of the language menu, "送信" of the send button).
  for (ImWchar c :
       {ImWchar('A'), ImWchar(u'コ'), ImWchar(u'言'), ImWchar(u'語'), ImWchar(u'送'), ImWchar(u'信')})
    EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << static_cast<int>(c);

  buildFonts(atlas, 13, {});
  EXPECT_FLOAT_EQ(atlas.Fonts[0]->FontSize, 13);
  EXPECT_NE(atlas.Fonts[0]->FindGlyphNoFallback('A'), nullptr);
  EXPECT_EQ(atlas.Fonts[0]->FindGlyphNoFallback(u'コ'), nullptr);
}

TEST(Resources, EmbeddedFiles) {
  // The window icon and the three symbol sheets are PNG files.
  for (int id : {1, 102, 103, 104})
    EXPECT_EQ(resourceBytes(id).substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8)) << id;
}

TEST(Resources, MissingIdsAreReportedAsMissing) {
  std::string out = "unchanged";
  EXPECT_FALSE(loadResource(999, out));
  EXPECT_EQ(out, "unchanged");
  EXPECT_TRUE(resourceBytes(999).empty());
  ASSERT_TRUE(loadResource(107, out));
  EXPECT_EQ(out.size(), resourceBytes(107).size());
  EXPECT_EQ(out.substr(0, 4), std::string("\x00\x01\x00\x00", 4)) << "a TrueType file";
}

}  // namespace
