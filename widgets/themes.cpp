/*
 * Keeps the colour table of the themes and copies one row of it into ImGui's global style. An
 * index from outside is clamped before it reaches the table, and applyTheme stores the clamped
 * value, which currentTheme then reads without checking again. Drawing code that takes its colours
 * through ImGui follows the style, while code that draws by hand asks currentTheme, so both change
 * together when applyTheme runs. An ImGui context must exist before that call.
 */
#include "widgets/themes.h"

#include <imgui.h>

#include <algorithm>

namespace {

// Colours stand in the order c0 to c15, and ThemeRole and kStyleRoles index them by position. An
// entry left out of a row would shift the later ones and leave the last at zero, which is fully
// transparent.
constexpr Theme kThemes[kThemeCount] = {
    {"Default",
     {0xff291212, 0xff331717, 0xff472121, 0xffcc8c8c, 0xff853847, 0xffbf5773, 0xffe673a6, 0xffffffff,
      0xffbea5a5, 0xff40dbff, 0xff80ff64, 0xff50aaff, 0xff6673ff, 0xffffcd80, 0xff6e2014, 0xffe6a096}},
    {"Dark",
     {0xff181616, 0xff211e1e, 0xff302c2c, 0xff585050, 0xff443c3c, 0xff625656, 0xff807070, 0xffebe8e8,
      0xff948c8c, 0xffffbe78, 0xff8cdc78, 0xff5ab4f0, 0xff646ef0, 0xfff0be8c, 0xff2a2424, 0xff867878}},
    {"Dracula",
     {0xff362a28, 0xff413230, 0xff5a4744, 0xffa47262, 0xff824658, 0xffb4647d, 0xfff993bd, 0xfff2f8f8,
      0xffbe9182, 0xffc679ff, 0xff7bfa50, 0xff6cb8ff, 0xff5555ff, 0xfffde98b, 0xff463734, 0xfff993bd}},
    {"Amber",
     {0xff000b12, 0xff00111c, 0xff001e30, 0xff0068a0, 0xff003a5c, 0xff005482, 0xff0074b0, 0xff28bfff,
      0xff1e78a6, 0xff82e0ff, 0xff3cccff, 0xff1496ff, 0xff1e60ff, 0xff3caadc, 0xff001c2e, 0xff00b0ff}},
    {"Black & White",
     {0xff000000, 0xff0c0c0c, 0xff222222, 0xffc8c8c8, 0xff3c3c3c, 0xff606060, 0xff828282, 0xffffffff,
      0xff969696, 0xffffffff, 0xffebebeb, 0xffbebebe, 0xffffffff, 0xffaaaaaa, 0xff000000, 0xffffffff}},
    {"Blue Ocean",
     {0xff301c06, 0xff422809, 0xff5c3a0e, 0xffbe8c3c, 0xff805410, 0xffaa7418, 0xffd29624, 0xfffff4de,
      0xffc8ac82, 0xfff0e66e, 0xffb4f06e, 0xff6ec8ff, 0xff8282ff, 0xffffc896, 0xff643408, 0xffffd278}},
    {"Green Hacker",
     {0xff000800, 0xff041200, 0xff0a2400, 0xff328c00, 0xff164200, 0xff226400, 0xff308c00, 0xff6eff3c,
      0xff46961e, 0xffbeffb4, 0xff6eff3c, 0xff50ffc8, 0xff465aff, 0xffbedc46, 0xff081800, 0xff6eff3c}},
};

// The style colours each theme colour sets; c10 to c15 set none. The
// selected tab is ImGuiCol_TabActive in this version of Dear ImGui, which
// has no overline colour for it.
struct StyleRole {
  int color;  // index into Theme::colors
  ImGuiCol style;
};
// Each style colour appears once, so the order of the rows has no effect. A style colour without a
// row keeps the value from ImGui's dark set.
constexpr StyleRole kStyleRoles[] = {
    {0, ImGuiCol_WindowBg},
    {0, ImGuiCol_ScrollbarBg},
    {1, ImGuiCol_PopupBg},
    {1, ImGuiCol_TitleBg},
    {1, ImGuiCol_TitleBgCollapsed},
    {1, ImGuiCol_MenuBarBg},
    {1, ImGuiCol_Tab},
    {2, ImGuiCol_FrameBg},
    {3, ImGuiCol_Border},
    {3, ImGuiCol_Separator},
    {3, ImGuiCol_SliderGrab},
    {4, ImGuiCol_FrameBgHovered},
    {4, ImGuiCol_TitleBgActive},
    {4, ImGuiCol_ScrollbarGrab},
    {4, ImGuiCol_Button},
    {4, ImGuiCol_Header},
    {4, ImGuiCol_HeaderActive},
    {4, ImGuiCol_ResizeGrip},
    {4, ImGuiCol_TabActive},
    {5, ImGuiCol_FrameBgActive},
    {5, ImGuiCol_ScrollbarGrabHovered},
    {5, ImGuiCol_ButtonHovered},
    {5, ImGuiCol_HeaderHovered},
    {5, ImGuiCol_ResizeGripHovered},
    {5, ImGuiCol_ResizeGripActive},
    {5, ImGuiCol_TabHovered},
    {6, ImGuiCol_SliderGrabActive},
    {6, ImGuiCol_ScrollbarGrabActive},
    {6, ImGuiCol_ButtonActive},
    {7, ImGuiCol_Text},
    {8, ImGuiCol_TextDisabled},
    {9, ImGuiCol_CheckMark},
    {9, ImGuiCol_PlotHistogram},
};

int clampIndex(int index) { return std::clamp(index, 0, kThemeCount - 1); }

// Holds a clamped index at all times.
int currentIndex = 0;  // written only by applyTheme

}  // namespace

// The reference points into the constant table and stays valid for the whole run. Index -1 gives
// row 0 and index 9 gives row 6.
const Theme& themeAt(int index) { return kThemes[clampIndex(index)]; }

const Theme& currentTheme() { return kThemes[currentIndex]; }

void applyTheme(int index) {
  currentIndex = clampIndex(index);
  ImGuiStyle& style = ImGui::GetStyle();
  // This fills the whole colour array, so it has to run before the loop; after it, it would
  // overwrite the theme's colours.
  ImGui::StyleColorsDark(&style);
  const Theme& theme = kThemes[currentIndex];
  for (const StyleRole& role : kStyleRoles)
    style.Colors[role.style] = ImGui::ColorConvertU32ToFloat4(theme.colors[role.color]);
}
