// The symbol sheets as a person sees them: loaded from the executable's
// resources into GL textures under Xvfb, each drawn at 1:1, and single
// symbols drawn by MapView::drawSymbol at 64 pixels, where every pixel must
// be the sheet cell's (with the overlay character over it) blended over the
// black background.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <string>
#include <string_view>

#include "map/map_view.h"
#include "map/texture.h"
#include "resources/resources.h"
#include "tests/support/graphics_session.h"

namespace {

constexpr int kWidth = 1024, kHeight = 1152;  // the three sheets one above the other

// A sheet's pixels as the PNG holds them.
struct Sheet {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  explicit Sheet(int id) {
    std::string_view png = resourceBytes(id);
    int channels = 0;
    unsigned char* pixels =
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                              static_cast<int>(png.size()), &width, &height, &channels, 4);
    if (!pixels) return;
    rgba.assign(pixels, pixels + 4 * width * height);
    stbi_image_free(pixels);
  }
  const unsigned char* at(int x, int y) const { return &rgba[4 * (y * width + x)]; }
};

// Source over destination with the source's alpha, as the ImGui backend blends.
Picture::Rgb over(const unsigned char* src, Picture::Rgb dst) {
  auto mix = [&](int s, int d) { return (s * src[3] + d * (255 - src[3]) + 127) / 255; };
  return {mix(src[0], dst.r), mix(src[1], dst.g), mix(src[2], dst.b)};
}

class SymbolSheets : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    std::string display = startXvfb(graphics.xvfb, graphics.temp.file("xvfb.txt"), error, "1280x1200x24");
    ASSERT_FALSE(display.empty()) << error;
    ASSERT_TRUE(graphics.session.open(display, kWidth, kHeight, error)) << error;
    initAdjustShader();
    map.loadSymbols();
  }
  void TearDown() override {
    for (ImTextureID& sheet : map.symbols) {
      releaseTexture(sheet);
      sheet = nullptr;
    }
    releaseAdjustShader();
  }

  Picture frame(const std::function<void(ImDrawList*)>& draw) {
    return graphics.session.frame([&] { draw(ImGui::GetBackgroundDrawList()); });
  }

  GraphicsFixture graphics;
  MapView map;
};

TEST_F(SymbolSheets, EachSheetAtOneToOne) {
  for (ImTextureID sheet : map.symbols) ASSERT_NE(sheet, nullptr);
  Picture picture = frame([&](ImDrawList* drawList) {
    for (int i = 0; i < 3; ++i)
      drawList->AddImage(map.symbols[i], ImVec2(0, 384.0f * i), ImVec2(1024, 384.0f * (i + 1)));
  });
  keepScreen(picture, "symbol-sheets-1to1.png");
  for (int i = 0; i < 3; ++i) {
    Sheet sheet(102 + i);
    ASSERT_EQ(sheet.width, 1024);
    ASSERT_EQ(sheet.height, 384);
    int wrong = 0;
    for (int y = 0; y < 384; ++y)
      for (int x = 0; x < 1024; ++x)
        wrong += !near(picture.at(x, 384 * i + y), over(sheet.at(x, y), {0, 0, 0}), 2);
    EXPECT_EQ(wrong, 0) << "sheet " << 102 + i;
  }
}

TEST_F(SymbolSheets, DrawSymbolPicksTheCellAndTheOverlay) {
  struct Case {
    char table, code;
    int sheet;          // resource of the symbol's sheet
    int column, row;    // its cell
    int overlayColumn;  // cell of the overlay character in row overlayRow, or -1
    int overlayRow;
  };
  const Case cases[] = {
      {'/', '>', 102, 13, 1, -1, 0},  // car: code 62, cell 29
      {'/', '-', 102, 12, 0, -1, 0},  // house: code 45, cell 12
      {'\\', '#', 103, 2, 0, -1, 0},  // digipeater of the alternate table
      {'9', '#', 103, 2, 0, 8, 1},    // the same with the overlay 9 (code 57, cell 24)
      {'D', '&', 103, 5, 0, 3, 2},    // iGate with D (code 68, cell 35)
      {'/', ' ', 102, 14, 0, -1, 0},  // code 32: the primary sheet's fallback
      {'\\', 127, 102, 14, 0, -1, 0}, {'/', '~', 102, 13, 5, -1, 0},  // the last code: cell 93
  };
  const Sheet overlays(104);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "table " << c.table << " code " << int(c.code));
    // At 64 pixels, centred on a pixel corner, each texel lands on one pixel.
    Picture picture =
        frame([&](ImDrawList* drawList) { map.drawSymbol(drawList, ImVec2(132, 132), 64, c.table, c.code); });
    const Sheet sheet(c.sheet);
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        Picture::Rgb want = over(sheet.at(64 * c.column + x, 64 * c.row + y), {0, 0, 0});
        if (c.overlayColumn >= 0)
          want = over(overlays.at(64 * c.overlayColumn + x, 64 * c.overlayRow + y), want);
        wrong += !near(picture.at(100 + x, 100 + y), want, 2);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(picture.share(100, 100, 164, 164, {0, 0, 0}, 0), 0.0) << "the cell's transparent corners";
    EXPECT_LT(picture.share(100, 100, 164, 164, {0, 0, 0}, 0), 1.0) << "the symbol itself";
    EXPECT_EQ(picture.share(0, 0, 99, 1152, {0, 0, 0}, 0), 1.0) << "nothing outside its square";
  }
}

TEST_F(SymbolSheets, AMissingSheetDrawsNothingButTheOverlay) {
  releaseTexture(map.symbols[1]);
  map.symbols[1] = nullptr;
  Picture picture = frame([&](ImDrawList* drawList) {
    map.drawSymbol(drawList, ImVec2(132, 132), 64, '\\', '#');
    map.drawSymbol(drawList, ImVec2(332, 132), 64, '9', '#');
  });
  EXPECT_EQ(picture.share(100, 100, 164, 164, {0, 0, 0}, 0), 1.0);
  const Sheet overlays(104);
  int wrong = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      wrong += !near(picture.at(300 + x, 100 + y), over(overlays.at(64 * 8 + x, 64 + y), {0, 0, 0}), 2);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
