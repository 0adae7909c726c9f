/*
 * Wraps ImGui controls so that they fit narrow windows: a label moves above its control, and a
 * button moves to the next line, when the width runs out. The labelled controls go through
 * layoutLabel, which measures, may draw the label, sets the next item's width and returns the
 * string for the control that must follow at once. The placing helpers read the rectangle of the
 * last item, so they belong directly after it. No state is kept here between frames; selections
 * and values live with the caller.
 */
#include "widgets/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstring>

#include "common/util.h"

namespace {

constexpr size_t kStringBuffer = 256;  // inputString's buffer, terminator included
constexpr float kTabSpacing = 2;       // pixels between two tab buttons
constexpr float kTabUnderline = 2;     // height of the selected tab's underline
constexpr float kSwatchSpacing = 3;    // pixels between two swatches

// The label up to "##".
std::string visibleText(const char* label) { return std::string(label, ImGui::FindRenderedTextEnd(label)); }

// Measures the whole string, any "##" part included, so labels are cut with visibleText first.
float textWidth(const std::string& text) { return ImGui::CalcTextSize(text.c_str()).x; }

// The identity every labelled control takes, whatever its layout.
std::string identity(const char* label) { return std::string("###") + label; }

// Text wrapped at the window's right edge.
void wrappedText(const std::string& text) {
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
}

}  // namespace

// [SECTION] Measuring

float buttonWidth(const char* label) {
  // The true argument leaves out the part from "##" on, as the button does when it draws. A 60
  // pixel text with a padding of 4 gives 68.
  return ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
}

float checkboxWidth(const char* label) { return textCheckboxWidth(visibleText(label)); }

float textCheckboxWidth(const std::string& text) {
  return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + textWidth(text);
}

// [SECTION] Placing on the line

void sameLineIfFits(float width, float spacing) {
  if (spacing < 0) spacing = ImGui::GetStyle().ItemSpacing.x;
  // After an item the cursor is back at the start of the next line, so adding the available width
  // gives the right edge of the content.
  float rightEdge = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
  // With the edge at 400, the last item ending at 300 and a spacing of 8, a width of 90 stays on
  // the line (398) and 95 does not (403).
  if (rightEdge >= ImGui::GetItemRectMax().x + spacing + width) ImGui::SameLine(0, spacing);
}

void sameLineIfButtonFits(const char* label) { sameLineIfFits(buttonWidth(label)); }

void helpMarker(const char* text) {
  sameLineIfFits(ImGui::CalcTextSize("(?)").x);
  ImGui::TextDisabled("(?)");
  // The hover test concerns the last item, the "(?)" itself. The "%s" keeps percent signs in the
  // help text literal.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// [SECTION] Labelled controls

std::string layoutLabel(const char* label) {
  // ImGui hashes an identity from "###" on and ignores what stands before it. Both layouts
  // therefore give the control the same identity, and resizing the window in the middle of an edit
  // doesn't lose the focus.
  std::string visible = visibleText(label);
  float wanted = ImGui::CalcItemWidth();
  float available = ImGui::GetContentRegionAvail().x;
  // A label of 80, an inner spacing of 4 and a control of 200 need 284 pixels to share a line.
  // With 283 the label goes above.
  if (!visible.empty() && available >= textWidth(visible) + ImGui::GetStyle().ItemInnerSpacing.x + wanted) {
    ImGui::SetNextItemWidth(wanted);
    return visible + identity(label);
  }
  if (!visible.empty()) wrappedText(visible);
  // Set after the label is drawn, because drawing an item uses up a pending item width. The
  // control shrinks only when the line is narrower than wanted: 150 available of 200 wanted gives
  // 150.
  ImGui::SetNextItemWidth(std::min(available, wanted));
  return identity(label);
}

bool labeledInputText(const char* label, char* buffer, size_t size, ImGuiInputTextFlags flags) {
  // The temporary string lives until the call returns, so its pointer is good for the control. The
  // other labelled wrappers rely on this too.
  return ImGui::InputText(layoutLabel(label).c_str(), buffer, size, flags);
}

bool labeledInputInt(const char* label, int* value, int step) {
  return ImGui::InputInt(layoutLabel(label).c_str(), value, step, 100, 0);
}

bool labeledInputDouble(const char* label, double* value, double step, double fastStep, const char* format) {
  return ImGui::InputDouble(layoutLabel(label).c_str(), value, step, fastStep, format, 0);
}

bool labeledSliderInt(const char* label, int* value, int minimum, int maximum, const char* format) {
  // AlwaysClamp also holds values typed with Ctrl+click to the range.
  return ImGui::SliderInt(layoutLabel(label).c_str(), value, minimum, maximum, format,
                          ImGuiSliderFlags_AlwaysClamp);
}

bool labeledSliderFloat(const char* label, float* value, float minimum, float maximum, const char* format) {
  return ImGui::SliderFloat(layoutLabel(label).c_str(), value, minimum, maximum, format,
                            ImGuiSliderFlags_AlwaysClamp);
}

bool labeledCombo(const char* label, int* index, const char* const items[], int count) {
  return ImGui::Combo(layoutLabel(label).c_str(), index, items, count);
}

bool labeledBeginCombo(const char* label, const char* preview, ImGuiComboFlags flags) {
  return ImGui::BeginCombo(layoutLabel(label).c_str(), preview, flags);
}

bool labeledCheckbox(const char* label, bool* value) {
  std::string visible = visibleText(label);
  if (ImGui::GetContentRegionAvail().x >= checkboxWidth(label))
    return ImGui::Checkbox((visible + identity(label)).c_str(), value);
  // Too narrow for one line: the box is drawn without text and the text wraps beside it, under the
  // same identity.
  return textCheckbox(identity(label).c_str(), visible, value);
}

bool textCheckbox(const char* id, const std::string& text, bool* value) {
  bool changed = ImGui::Checkbox(id, value);
  ImGui::SameLine(0, ImGui::GetStyle().ItemInnerSpacing.x);
  wrappedText(text);
  // Refers to the text, the last item drawn, so a click on the words toggles the value as one on
  // the box does.
  if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
    *value = !*value;
    changed = true;
  }
  return changed;
}

