/*
 * Runs a Dear ImGui context by hand and keeps what each frame produced. frames empties the list of
 * drawn items, runs draw between NewFrame and Render, then copies the items and rebuilds the texts
 * from the draw lists. The input methods queue events and run frames themselves, because ImGui
 * takes input up in NewFrame. Searches see just the last frame, so at least one has to run before
 * them. Pointers from find and findText must not be kept past the next frame, which replaces both
 * lists.
 */
#include "tests/support/imgui_driver.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

constexpr float kFrameSeconds = 1.0f / 60;

// "a##b" -> "a"; "###c" -> "".
std::string_view visiblePart(std::string_view label) { return label.substr(0, label.find("##")); }

// "a###c" -> "###c"; no "###": empty.
std::string_view identityPart(std::string_view label) {
  size_t at = label.find("###");
  // Skips the three signs, so "a###c" gives "c" and find can be asked for the bare identity.
  return at == std::string_view::npos ? std::string_view() : label.substr(at + 3);
}

bool inWindow(const DrawnItem& item, std::string_view window) {
  if (window.empty()) return true;
  std::string_view name = item.window;
  // ImGui names a child window after its parent and a slash. Asking for "map" therefore takes
  // "map" and "map/list", while the test for the slash keeps out "map2".
  return name == window || (name.size() > window.size() && name.substr(0, window.size()) == window &&
                            name[window.size()] == '/');
}

// A glyph of the atlas, found by the texture position of its top-left corner.
struct GlyphInfo {
  const ImFontGlyph* glyph;
  float spaceAdvance;  // of its font, pixels
};

}  // namespace

ImGuiDriver::ImGuiDriver(ImVec2 displaySize) {
  // CreateContext makes the new context current only when there was none before, and GetIO below
  // works on the current one, so no other context may be current here.
  context = ImGui::CreateContext();
  // ImGui calls the item hooks only while this is set; without it items would stay empty.
  context->TestEngineHookItems = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = displaySize;
  io.Fonts->AddFontDefault();
  // No renderer backend is there to build the font atlas, and NewFrame requires a built one.
  io.Fonts->Build();
}

ImGuiDriver::~ImGuiDriver() { ImGui::DestroyContext(context); }

void ImGuiDriver::frames(int count) {
  for (int i = 0; i < count; ++i) {
    ImGui::GetIO().DeltaTime = kFrameSeconds;
    drawnItems().clear();
    ImGui::NewFrame();
    if (draw) draw();
    ImGui::Render();
    items = drawnItems();
    readTexts();
  }
}

// NewFrame adds the frame's time step to Time, so one step is taken off in advance: setTime(5)
// stores 5 - 1/60 and the next frame sees 5.
void ImGuiDriver::setTime(double seconds) { context->Time = seconds - kFrameSeconds; }

const DrawnItem* ImGuiDriver::find(std::string_view label, std::string_view window) const {
  // An empty label would otherwise match items without a visible text or without an identity,
  // since both helpers return an empty view for those.
  if (label.empty()) return nullptr;
  for (const DrawnItem& item : items) {
    if (!inWindow(item, window) || item.label.empty()) continue;
    std::string_view whole = item.label;
    // "Send##chat" is found as a whole or as "Send", and "Count 3###n" also as "n". The first
    // match in drawing order wins.
    if (whole == label || visiblePart(whole) == label || identityPart(whole) == label) return &item;
  }
  return nullptr;
}

bool ImGuiDriver::click(std::string_view label, std::string_view window, ImGuiKeyChord modifiers) {
  const DrawnItem* item = find(label, window);
  if (!item) return false;
  // The centre is worked out before clickAt runs its frames, which replace items and leave item
  // unusable.
  clickAt(item->centre(), modifiers);
  return true;
}

void ImGuiDriver::clickAt(ImVec2 pos, ImGuiKeyChord modifiers) {
  ImGuiIO& io = ImGui::GetIO();
  // The position and modifiers get a frame before the press, so that the item is hovered by then.
  // Press and release get a frame each, and the modifiers are let go only afterwards, so that the
  // click still counts as made with them.
  io.AddMousePosEvent(pos.x, pos.y);
  if (modifiers & ImGuiMod_Ctrl) io.AddKeyEvent(ImGuiMod_Ctrl, true);
  if (modifiers & ImGuiMod_Shift) io.AddKeyEvent(ImGuiMod_Shift, true);
  frames();
  io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
  frames();
  io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
  frames();
  if (modifiers & ImGuiMod_Ctrl) io.AddKeyEvent(ImGuiMod_Ctrl, false);
  if (modifiers & ImGuiMod_Shift) io.AddKeyEvent(ImGuiMod_Shift, false);
  frames();
}

