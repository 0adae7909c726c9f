/*
 * Runs the widget helpers through ImGui frames and checks both what was drawn and what was stored.
 * A case puts its widget calls in a callback, lets ImGuiDriver run frames and feed in clicks, keys
 * and characters, then finds the drawn items and texts by label. The Widgets fixture wraps the
 * callback in one window, while the Windows cases open their own on a 1280 by 800 display.
 * Callbacks run frame after frame and capture the case's locals by reference, so a widget's return
 * value is gathered with |= or a counter.
 */
#include "widgets/widgets.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "tests/support/imgui_driver.h"

namespace {

constexpr const char* kWindow = "test";

// One window at a fixed place and width, holding whatever the case draws.
struct Widgets : testing::Test {
  ImGuiDriver ui;
  float windowWidth = 600;
  // Must be set before frames run: calling an empty std::function throws.
  std::function<void()> body;

  void SetUp() override {
    ui.draw = [this] {
      // Position and size are imposed anew each frame, so a change of windowWidth shows at the
      // next one.
      ImGui::SetNextWindowPos(ImVec2(10, 10));
      ImGui::SetNextWindowSize(ImVec2(windowWidth, 500));
      ImGui::Begin(kWindow, nullptr, ImGuiWindowFlags_NoDecoration);
      body();
      ImGui::End();
    };
  }
  // CalcTextSize needs the current font, which ImGui sets when a frame begins, so this is called
  // from within body.
  float textWidth(const char* text) { return ImGui::CalcTextSize(text).x; }
  float inner() { return ImGui::GetStyle().ItemInnerSpacing.x; }
};

// Where a label was drawn against its control.
bool beside(const DrawnText& label, const DrawnItem& control) {
  // Starting exactly at the control's right edge counts as beside. The vertical spans need only
  // overlap, as text and field may differ in height.
  return label.min.x >= control.max.x && label.min.y < control.max.y && label.max.y > control.min.y;
}
bool above(const DrawnText& label, const DrawnItem& control) { return label.max.y <= control.min.y; }

TEST_F(Widgets, LabelBesideWhenItFitsExactlyAboveWhenOnePixelShort) {
  char buffer[32] = "";
  for (float shortBy : {0.0f, 1.0f}) {
    body = [&] {
      float available = ImGui::GetContentRegionAvail().x;
      // With shortBy 0 the field, the gap and the label fill the line exactly. Say 584 pixels are
      // available, the label takes 63 and the gap 4: the field gets 517 and the label fits, but at
      // 518 it must move above.
      ImGui::PushItemWidth(available - textWidth("Port KISS") - inner() + shortBy);
      labeledInputText("Port KISS", buffer, sizeof buffer);
      ImGui::PopItemWidth();
    };
    ui.frames(2);
    const DrawnItem* field = ui.find("Port KISS");
    const DrawnText* label = ui.findText("Port KISS");
    ASSERT_TRUE(field && label) << shortBy;
    if (shortBy == 0)
      EXPECT_TRUE(beside(*label, *field));
    else
      EXPECT_TRUE(above(*label, *field));
  }
}

// The edit goes on through a resize that moves the label above the field
// and back beside it.
TEST_F(Widgets, NarrowingWhileEditingKeepsTheEdit) {
  char buffer[32] = "";
  body = [&] {
    ImGui::PushItemWidth(200);
    labeledInputText("Komentar beacon", buffer, sizeof buffer);
    ImGui::PopItemWidth();
  };
  ui.frames();
  ASSERT_TRUE(ui.type("Komentar beacon", "ab"));
  EXPECT_TRUE(beside(*ui.findText("Komentar beacon"), *ui.find("Komentar beacon")));

  // A 200 pixel field leaves less than 20 pixels of this window for the label.
  windowWidth = 220;
  ui.frames();
  // No click comes before this character: it reaches the buffer only if the field is still being
  // edited after the label moved. A field whose ImGui ID changed with the layout would have lost
  // the edit.
  ImGui::GetIO().AddInputCharactersUTF8("c");
  ui.frames();
  EXPECT_TRUE(above(*ui.findText("Komentar beacon"), *ui.find("Komentar beacon")));

  windowWidth = 600;
  ui.frames();
  ImGui::GetIO().AddInputCharactersUTF8("d");
  ui.frames();
  EXPECT_TRUE(beside(*ui.findText("Komentar beacon"), *ui.find("Komentar beacon")));
  EXPECT_STREQ(buffer, "abcd");
}

TEST_F(Widgets, HiddenLabelDrawsNoTextAndTakesTheWidthThatIsThere) {
  char buffer[32] = "xyz";
  for (float wanted : {150.0f, 5000.0f}) {
    float available = 0;
    body = [&] {
      available = ImGui::GetContentRegionAvail().x;
      ImGui::PushItemWidth(wanted);
      labeledInputText("##filter", buffer, sizeof buffer);
      ImGui::PopItemWidth();
    };
    ui.frames(2);
    const DrawnItem* field = ui.find("##filter");
    ASSERT_TRUE(field);
    EXPECT_FLOAT_EQ(field->max.x - field->min.x, std::min(available, wanted));
    EXPECT_FALSE(ui.shows("filter"));
    EXPECT_TRUE(ui.shows("xyz"));
  }
}

TEST_F(Widgets, InputStringCutsToWholeCharactersWithin255Bytes) {
  struct Case {
    std::string text;
    std::string shown;  // what the buffer holds
  } cases[] = {
      {std::string(300, 'a'), std::string(255, 'a')},
      // "é" would end at byte 256: the cut goes before it.
      {std::string(254, 'a') + "\xc3\xa9" + std::string(44, 'b'), std::string(254, 'a')},
      {"short", "short"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    bool changed = false;
    body = [&] { changed |= inputString("Komentar", &text); };
    ui.frames();
    EXPECT_FALSE(changed);
    EXPECT_EQ(text, c.text) << "nothing is stored without an edit";
    // An edit: the last character goes.
    ASSERT_TRUE(ui.click("Komentar"));
    ui.press(ImGuiKey_End);
    ui.press(ImGuiKey_Backspace);
    EXPECT_TRUE(changed);
    // The edit stores the shortened buffer: 300 bytes become 255 and then 254 after Backspace, the
    // text with "é" ends at 253, and "short" becomes "shor".
    EXPECT_EQ(text, c.shown.substr(0, c.shown.size() - 1));
    // ImGui's text field answers Escape by restoring the text the edit began with, so this comes
    // after the comparison. It also ends the edit before the next case uses the same label.
    ui.press(ImGuiKey_Escape);
  }
}

TEST_F(Widgets, TabBarSkipsEmptyNamesAndSelectsOnClick) {
  const char* names[] = {"", "Bravo", "Charlie"};
  int selected = 0;
  body = [&] { tabBar("tabs", names, &selected); };
  ui.frames();
  EXPECT_TRUE(ui.find("Bravo"));
  EXPECT_TRUE(ui.find("Charlie"));
  // Bravo is the first button of the row: the hidden tab takes no place.
  EXPECT_FLOAT_EQ(ui.find("Bravo")->min.x, 10 + ImGui::GetStyle().WindowPadding.x);
  // Neither shown tab is the selected one: no underline anywhere.
  ImU32 accent = ImGui::GetColorU32(ImGuiCol_CheckMark);
  // The underline is not looked up as an item but in the vertices of the last rendered frame:
  // accent coloured, within the tab's width and in its bottom two pixels.
  auto underlined = [&](const DrawnItem& tab) {
    for (int l = 0; l < ImGui::GetDrawData()->CmdListsCount; ++l)
      for (const ImDrawVert& v : ImGui::GetDrawData()->CmdLists[l]->VtxBuffer)
        if (v.col == accent && v.pos.x >= tab.min.x && v.pos.x <= tab.max.x && v.pos.y >= tab.max.y - 2 &&
            v.pos.y <= tab.max.y)
          return true;
    return false;
  };
  EXPECT_FALSE(underlined(*ui.find("Bravo")));
  EXPECT_FALSE(underlined(*ui.find("Charlie")));
  // Both fit on one line.
  EXPECT_EQ(ui.find("Bravo")->min.y, ui.find("Charlie")->min.y);

  ASSERT_TRUE(ui.click("Bravo"));
  // The index counts the hidden name too, so Bravo is 1 although it comes first on screen.
  EXPECT_EQ(selected, 1);
  EXPECT_TRUE(underlined(*ui.find("Bravo")));
  EXPECT_FALSE(underlined(*ui.find("Charlie")));
}

TEST_F(Widgets, TabBarWrapsWhereNarrow) {
  const char* names[] = {"Mode & Radio", "Radio CAT", "Stasiun saya", "Digipeater"};
  int selected = 0;
  body = [&] { tabBar("tabs", names, &selected); };
  windowWidth = 180;
  ui.frames(2);
  for (const char* name : names) {
    const DrawnItem* tab = ui.find(name);
    ASSERT_TRUE(tab) << name;
    EXPECT_LE(tab->max.x, 10 + windowWidth) << name << " runs out of the window";
  }
  EXPECT_GT(ui.find("Digipeater")->min.y, ui.find("Mode & Radio")->min.y);
}

TEST_F(Widgets, NarrowCheckboxLabelToggles) {
  bool value = false;
  int changes = 0;
  const char* label = "Beacon otomatis via APRS-IS setiap interval";
  // Adds up over the frames, so a click that reported its change in two frames would be noticed.
  body = [&] { changes += labeledCheckbox(label, &value); };
  windowWidth = 150;
  ui.frames(2);
  ImVec2 text;
  ASSERT_TRUE(ui.textCentre("Beacon", text));
  ui.clickAt(text);
  EXPECT_TRUE(value);
  EXPECT_EQ(changes, 1);
  ui.click(label);  // the box itself
  EXPECT_FALSE(value);
  EXPECT_EQ(changes, 2);
}

TEST_F(Widgets, SlidersClampWhatIsTyped) {
  int fontSize = 14;
  float floor = -90;
  body = [&] {
    ImGui::PushItemWidth(200);
    labeledSliderInt("Ukuran font", &fontSize, 11, 32);
    labeledSliderFloat("Spektrum floor", &floor, -120, -30, "%.0f");
    ImGui::PopItemWidth();
  };
  ui.frames();
  // Ctrl+click turns a slider into a text field.
  struct Case {
    const char* label;
    const char* typed;
  } cases[] = {{"Ukuran font", "500"}, {"Spektrum floor", "-500"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ui.click(c.label, {}, ImGuiMod_Ctrl));
    // Three Backspaces empty either field: "-90" has three characters and "14" two, and one too
    // many does nothing.
    ui.press(ImGuiKey_Backspace);
    ui.press(ImGuiKey_Backspace);
    ui.press(ImGuiKey_Backspace);
    ImGui::GetIO().AddInputCharactersUTF8(c.typed);
    ui.frames();
    ui.press(ImGuiKey_Enter);
  }
  // 500 lies above 11 to 32 and stops at the top, -500 lies below -120 to -30 and stops at the
  // bottom.
  EXPECT_EQ(fontSize, 32);
  EXPECT_EQ(floor, -120);
}

TEST_F(Widgets, PortFieldsTakeOnlyPortNumbers) {
  struct Case {
    const char* typed;
    int port;
  } cases[] = {{"70000", 65535}, {"0", 1}, {"8001", 8001}};
  for (const Case& c : cases) {
    // Five digits, hence the five Backspaces below. Declared inside the loop, so each case starts
    // from the same port.
    int port = 14580;
    body = [&] {
      ImGui::PushItemWidth(150);
      labeledInputPort("Port KISS", &port);
      ImGui::PopItemWidth();
    };
    ui.frames();
    ASSERT_TRUE(ui.click("Port KISS"));
    ui.press(ImGuiKey_End);
    for (int i = 0; i < 5; ++i) ui.press(ImGuiKey_Backspace);
    ImGui::GetIO().AddInputCharactersUTF8(c.typed);
    ui.frames();
    ui.press(ImGuiKey_Enter);
    EXPECT_EQ(port, c.port) << c.typed;
  }
}

TEST_F(Widgets, SameLineOnlyWhileTheWidthFits) {
  for (float extra : {0.0f, 1.0f}) {
    body = [&] {
      ImGui::Button("Alpha");
      // After a button the cursor is at the start of the next line, so its x plus the available
      // width is the content's right edge. With that edge at 602, Alpha ending at 60 and a spacing
      // of 8, room is 534: this width still fits, 535 does not.
      float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
      float spacing = ImGui::GetStyle().ItemSpacing.x;
      float room = right - ImGui::GetItemRectMax().x - spacing;
      sameLineIfFits(room + extra);
      ImGui::Button("Beta");
    };
    ui.frames();
    bool sameLine = ui.find("Beta")->min.y == ui.find("Alpha")->min.y;
    EXPECT_EQ(sameLine, extra == 0) << extra;
  }
}

TEST_F(Widgets, HelpMarkerShowsItsTextWhenHovered) {
  body = [&] {
    ImGui::TextUnformatted("Passcode");
    helpMarker("-1 = hanya terima");
  };
  ui.frames();
  EXPECT_TRUE(ui.shows("Passcode (?)")) << "on the line of the text before it";
  EXPECT_FALSE(ui.shows("hanya terima"));
  ImVec2 marker;
  ASSERT_TRUE(ui.textCentre("(?)", marker));
  ui.hover(marker);
  ui.frames();
  EXPECT_TRUE(ui.shows("-1 = hanya terima"));
}

TEST_F(Widgets, PaletteSwatchClickSelects) {
  const uint32_t palette[] = {0xff282323, 0xff28466e, 0xff50bee6, 0xff373cc8};
  int index = 0;
  bool clicked = false;
  body = [&] { clicked |= paletteSwatches("hair", palette, &index); };
  ui.frames();
  // The swatches share the label "c", so they are told apart by drawing order and clicked by
  // position.
  std::vector<DrawnItem> swatches;
  for (const DrawnItem& item : ui.items)
    if (item.label == "c") swatches.push_back(item);
  ASSERT_EQ(swatches.size(), 4u);
  ui.clickAt(swatches[2].centre());
  EXPECT_TRUE(clicked);
  EXPECT_EQ(index, 2);
}

TEST(ScaleColor, ScalesRedGreenBlueAndKeepsAlpha) {
  // Channels as fractions of 255, times the factor, clamped, times 255 and
  // rounded: 0x80 -> 0x40 at 0.5 and 0xff at 2.
  EXPECT_EQ(scaleColor(0x7f204080, 0.5f), 0x7f102040u);
  // The bytes are alpha, blue, green and red: 0x20 and 0x40 double, while 0x80 would reach 0x100
  // and stops at 0xff.
  EXPECT_EQ(scaleColor(0x7f204080, 2.0f), 0x7f4080ffu);
  EXPECT_EQ(scaleColor(0xff123456, 0.0f), 0xff000000u);
}

struct Windows : testing::Test {
  ImGuiDriver ui{ImVec2(1280, 800)};
};

TEST_F(Windows, PlaceNextWindowCentresAndFitsTheWorkArea) {
  ImVec2 pos, size;
  ui.draw = [&] {
    // 2000 is wider than the display, so the width becomes 96 percent of 1280, or 1228.8; the
    // height of 300 fits and stays.
    placeNextWindow(2000, 300);
    ImGui::Begin("placed");
    pos = ImGui::GetWindowPos();
    size = ImGui::GetWindowSize();
    ImGui::End();
  };
  ui.frames(2);
  EXPECT_NEAR(size.x, 0.96f * 1280, 1);  // whole pixels
  EXPECT_FLOAT_EQ(size.y, 300);
  EXPECT_NEAR(pos.x + size.x / 2, 640, 1);
  EXPECT_NEAR(pos.y + size.y / 2, 400, 1);
}

TEST_F(Windows, KeepWindowInViewport) {
  struct Case {
    ImVec2 pos, size;
    // Where the window must end up: 1200 + 300 passes 1280, so x falls back to 1280 - 300 = 980. A
    // window larger than the area goes to 0, which keeps its top left corner in view.
    ImVec2 kept;
  } cases[] = {
      {{1200, 100}, {300, 200}, {980, 100}},  // partly off the right edge
      {{-50, -20}, {300, 200}, {0, 0}},       // off the top left
      {{500, 100}, {2000, 200}, {0, 100}},    // wider than the area
      {{100, 700}, {300, 900}, {100, 0}},     // taller than the area
      {{200, 200}, {300, 200}, {200, 200}},   // inside: stays
  };
  for (const Case& c : cases) {
    ImVec2 pos;
    bool first = true;
    ui.draw = [&] {
      // Placed on the first frame only: doing it again would undo the correction before the second
      // frame could show that it lasts.
      if (first) {
        ImGui::SetNextWindowPos(c.pos);
        ImGui::SetNextWindowSize(c.size);
      }
      first = false;
      ImGui::Begin("kept", nullptr, ImGuiWindowFlags_NoSavedSettings);
      keepWindowInViewport();
      ImGui::End();
      // A second Begin with the same name continues the same window, so this reads the position
      // after the correction.
      ImGui::Begin("kept");
      pos = ImGui::GetWindowPos();
      ImGui::End();
    };
    ui.frames(2);
    EXPECT_FLOAT_EQ(pos.x, c.kept.x) << c.pos.x << "," << c.pos.y;
    EXPECT_FLOAT_EQ(pos.y, c.kept.y) << c.pos.x << "," << c.pos.y;
  }
}

}  // namespace