bool labeledInputPort(const char* label, int* port) {
  // Clamping follows an edit only; a value that was out of range beforehand stays until the
  // operator changes it.
  if (!labeledInputInt(label, port)) return false;
  *port = std::clamp(*port, kMinPort, kMaxPort);
  return true;
}

bool inputString(const char* label, std::string* text, ImGuiInputTextFlags flags) {
  char buffer[kStringBuffer];
  // The limit of 255 leaves room for the terminator written below.
  size_t length = utf8Prefix(*text, kStringBuffer - 1);
  std::memcpy(buffer, text->data(), length);
  buffer[length] = '\0';
  if (!labeledInputText(label, buffer, sizeof buffer, flags)) return false;
  // Reached only on an edit, so merely showing a text never changes the string.
  text->assign(buffer);
  return true;
}

// [SECTION] Tabs and swatches

void tabBar(const char* id, std::span<const char* const> names, int* selected) {
  ImGui::PushID(id);
  bool first = true;
  for (int i = 0; i < static_cast<int>(names.size()); ++i) {
    const char* name = names[i];
    // A null or empty name hides its tab but keeps its number: with a hidden second name, the
    // third tab still selects 2.
    if (!name || !*name) continue;
    // The flag, not i, tells whether a button is already on the line, since the first names may be
    // hidden.
    if (!first) sameLineIfFits(buttonWidth(name), kTabSpacing);
    first = false;
    // Taken before the button is drawn, so a newly clicked tab is highlighted from the next frame.
    bool isSelected = i == *selected;
    ImGui::PushStyleColor(ImGuiCol_Button,
                          ImGui::GetStyleColorVec4(isSelected ? ImGuiCol_TabActive : ImGuiCol_Tab));
    ImGui::PushID(i);
    if (ImGui::Button(name)) *selected = i;
    ImGui::PopID();
    ImGui::PopStyleColor();
    if (isSelected) {
      ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
      ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(min.x, max.y - kTabUnderline), max,
                                                ImGui::GetColorU32(ImGuiCol_CheckMark));
    }
  }
  ImGui::Separator();
  ImGui::PopID();
}

bool paletteSwatches(const char* id, std::span<const uint32_t> colors, int* index) {
  float size = 0.85f * ImGui::GetFrameHeight();
  bool clicked = false;
  ImGui::PushID(id);
  for (int i = 0; i < static_cast<int>(colors.size()); ++i) {
    if (i > 0) sameLineIfFits(size, kSwatchSpacing);
    ImGui::PushID(i);
    // The swatches share the name "c" and differ by the pushed i. A click on the swatch already
    // selected also counts as clicked.
    if (ImGui::InvisibleButton("c", ImVec2(size, size))) {
      *index = i;
      clicked = true;
    }
    ImGui::PopID();
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(min, max, colors[i]);
    // A click has already changed *index here, so the new swatch gets its white border in the same
    // frame. An index outside the palette marks none.
    if (i == *index)
      draw->AddRect(min, max, IM_COL32_WHITE, 0, 0, 3);
    else
      draw->AddRect(min, max, IM_COL32_BLACK, 0, 0, 1);
  }
  ImGui::PopID();
  return clicked;
}

void coloredText(ImU32 color, const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopStyleColor();
}

ImU32 scaleColor(ImU32 color, float factor) {
  ImVec4 c = ImGui::ColorConvertU32ToFloat4(color);
  // Alpha stays as it was, and the conversion saturates: a channel of 200 becomes 100 at factor
  // 0.5 and 255 at factor 2.
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x * factor, c.y * factor, c.z * factor, c.w));
}

// [SECTION] Windows

void placeNextWindow(float width, float height) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImVec2 work = viewport->WorkSize;
  // The minimum is cut to the work area so that it can't exceed the maximum: an area 200 wide
  // gives a minimum of 200, not 240.
  ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(work.x, 240.0f), std::min(work.y, 120.0f)), work);
  // Applies only when ImGui has no remembered size for the window, so the operator's own size
  // wins. Asking for 1200 in an area of 1000 gives 960.
  ImGui::SetNextWindowSize(ImVec2(std::min(0.96f * work.x, width), std::min(0.96f * work.y, height)),
                           ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_FirstUseEver, ImVec2(0.5f, 0.5f));
}

void keepWindowInViewport() {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImVec2 low = viewport->WorkPos;
  ImVec2 high(low.x + viewport->WorkSize.x, low.y + viewport->WorkSize.y);
  ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  // In an area from 0 to 800, a window 300 wide at 600 moves to 500. One 900 wide goes to 0,
  // because the inner max keeps its left edge, and likewise the top with the title bar, in view.
  ImVec2 kept(std::min(std::max(high.x - size.x, low.x), std::max(low.x, pos.x)),
              std::min(std::max(high.y - size.y, low.y), std::max(low.y, pos.y)));
  if (kept.x != pos.x || kept.y != pos.y) ImGui::SetWindowPos(kept);
}

bool scrolledToEnd() {
  constexpr float kSlack = 4;  // pixels from the end that still count as at the end
  // Content that fits has a maximum of 0 and counts as at the end. With a maximum of 500, 496
  // counts and 495 does not.
  return ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - kSlack;
}