void ImGuiDriver::rightClickAt(ImVec2 pos) {
  ImGuiIO& io = ImGui::GetIO();
  io.AddMousePosEvent(pos.x, pos.y);
  frames(2);
  io.AddMouseButtonEvent(ImGuiMouseButton_Right, true);
  frames();
  io.AddMouseButtonEvent(ImGuiMouseButton_Right, false);
  frames(2);
}

bool ImGuiDriver::clickText(std::string_view text) {
  ImVec2 at;
  if (!textCentre(text, at)) return false;
  clickAt(at);
  return true;
}

bool ImGuiDriver::focus(std::string_view label, std::string_view window) {
  const DrawnItem* item = find(label, window);
  if (!item) return false;
  const ImGuiID id = item->id;  // the click's frames replace the items
  // click only tells that the item was found. ActiveId tells whether it kept the keyboard: a text
  // field does, while a button gives it up on release.
  return click(label, window) && context->ActiveId == id;
}

bool ImGuiDriver::type(std::string_view label, std::string_view text, std::string_view window) {
  if (!focus(label, window)) return false;
  // The copy supplies the terminating zero that a string_view need not have.
  ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
  frames();
  return true;
}

bool ImGuiDriver::replace(std::string_view label, std::string_view text, std::string_view window) {
  if (!focus(label, window)) return false;
  ImGuiIO& io = ImGui::GetIO();
  io.AddKeyEvent(ImGuiMod_Ctrl, true);
  press(ImGuiKey_A);
  io.AddKeyEvent(ImGuiMod_Ctrl, false);
  frames();  // text behind a key change would wait a frame
  io.AddInputCharactersUTF8(std::string(text).c_str());
  frames();
  return true;
}

void ImGuiDriver::press(ImGuiKey key) {
  ImGui::GetIO().AddKeyEvent(key, true);
  frames();
  ImGui::GetIO().AddKeyEvent(key, false);
  frames();
}

void ImGuiDriver::hover(ImVec2 pos) {
  ImGui::GetIO().AddMousePosEvent(pos.x, pos.y);
  frames();
}

const DrawnText* ImGuiDriver::findText(std::string_view text) const {
  // An empty text is found in the first run here, whereas textCentre and textColor pass over it.
  for (const DrawnText& run : texts)
    if (run.text.find(text) != std::string::npos) return &run;
  return nullptr;
}

bool ImGuiDriver::textCentre(std::string_view text, ImVec2& centre) const {
  for (const DrawnText& run : texts) {
    size_t at = run.text.find(text);
    if (at == std::string::npos || text.empty()) continue;
    // Starts inside out, so that the first matching glyph sets both edges and later ones widen
    // them. In a run from 10 to 80 with matching glyphs at 30 to 36 and 37 to 43, the centre is
    // 36.5. Spaces have no glyph entry, so a match of spaces leaves left beyond right.
    float left = run.max.x, right = run.min.x;
    for (const DrawnText::Glyph& glyph : run.glyphs) {
      if (glyph.offset < at || glyph.offset >= at + text.size()) continue;
      left = std::min(left, glyph.minX);
      right = std::max(right, glyph.maxX);
    }
    if (left > right) continue;  // only spaces
    centre = ImVec2((left + right) / 2, (run.min.y + run.max.y) / 2);
    return true;
  }
  return false;
}

ImU32 ImGuiDriver::textColor(std::string_view text) const {
  for (const DrawnText& run : texts) {
    size_t at = run.text.find(text);
    if (at == std::string::npos || text.empty()) continue;
    // The first glyph at or after the match, since a leading space has no entry of its own.
    for (const DrawnText::Glyph& glyph : run.glyphs)
      if (glyph.offset >= at) return glyph.color;
  }
  return 0;
}

