/*
 * Checks the character in three stages: the numbers derived from a callsign and their trip through
 * Config, the coloured cells drawAvatar fills, and the editor's answer to clicks. Drawing is
 * checked without a picture: drawnCells() runs frames through the ImGui driver, copies the
 * window's vertices and has those added by the figure turned back into cells, which the tests look
 * up by corners and colour. The drawing and editor tests start from plain() and change a few
 * fields, so a difference points to those fields.
 */
#include "ui/avatar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/config.h"
#include "common/translate.h"
#include "tests/support/imgui_driver.h"
#include "tests/ui/drawn_cells.h"
#include "widgets/widgets.h"

namespace {

// [SECTION] Derived from a callsign

// Worked out apart from the code (python3): FNV-1a of the call before the
// first "-", then per field h = h x 1103515245 + 12345 mod 2^32 and
// (h >> 16) mod 2, 5, 6, 12, 6, 12, 12, 4, 12, 2, 12, 3, 12.
TEST(AvatarFromCallsign, HandWorkedTable) {
  struct Case {
    const char* call;
    Avatar avatar;
  } cases[] = {
      {"YB0ABC", {1, 3, 5, 11, 0, 9, 10, 1, 7, 1, 11, 2, 5}},
      {"yb0abc", {1, 4, 4, 7, 2, 8, 5, 2, 6, 1, 8, 2, 11}},
      {"N0CALL", {1, 3, 0, 4, 4, 0, 0, 2, 11, 1, 8, 1, 8}},
      {"W1AW", {0, 0, 5, 1, 3, 6, 6, 3, 11, 1, 3, 2, 6}},
      {"JA1XYZ", {0, 4, 3, 5, 5, 4, 4, 2, 3, 0, 0, 1, 6}},
      {"JA1XYZ-9", {0, 4, 3, 5, 5, 4, 4, 2, 3, 0, 0, 1, 6}},
      {"A", {0, 0, 3, 3, 3, 1, 5, 0, 8, 0, 0, 1, 2}},
      {"9M2/ZZ", {1, 2, 4, 2, 3, 7, 0, 0, 0, 0, 6, 1, 10}},
      {"1001", {0, 1, 2, 10, 3, 2, 7, 1, 11, 0, 3, 0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(avatarFromCallsign(c.call), c.avatar) << c.call;
}

TEST(AvatarFromCallsign, SsidIgnoredCaseKeptEmptyCallFixed) {
  EXPECT_EQ(avatarFromCallsign("YB0ABC-7"), avatarFromCallsign("YB0ABC"));
  EXPECT_EQ(avatarFromCallsign("YB0ABC-15"), avatarFromCallsign("YB0ABC-"));
  EXPECT_NE(avatarFromCallsign("yb0abc"), avatarFromCallsign("YB0ABC"));
  // "-7" has nothing before its dash, so it counts as the empty call and must give the same
  // character as "".
  const Avatar fixed{1, 0, 1, 6, 0, 10, 8, 1, 7, 1, 6, 2, 9};
  EXPECT_EQ(avatarFromCallsign(""), fixed);
  EXPECT_EQ(avatarFromCallsign("-7"), fixed);
}

TEST(Avatar, SettingsRoundTrip) {
  Config config;
  EXPECT_EQ(avatarOf(config), (Avatar{0, 1, 0, 1, 0, 3, 5, 1, 7, 0, 8, 0, 0})) << "the settings' defaults";
  const Avatar a{1, 2, 3, 4, 5, 6, 7, 2, 9, 1, 11, 2, -4};
  setAvatar(config, a);
  // Read by its own name, since a round trip alone would also pass if both directions used the
  // same wrong field. The negative number shows that storing does not wrap it.
  EXPECT_EQ(config.avatar_shoeColor, -4);
  EXPECT_EQ(avatarOf(config), a);
}

// [SECTION] Drawing

constexpr float kUnit = 10;
// With this origin and a unit of 10, the cell corner (5, 1) lies at pixel (150, 60).
const ImVec2 kOrigin(100, 50);

// ImU32 colours are written alpha, blue, green, red from the top byte down: kLips is red d2, green
// 50, blue 64, opaque.
constexpr ImU32 kDark = 0xff1c1014;
constexpr ImU32 kRadio = 0xff221e1e;
constexpr ImU32 kLips = 0xff6450d2;
constexpr ImU32 kBaldShine = 0x5affffff;

// The cells one drawing of the figure fills.
std::vector<DrawnCell> drawnCells(const Avatar& avatar, bool blink = false, bool headOnly = false) {
  ImGuiDriver driver;
  std::vector<ImDrawVert> vertices;
  size_t from = 0;
  driver.draw = [&] {
    ImGui::Begin("figure");
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The window has already put vertices of its own in the list, such as its background; the
    // figure's begin here.
    from = list->VtxBuffer.Size;
    drawAvatar(list, kOrigin, kUnit, avatar, blink, headOnly);
    // Copied within the frame, because ImGui reuses the buffer for the next one. Each frame
    // replaces the copy, so the last one drawn counts.
    vertices.assign(list->VtxBuffer.begin(), list->VtxBuffer.end());
    ImGui::End();
  };
  driver.frames();
  return cellsOf(vertices, from, vertices.size(), kOrigin, kUnit);
}

// Male, short hair, no accessory, a jacket, long trousers, sneakers.
Avatar plain() { return {0, 1, 0, 1, 0, 3, 5, 1, 7, 0, 8, 0, 0}; }

TEST(DrawAvatar, ColoursWrapIntoTheirTables) {
  Avatar a = plain();
  // The table has 12 colours, so -1 must become 11 and 13 become 1. A bare % would leave -1
  // negative and index before the table.
  a.hairColor = -1;
  EXPECT_TRUE(hasCell(drawnCells(a), {5, 1, 11, 2, avatarColors[11]})) << "hair colour -1 draws colour 11";
  a.hairColor = 13;
  EXPECT_TRUE(hasCell(drawnCells(a), {5, 1, 11, 2, avatarColors[1]})) << "hair colour 13 draws colour 1";
  // There are five skin colours: 7 mod 5 = 2.
  a.skin = 7;
  EXPECT_TRUE(hasCell(drawnCells(a), {4, 3, 12, 9, skinColors[2]})) << "skin 7 draws skin colour 2";
}

// A hand-edited config.json may hold any number for a shape.
TEST(DrawAvatar, ShapesWrapIntoTheirRanges) {
  Avatar a = plain();
  // Each shape wraps by its own number of choices. Hair has 6, so 8 is 2 and -1 is 5; gender and
  // pants have 2, so 3 and -1 both become 1; accessory 11 mod 6 is 5.
  a.hair = 8;  // long
  EXPECT_TRUE(hasCell(drawnCells(a), {3, 3, 4, 11, avatarColors[1]}));
  a.hair = -1;  // bald
  EXPECT_TRUE(hasCell(drawnCells(a), {6, 3, 8, 4, kBaldShine}));
  a = plain();
  a.gender = 3;  // female
  EXPECT_TRUE(hasColor(drawnCells(a), kLips));
  a = plain();
  a.pants = -1;  // a skirt, over the male torso's width
  EXPECT_TRUE(hasCell(drawnCells(a), {3, 18, 13, 20, avatarColors[8]}));
  a.accessory = 11;  // the handheld radio
  EXPECT_TRUE(hasColor(drawnCells(a), kRadio));
}

TEST(DrawAvatar, TorsoAndArmsFollowTheFigure) {
  std::vector<DrawnCell> male = drawnCells(plain());
  EXPECT_TRUE(hasCell(male, {4, 11, 12, 17, avatarColors[5]})) << "torso in the shirt";
  EXPECT_TRUE(hasCell(male, {2, 11, 4, 17, avatarColors[7]})) << "jacket sleeves";
  EXPECT_TRUE(hasCell(male, {12, 11, 14, 17, avatarColors[7]}));

  Avatar female = plain();
  female.gender = 1;
  // Without a jacket the lower arms, from row 14 down, show skin instead of a sleeve.
  female.jacket = 0;
  std::vector<DrawnCell> cells = drawnCells(female);
  EXPECT_TRUE(hasCell(cells, {5, 11, 11, 17, avatarColors[5]}));
  EXPECT_TRUE(hasCell(cells, {3, 14, 5, 17, skinColors[1]})) << "bare forearms";
  EXPECT_TRUE(hasCell(cells, {11, 14, 13, 17, skinColors[1]}));
}

TEST(DrawAvatar, HeadOnlyStopsAtTheNeck) {
  Avatar a = plain();
  a.accessory = 5;  // the handheld radio is left out
  std::vector<DrawnCell> cells = drawnCells(a, false, true);
  // With no cells at all the loop below would pass without checking anything.
  ASSERT_FALSE(cells.empty());
  // The limit is 12 and not 11, where the torso starts, because the neck reaches one row further
  // down.
  for (const DrawnCell& c : cells) EXPECT_LE(c.y1, 12) << c.x0 << "," << c.y0 << "-" << c.x1 << "," << c.y1;
  EXPECT_FALSE(hasColor(cells, kRadio));
  EXPECT_TRUE(hasCell(cells, {7, 10, 9, 12, scaleColor(skinColors[1], 0.85f)})) << "the neck";

  a.accessory = 1;  // glasses are drawn
  EXPECT_TRUE(hasCell(drawnCells(a, false, true), {5, 5, 8, 6, avatarColors[3]}));
}

TEST(DrawAvatar, BlinkClosesTheEyesOfBothFigures) {
  // Skin colour 1 (f0, c0, 96) at 0.6, each channel + 0.5 truncated: (90, 73, 5a).
  const ImU32 lid = 0xff5a7390;
  for (int gender : {0, 1}) {
    SCOPED_TRACE(gender);
    Avatar a = plain();
    a.gender = gender;
    std::vector<DrawnCell> open = drawnCells(a);
    EXPECT_TRUE(hasCell(open, {6, 5, 7, 7, kDark}));
    EXPECT_TRUE(hasCell(open, {9, 5, 10, 7, kDark}));
    EXPECT_FALSE(hasColor(open, lid));
    std::vector<DrawnCell> closed = drawnCells(a, true);
    // A lid is two units wide and one high, on the lower row of the eye only, so it cannot be
    // mistaken for the open eye's cell.
    EXPECT_TRUE(hasCell(closed, {5, 6, 7, 7, lid}));
    EXPECT_TRUE(hasCell(closed, {9, 6, 11, 7, lid}));
    EXPECT_FALSE(hasCell(closed, {6, 5, 7, 7, kDark}));
  }
}

// [SECTION] Editor

struct Editor : testing::Test {
  ImGuiDriver driver;
  Avatar avatar = plain();
  bool changed = false;

  void SetUp() override {
    driver.draw = [this] {
      ImGui::Begin("editor");
      // editAvatar stands first so that it runs in every frame; after "changed ||" it would be
      // skipped once the flag is set. The flag stays set over the later frames of a click, until a
      // test clears it.
      changed = editAvatar(avatar) || changed;
      ImGui::End();
    };
    // Lookups and clicks go by the items of a drawn frame, so the editor is drawn before the test
    // body runs.
    driver.frames(2);
  }
  // The swatches are invisible buttons "c": skin (5), hair (12), acc (12) ...
  const DrawnItem* swatch(size_t index) {
    // All swatches share one label, so they can only be told apart by their order of drawing; a
    // new row placed before another shifts the indexes after it.
    std::vector<const DrawnItem*> found;
    for (const DrawnItem& item : driver.items)
      if (item.label == "c") found.push_back(&item);
    return index < found.size() ? found[index] : nullptr;
  }
};

TEST_F(Editor, CombosAndSwatchesChangeTheCharacter) {
  ASSERT_TRUE(driver.clickText(tr("Pendek")));  // the hair style combo shows its choice
  ASSERT_TRUE(driver.click(tr("Bob")));
  EXPECT_EQ(avatar.hair, 4);
  EXPECT_TRUE(changed);

  changed = false;
  // The five skin swatches come first, so index 8 is hair colour 3.
  const DrawnItem* hairSwatch = swatch(5 + 3);
  ASSERT_TRUE(hairSwatch);
  driver.clickAt(hairSwatch->centre());
  EXPECT_EQ(avatar.hairColor, 3);
  EXPECT_TRUE(changed);
  const Avatar expected{0, 1, 4, 3, 0, 3, 5, 1, 7, 0, 8, 0, 0};
  EXPECT_EQ(avatar, expected) << "nothing else moved";
}

TEST_F(Editor, StoredNumbersOutOfRangeShowWhatIsDrawn) {
  avatar.hair = 8;     // long
  // With four jacket choices, -1 wraps to 3, the last one.
  avatar.jacket = -1;  // vest
  driver.frames(2);
  EXPECT_TRUE(driver.shows(tr("Panjang")));
  EXPECT_TRUE(driver.shows(tr("Rompi")));
  EXPECT_FALSE(changed) << "showing is no change";
  // The combo shows the wrapped choice but must leave the stored 8 alone until the user picks
  // something.
  EXPECT_EQ(avatar.hair, 8);
}

}  // namespace
