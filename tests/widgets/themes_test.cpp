#include "widgets/themes.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace {

// Theme colours as the table lists them, 0xAABBGGRR: the window background
// c0, the popup background c1, the text c7 and the accent c9 of each theme.
struct Row {
  const char* name;
  uint32_t c0, c1, c7, c9;
};
constexpr Row kRows[kThemeCount] = {
    {"Default", 0xff291212, 0xff331717, 0xffffffff, 0xff40dbff},
    {"Dark", 0xff181616, 0xff211e1e, 0xffebe8e8, 0xffffbe78},
    {"Dracula", 0xff362a28, 0xff413230, 0xfff2f8f8, 0xffc679ff},
    {"Amber", 0xff000b12, 0xff00111c, 0xff28bfff, 0xff82e0ff},
    {"Black & White", 0xff000000, 0xff0c0c0c, 0xffffffff, 0xffffffff},
    {"Blue Ocean", 0xff301c06, 0xff422809, 0xfffff4de, 0xfff0e66e},
    {"Green Hacker", 0xff000800, 0xff041200, 0xff6eff3c, 0xffbeffb4},
};

uint32_t styleColor(ImGuiCol col) { return ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[col]); }

struct Themes : testing::Test {
  void SetUp() override { ImGui::CreateContext(); }
  void TearDown() override { ImGui::DestroyContext(); }
};

TEST_F(Themes, EachThemeSetsItsColours) {
  for (int i = 0; i < kThemeCount; ++i) {
    const Row& row = kRows[i];
    applyTheme(i);
    EXPECT_STREQ(currentTheme().name, row.name);
    EXPECT_EQ(styleColor(ImGuiCol_WindowBg), row.c0) << row.name;
    EXPECT_EQ(styleColor(ImGuiCol_ScrollbarBg), row.c0) << row.name;
    EXPECT_EQ(styleColor(ImGuiCol_PopupBg), row.c1) << row.name;
    EXPECT_EQ(styleColor(ImGuiCol_Tab), row.c1) << row.name;
    EXPECT_EQ(styleColor(ImGuiCol_Text), row.c7) << row.name;
    EXPECT_EQ(styleColor(ImGuiCol_CheckMark), row.c9) << row.name;
    EXPECT_EQ(currentTheme().colors[0], row.c0) << row.name;
    EXPECT_EQ(currentTheme().colors[7], row.c7) << row.name;
  }
}

TEST_F(Themes, IndexIsClamped) {
  applyTheme(-3);
  EXPECT_STREQ(currentTheme().name, "Default");
  EXPECT_EQ(styleColor(ImGuiCol_Text), 0xffffffffu);
  applyTheme(9);
  EXPECT_STREQ(currentTheme().name, "Green Hacker");
  EXPECT_STREQ(themeAt(-1).name, "Default");
  EXPECT_STREQ(themeAt(7).name, "Green Hacker");
}

TEST_F(Themes, AmberTextAndTab) {
  applyTheme(3);
  ImVec4 text = ImGui::GetStyle().Colors[ImGuiCol_Text];
  EXPECT_FLOAT_EQ(text.x, 0xff / 255.0f);
  EXPECT_FLOAT_EQ(text.y, 0xbf / 255.0f);
  EXPECT_FLOAT_EQ(text.z, 0x28 / 255.0f);
  EXPECT_FLOAT_EQ(text.w, 1.0f);
  EXPECT_EQ(styleColor(ImGuiCol_Tab), styleColor(ImGuiCol_PopupBg));
  EXPECT_EQ(styleColor(ImGuiCol_TabActive), 0xff003a5cu);  // c4, the selected tab
}

// A theme leaves nothing of the one before: every colour it does not set
// is ImGui's dark default, whatever was there.
TEST_F(Themes, UnsetColoursKeepTheDarkDefaults) {
  ImGuiStyle dark;
  ImGui::StyleColorsDark(&dark);
  const ImGuiCol unset[] = {ImGuiCol_PlotLines,        ImGuiCol_TableHeaderBg, ImGuiCol_TextSelectedBg,
                            ImGuiCol_ModalWindowDimBg, ImGuiCol_ChildBg,       ImGuiCol_BorderShadow};
  for (int i = 0; i < kThemeCount; ++i) {
    ImGui::StyleColorsLight();  // something else in every colour first
    applyTheme(6 - i);
    applyTheme(i);
    for (ImGuiCol col : unset)
      EXPECT_EQ(styleColor(col), ImGui::ColorConvertFloat4ToU32(dark.Colors[col]))
          << ImGui::GetStyleColorName(col) << " after " << themeAt(i).name;
  }
}

}  // namespace