// Every glyph a frame draws is one quad: vertices top-left, top-right,
// bottom-right, bottom-left with the indices 0 1 2 0 2 3, its top-left
// texture position that of the glyph in the atlas. Quads of one line follow
// each other; the pen's advance between two tells the spaces.
void ImGuiDriver::readTexts() {
  texts.clear();
  std::map<std::pair<float, float>, GlyphInfo> glyphs;
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    const ImFontGlyph* space = font->FindGlyphNoFallback(' ');
    float spaceAdvance = space ? space->AdvanceX : font->FontSize / 2;
    // Exact floats can serve as the key because ImGui copies a glyph's texture corners unchanged
    // into its vertices.
    for (const ImFontGlyph& glyph : font->Glyphs)
      if (glyph.Visible) glyphs.emplace(std::make_pair(glyph.U0, glyph.V0), GlyphInfo{&glyph, spaceAdvance});
  }
  const ImDrawData* data = ImGui::GetDrawData();
  for (int l = 0; data && l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    // Reset for each draw list, so that text of two lists is never joined into one run.
    const GlyphInfo* previous = nullptr;
    float previousX1 = 0;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
      const ImDrawVert* vertices = list->VtxBuffer.Data + cmd.VtxOffset;
      // Moves on by one triangle, because other shapes may stand between glyphs, but looks at six
      // indices, hence the bound.
      for (unsigned i = 0; i + 6 <= cmd.ElemCount; i += 3) {
        const ImDrawIdx* q = indices + i;
        if (!(q[1] == q[0] + 1 && q[2] == q[0] + 2 && q[3] == q[0] && q[4] == q[0] + 2 && q[5] == q[0] + 3))
          continue;
        const ImDrawVert* v = vertices + q[0];
        auto found = glyphs.find(std::make_pair(v[0].uv.x, v[0].uv.y));
        // Plain filled rectangles have the same index pattern, so the texture corners decide.
        // Checking the opposite corner too leaves out quads that show only part of a glyph.
        if (found == glyphs.end() || v[2].uv.x != found->second.glyph->U1 ||
            v[2].uv.y != found->second.glyph->V1)
          continue;
        const GlyphInfo& info = found->second;
        const ImVec2 min = v[0].pos, max = v[2].pos;
        // Text drawn at a window font scale: the quad is the glyph times it.
        const float height = info.glyph->Y1 - info.glyph->Y0;
        const float scale = height > 0 ? (max.y - min.y) / height : 1;
        // The same line: overlapping rows, and the pen moved on by the last
        // glyph's advance plus whole spaces.
        float spaces = -1;
        if (previous && !texts.empty() && min.y < texts.back().max.y && max.y > texts.back().min.y) {
          // Taking X1 off the previous right edge gives that glyph's pen position, AdvanceX moves
          // the pen on, and X0 leads to this glyph's left edge. At scale 1, with a right edge of
          // 106, X1 6, AdvanceX 7 and X0 1, 108 is expected; a glyph at 115 with a space advance
          // of 7 means one space.
          float expected =
              previousX1 + scale * (previous->glyph->AdvanceX - previous->glyph->X1 + info.glyph->X0);
          spaces = std::round((min.x - expected) / (scale * info.spaceAdvance));
        }
        // Below 0 is another line or a pen that went back; a gap of more than 8 spaces counts as a
        // separate text.
        if (spaces < 0 || spaces > 8) {
          texts.push_back({"", min, max, {}});
        } else {
          texts.back().text.append(static_cast<size_t>(spaces), ' ');
          texts.back().min = ImVec2(std::min(texts.back().min.x, min.x), std::min(texts.back().min.y, min.y));
          texts.back().max = ImVec2(std::max(texts.back().max.x, max.x), std::max(texts.back().max.y, max.y));
        }
        char utf8[5];
        // Stored after the spaces and before the glyph's own bytes are appended, so the offset is
        // that of its first byte.
        texts.back().glyphs.push_back({texts.back().text.size(), min.x, max.x, v[0].col});
        texts.back().text += ImTextCharToUtf8(utf8, info.glyph->Codepoint);
        // Points into glyphs, which stays unchanged after it is filled, so the pointer holds for
        // the next quad.
        previous = &info;
        previousX1 = max.x;
        i += 3;  // the quad's second triangle
      }
    }
  }
}
