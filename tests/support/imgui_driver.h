// Interface tests without a window: a Dear ImGui context with no backend,
// frames run by the test, and mouse, key and text input posted the way the
// SDL backend posts them. Items are found by label through Dear ImGui's test
// hooks (imgui_hooks.h); the text a frame drew is read back from the glyphs
// in its draw lists, so hand-drawn text counts as well as widgets, at any
// window font scale.
//
//   ImGuiDriver ui;
//   ui.draw = [&] { ImGui::Begin("w"); if (ImGui::Button("Kirim")) sent = true; ImGui::End(); };
//   ui.frames();
//   ui.click("Kirim");
#pragma once

#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/imgui_hooks.h"

// One line of one text as drawn.
struct DrawnText {
  std::string text;  // UTF-8; a space wherever the pen moved by spaces
  ImVec2 min, max;   // screen rectangle of its glyphs
  struct Glyph {
    size_t offset;  // of its first byte in text
    float minX, maxX;
    ImU32 color;  // 0xAABBGGRR
  };
  std::vector<Glyph> glyphs;
};

struct ImGuiDriver {
  // A fresh context with ImGui's built-in font at 13 pixels.
  explicit ImGuiDriver(ImVec2 displaySize = ImVec2(1280, 800));
  ~ImGuiDriver();
  ImGuiDriver(const ImGuiDriver&) = delete;
  ImGuiDriver& operator=(const ImGuiDriver&) = delete;

  // One frame's interface, called between NewFrame and Render.
  std::function<void()> draw;

  // Runs frames of draw, 1/60 s each.
  void frames(int count = 1);
  // Sets the interface clock (ImGui's time) that the next frame sees; the
  // frames after it move on by 1/60 s each.
  void setTime(double seconds);

  // The item of the last frame with this label: its whole label, its visible
  // text (before "##") or its identity (after "###"); within window or its
  // child windows when given. Null when there is none.
  const DrawnItem* find(std::string_view label, std::string_view window = {}) const;
  // Moves the mouse onto the item's centre, presses and releases the left
  // button with the modifiers held (ImGuiMod_Ctrl ...), running the frames
  // that takes. False when there is no such item.
  bool click(std::string_view label, std::string_view window = {}, ImGuiKeyChord modifiers = 0);
  // The same at a screen position.
  void clickAt(ImVec2 pos, ImGuiKeyChord modifiers = 0);
  // A right click at a screen position, with the frames before it that an
  // item needs to count as hovered and the frames after it that a popup it
  // opens needs to be measured and shown.
  void rightClickAt(ImVec2 pos);
  // The same on the first place text was drawn in the last frame (a combo
  // reports no label to the hooks: it is clicked on the preview it shows).
  // False when the text was not drawn.
  bool clickText(std::string_view text);
  // Clicks the field and types text into it; Enter is not pressed. False
  // when there is no such item or it did not take the keyboard.
  bool type(std::string_view label, std::string_view text, std::string_view window = {});
  // The same over what the field holds (selected with ctrl+A first).
  bool replace(std::string_view label, std::string_view text, std::string_view window = {});
  // Presses and releases a key, a frame each.
  void press(ImGuiKey key);
  // Moves the mouse to pos, for one frame.
  void hover(ImVec2 pos);

  // The first text run of the last frame that contains text; null when none.
  const DrawnText* findText(std::string_view text) const;
  bool shows(std::string_view text) const { return findText(text) != nullptr; }
  // The centre of the first place text was drawn in the last frame; false
  // when it was not drawn.
  bool textCentre(std::string_view text, ImVec2& centre) const;
  // The colour of the first glyph of the first place text was drawn in the
  // last frame; 0 when it was not drawn.
  ImU32 textColor(std::string_view text) const;

  std::vector<DrawnItem> items;  // the last frame's items, in order
  std::vector<DrawnText> texts;  // the last frame's text runs, in drawing order
  ImGuiContext* context = nullptr;

 private:
  // Clicks the item; true when it then holds the keyboard.
  bool focus(std::string_view label, std::string_view window);
  void readTexts();
};
