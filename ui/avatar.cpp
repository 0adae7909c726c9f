// [SECTION] Settings and ranges
// [SECTION] Derived from a callsign
// [SECTION] Drawing
// [SECTION] Editor
#include "ui/avatar.h"

#include <span>

#include "common/config.h"
#include "common/translate.h"
#include "widgets/widgets.h"

namespace {

// These numbers are what the Config fields hold and also the positions of the names in
// editAvatar's lists, so an enum and its list must keep the same order.
enum Gender { Male = 0, Female = 1 };
enum Hair { ShortHair = 0, Spike = 1, LongHair = 2, Ponytail = 3, Bob = 4, Bald = 5 };
enum Accessory { NoAccessory = 0, Glasses = 1, Cap = 2, Headset = 3, Earrings = 4, HandheldRadio = 5 };
enum OuterWear { NoJacket = 0, Jacket = 1, Hoodie = 2, Vest = 3 };
// Skirt has to stay last: avatarFromCallsign leaves it out by choosing among the first two values.
enum LowerWear { Trousers = 0, Shorts = 1, Skirt = 2 };
enum Shoes { Sneakers = 0, Boots = 1, Sandals = 2 };

// ((i mod n) + n) mod n: any integer lands in 0..n-1.
int wrap(int index, int count) { return (index % count + count) % count; }

constexpr ImU32 kDark = 0xff1c1014;

}  // namespace

// [SECTION] Settings and ranges

Avatar avatarOf(const Config& c) {
  // Filled by position, so the order must be that of Avatar's members; two swapped fields would
  // still compile. Values are passed on as stored, in range or not.
  return {c.avatar_gender,      c.avatar_skin,     c.avatar_hair,       c.avatar_hairColor,
          c.avatar_accessory,   c.avatar_accColor, c.avatar_shirtColor, c.avatar_jacket,
          c.avatar_jacketColor, c.avatar_pants,    c.avatar_pantsColor, c.avatar_shoes,
          c.avatar_shoeColor};
}

// The fields are stored as given, without wrapping.
void setAvatar(Config& c, const Avatar& a) {
  c.avatar_gender = a.gender;
  c.avatar_skin = a.skin;
  c.avatar_hair = a.hair;
  c.avatar_hairColor = a.hairColor;
  c.avatar_accessory = a.accessory;
  c.avatar_accColor = a.accColor;
  c.avatar_shirtColor = a.shirtColor;
  c.avatar_jacket = a.jacket;
  c.avatar_jacketColor = a.jacketColor;
  c.avatar_pants = a.pants;
  c.avatar_pantsColor = a.pantsColor;
  c.avatar_shoes = a.shoes;
  c.avatar_shoeColor = a.shoeColor;
}

// Brings each field into range so that it can index its table or list. With twelve colours, 13
// becomes 1 and -1 becomes 11; a value in range stays, so wrapping twice changes nothing.
Avatar normalized(const Avatar& a) {
  const int colors = static_cast<int>(avatarColors.size());
  return {wrap(a.gender, kAvatarGenders),
          wrap(a.skin, static_cast<int>(skinColors.size())),
          wrap(a.hair, kAvatarHairs),
          wrap(a.hairColor, colors),
          wrap(a.accessory, kAvatarAccessories),
          wrap(a.accColor, colors),
          wrap(a.shirtColor, colors),
          wrap(a.jacket, kAvatarJackets),
          wrap(a.jacketColor, colors),
          wrap(a.pants, kAvatarPants),
          wrap(a.pantsColor, colors),
          wrap(a.shoes, kAvatarShoes),
          wrap(a.shoeColor, colors)};
}

// [SECTION] Derived from a callsign

// A 32-bit FNV-1a hash of the call, then one step of the classic linear
// congruential generator per field, each field taking the high half of the
// state modulo its count (two lower wears: no skirt).
Avatar avatarFromCallsign(const std::string& callsign) {
  // The part from the dash on does not count: "N0CALL-9" and "N0CALL" give the same figure.
  // Without a dash find returns npos and substr keeps the whole call. Letter case does count, as
  // the bytes are hashed unchanged.
  const std::string base = callsign.substr(0, callsign.find('-'));
  if (base.empty()) return {Female, 0, Spike, 6, NoAccessory, 10, 8, Jacket, 7, Shorts, 6, Sandals, 9};

  uint32_t h = 2166136261u;
  // Read as unsigned: a negative char would be sign-extended and disturb the upper bits of the
  // hash too.
  for (unsigned char byte : base) {
    h ^= byte;
    h *= 16777619u;
  }
  auto next = [&h](int count) {
    // h is captured by reference, so each call moves the state on; unsigned overflow just wraps.
    // The low bits of such a generator repeat after a few steps, hence the high half. If that is
    // 25, a count of 12 gives 1.
    h = h * 1103515245u + 12345u;
    return static_cast<int>((h >> 16) % static_cast<uint32_t>(count));
  };
  Avatar a;
  // The order of these calls is part of the result: moving, adding or removing one gives the later
  // fields other numbers and changes the figures of known callsigns.
  a.gender = next(2);
  a.skin = next(5);
  a.hair = next(6);
  a.hairColor = next(12);
  a.accessory = next(6);
  a.accColor = next(12);
  a.shirtColor = next(12);
  a.jacket = next(4);
  a.jacketColor = next(12);
  a.pants = next(2);
  a.pantsColor = next(12);
  a.shoes = next(3);
  a.shoeColor = next(12);
  return a;
}

// [SECTION] Drawing

namespace {

// Filled cells (x0, y0)-(x1, y1) of the figure's grid.
struct Grid {
  ImDrawList* draw;
  ImVec2 origin;
  float unit;
  // Neighbouring cells share an edge, so they meet without a gap. With origin (100, 50) and unit
  // 4, cells (5, 17)-(8, 22) fill (120, 118)-(132, 138). Later calls paint over earlier ones,
  // which the functions below rely on.
  void cells(float x0, float y0, float x1, float y1, ImU32 color) const {
    draw->AddRectFilled(ImVec2(origin.x + x0 * unit, origin.y + y0 * unit),
                        ImVec2(origin.x + x1 * unit, origin.y + y1 * unit), color);
  }
};

// The colours of one figure.
struct Palette {
  ImU32 skin, hair, acc, shirt, jacket, pants, shoe;
};

void drawLowerWear(const Grid& g, const Avatar& a, const Palette& p, int left, int right) {
  if (a.pants == Skirt) {
    g.cells(6, 19, 7, 22, p.skin);
    g.cells(9, 19, 10, 22, p.skin);
    g.cells(left, 17, right, 18, p.pants);
    // The lower part is one cell wider on both sides, 4 to 12 for a torso of 5 to 11, and covers
    // the top row of the legs.
    g.cells(left - 1, 18, right + 1, 20, p.pants);
    return;
  }
  const int bottom = a.pants == Trousers ? 22 : 20;
  g.cells(5, 17, 8, bottom, p.pants);
  g.cells(8, 17, 11, bottom, scaleColor(p.pants, 0.85f));
  if (a.pants == Shorts) {
    g.cells(5, 20, 7, 22, p.skin);
    g.cells(9, 20, 11, 22, p.skin);
  }
}

// Has to run after drawLowerWear: boots start at row 20 and cover the last two rows of trousers,
// which reach row 22.
void drawShoes(const Grid& g, const Avatar& a, const Palette& p) {
  switch (a.shoes) {
    case Boots:
      g.cells(4, 20, 8, 24, p.shoe);
      g.cells(8, 20, 12, 24, p.shoe);
      g.cells(4, 23, 12, 24, scaleColor(p.shoe, 0.5f));
      break;
    case Sandals:
      g.cells(5, 22, 8, 23, p.skin);
      g.cells(8, 22, 11, 23, p.skin);
      g.cells(4, 23, 8, 24, p.shoe);
      g.cells(8, 23, 12, 24, p.shoe);
      break;
    default:  // sneakers
      g.cells(4, 22, 8, 24, p.shoe);
      g.cells(8, 22, 12, 24, p.shoe);
      g.cells(4, 23, 12, 24, 0xfff0f0f0);
      break;
  }
}

// Torso, arms, hands and the outer wear over them. left and right are the
// torso's edges, arm the left arm's outer edge.
void drawUpperBody(const Grid& g, const Avatar& a, const Palette& p, int left, int right, int arm) {
  const bool female = a.gender == Female;
  // Jacket and hoodie colour the arm down to the hand. Otherwise the arm is filled with shirt
  // first and rows 14 to 17 are then painted over with skin, which leaves a short sleeve.
  const bool sleeves = a.jacket == Jacket || a.jacket == Hoodie;
  g.cells(left, 11, right, 17, p.shirt);
  const ImU32 sleeve = sleeves ? p.jacket : p.shirt;
  g.cells(arm, 11, left, 17, sleeve);
  g.cells(right, 11, right + 2, 17, sleeve);
  if (!sleeves) {
    g.cells(arm, 14, left, 17, p.skin);
    g.cells(right, 14, right + 2, 17, p.skin);
  }
  g.cells(arm, 17, left, 18, p.skin);
  g.cells(right, 17, right + 2, 18, p.skin);

  if (a.jacket != NoJacket) {
    // The outer wear hangs open: q columns on each side with the shirt between. A torso of 8
    // columns shows 4 of shirt at q = 2 and 2 at q = 3; the female torso has 6, where q = 3 would
    // leave none.
    const int q = a.jacket == Hoodie && !female ? 3 : 2;
    g.cells(left, 11, left + q, 17, p.jacket);
    g.cells(right - q, 11, right, 17, p.jacket);
    if (a.jacket == Jacket) {
      const ImU32 lapel = scaleColor(p.jacket, 0.7f);
      g.cells(left + q, 11, left + q + 1, 12, lapel);
      g.cells(right - q - 1, 11, right - q, 12, lapel);
    } else if (a.jacket == Hoodie) {
      // Sized to leave one column free on either side: 6 to 10 on a torso of 5 to 11, and 5 to 11
      // on one of 4 to 12.
      const int pocket = female ? 4 : 6;
      g.cells(left + 1, 14, left + 1 + pocket, 16, scaleColor(p.jacket, 0.8f));
      g.cells(left, 10, left + 2, 12, p.jacket);
      g.cells(right - 2, 10, right, 12, p.jacket);
      g.cells(left + q, 11, left + q + 1, 14, 0xffebebeb);
    }
  }
  // Painted last so that the darker bottom row runs across shirt and outer wear alike.
  g.cells(left, 16, right, 17, scaleColor(a.jacket != NoJacket ? p.jacket : p.shirt, 0.7f));
}

void drawFace(const Grid& g, const Avatar& a, const Palette& p, bool blink) {
  // The neck reaches over the torso's top row, row 11, so the face has to be drawn after the body.
  g.cells(7, 10, 9, 12, scaleColor(p.skin, 0.85f));
  g.cells(5, 2, 11, 3, p.skin);
  g.cells(4, 3, 12, 9, p.skin);
  g.cells(5, 9, 11, 10, p.skin);
  g.cells(3, 5, 4, 7, p.skin);
  g.cells(12, 5, 13, 7, p.skin);

  if (blink) {
    const ImU32 lid = scaleColor(p.skin, 0.6f);
    g.cells(5, 6, 7, 7, lid);
    g.cells(9, 6, 11, 7, lid);
  } else {
    g.cells(6, 5, 7, 7, kDark);
    g.cells(9, 5, 10, 7, kDark);
  }
  if (a.gender == Female) {
    g.cells(5, 5, 6, 6, kDark);
    g.cells(10, 5, 11, 6, kDark);
    g.cells(7, 8, 9, 9, 0xff6450d2);
    g.cells(5, 7, 6, 8, 0xb48c8cf0);  // translucent cheeks
    g.cells(10, 7, 11, 8, 0xb48c8cf0);
  } else {
    g.cells(7, 8, 9, 9, scaleColor(p.skin, 0.55f));
  }
}

// Goes over the face. Long hair and the ponytail also need the part drawAvatar has already put
// behind the head.
void drawFrontHair(const Grid& g, const Avatar& a, const Palette& p) {
  const ImU32 c = p.hair;
  switch (a.hair) {
    case ShortHair:
      g.cells(5, 1, 11, 2, c);
      g.cells(4, 2, 12, 4, c);
      g.cells(4, 4, 5, 5, c);
      g.cells(11, 4, 12, 5, c);
      break;
    case Spike:
      g.cells(4, 2, 12, 4, c);
      g.cells(4, 0, 5, 2, c);
      g.cells(6, 1, 7, 2, c);
      g.cells(7, 0, 8, 2, c);
      g.cells(9, 1, 10, 2, c);
      g.cells(10, 0, 11, 2, c);
      g.cells(12, 1, 13, 3, c);
      g.cells(3, 2, 4, 4, c);
      break;
    case LongHair:
      g.cells(5, 1, 11, 2, c);
      g.cells(4, 2, 12, 4, c);
      g.cells(3, 3, 4, 11, c);
      g.cells(12, 3, 13, 11, c);
      g.cells(4, 4, 5, 5, c);
      break;
    case Ponytail:
      g.cells(5, 1, 11, 2, c);
      g.cells(4, 2, 12, 4, c);
      g.cells(4, 4, 6, 5, c);
      g.cells(12, 3, 13, 5, p.acc);  // the hair tie
      break;
    case Bob:
      g.cells(5, 1, 11, 2, c);
      g.cells(3, 2, 13, 4, c);
      g.cells(3, 4, 5, 9, c);
      g.cells(11, 4, 13, 9, c);
      g.cells(5, 4, 9, 5, c);
      break;
    default:  // bald: a shine
      g.cells(6, 3, 8, 4, 0x5affffff);
      break;
  }
}

void drawAccessory(const Grid& g, const Avatar& a, const Palette& p, bool headOnly) {
  const ImU32 c = p.acc;
  switch (a.accessory) {
    case Glasses:
      // The top bar hides the upper half of the open eyes in row 5. Columns 6 and 9 stay free in
      // row 6, so the lower half shows through.
      g.cells(5, 5, 8, 6, c);
      g.cells(8, 5, 11, 6, c);
      g.cells(5, 6, 6, 7, c);
      g.cells(7, 6, 8, 7, c);
      g.cells(8, 6, 9, 7, c);
      g.cells(10, 6, 11, 7, c);
      g.cells(4, 5, 5, 6, c);
      g.cells(11, 5, 12, 6, c);
      break;
    case Cap:
      g.cells(4, 0, 12, 1, c);
      // Crown and brim hide the hair above row 4, which works only because accessories are drawn
      // after it.
      g.cells(3, 1, 13, 3, c);
      g.cells(3, 3, 15, 4, scaleColor(c, 0.7f));
      g.cells(7, 1, 9, 2, 0xdcffffff);
      break;
    case Headset:
      g.cells(4, 0, 12, 1, c);
      g.cells(3, 1, 4, 5, c);
      g.cells(12, 1, 13, 5, c);
      g.cells(2, 4, 4, 8, c);
      g.cells(12, 4, 14, 8, c);
      g.cells(2, 8, 3, 10, kDark);
      g.cells(3, 9, 6, 10, kDark);
      g.cells(6, 9, 7, 10, c);
      break;
    case Earrings:
      g.cells(3, 7, 4, 9, c);
      g.cells(12, 7, 13, 9, c);
      break;
    case HandheldRadio:
      // The radio sits at the height of the hand, so it is left out when no body is drawn.
      if (headOnly) break;
      g.cells(13, 13, 16, 19, 0xff221e1e);
      g.cells(14, 9, 15, 13, 0xff221e1e);
      g.cells(14, 14, 15, 16, c);
      g.cells(13, 17, 15, 18, p.skin);
      break;
    default:
      break;
  }
}

}  // namespace

void drawAvatar(ImDrawList* draw, ImVec2 origin, float unit, const Avatar& avatar, bool blink,
                bool headOnly) {
  // The colour tables below are indexed with this copy, so a stored value outside their range can
  // still be drawn.
  const Avatar a = normalized(avatar);
  const Grid g{draw, origin, unit};
  const Palette p{skinColors[a.skin],         avatarColors[a.hairColor],   avatarColors[a.accColor],
                  avatarColors[a.shirtColor], avatarColors[a.jacketColor], avatarColors[a.pantsColor],
                  avatarColors[a.shoeColor]};
  const bool female = a.gender == Female;
  // The body is centred on column 8. With arms two columns wide it spans 3 to 13 for the female
  // figure and 2 to 14 for the male.
  const int left = female ? 5 : 4, right = female ? 11 : 12;  // the torso's edges
  const int arm = female ? 3 : 2;                             // the left arm's outer edge

  // Hair behind the head
  if (a.hair == LongHair) g.cells(3, 3, 13, female ? 14 : 12, scaleColor(p.hair, 0.75f));
  if (a.hair == Ponytail) g.cells(12, 4, 15, 12, scaleColor(p.hair, 0.8f));

  if (!headOnly) {
    drawLowerWear(g, a, p, left, right);
    drawShoes(g, a, p);
    drawUpperBody(g, a, p, left, right, arm);
  }
  drawFace(g, a, p, blink);
  drawFrontHair(g, a, p);
  drawAccessory(g, a, p, headOnly);
}

// [SECTION] Editor

namespace {

// A style combo whose item names are translated each frame.
bool styleCombo(const char* label, int* value, std::span<const char* const> keys) {
  // keys may hold at most 8 names; the longest list passed in has 6.
  const char* items[8];
  for (size_t i = 0; i < keys.size(); ++i) items[i] = tr(keys[i]);
  return labeledCombo(label, value, items, static_cast<int>(keys.size()));
}

}  // namespace

// Edits a wrapped copy and writes it back only after a change, so merely showing the editor leaves
// the stored numbers alone. The first edit then stores all fields in range.
bool editAvatar(Avatar& avatar) {
  static constexpr const char* kGenders[] = {"Male", "Female"};
  static constexpr const char* kHairs[] = {"Pendek", "Spike", "Panjang", "Kuncir", "Bob", "Botak"};
  static constexpr const char* kAccessories[] = {"Tidak ada", "Kacamata", "Topi",
                                                 "Headset",   "Anting",   "Handy talky"};
  static constexpr const char* kJackets[] = {"Tidak ada", "Jaket", "Hoodie", "Rompi"};
  static constexpr const char* kPants[] = {"Celana panjang", "Celana pendek", "Rok"};
  static constexpr const char* kShoes[] = {"Sneakers", "Boots", "Sandal"};

  // The editor shows what is drawn, whatever was stored.
  Avatar a = normalized(avatar);
  bool changed = false;
  ImGui::PushItemWidth(12 * ImGui::GetFontSize());
  // |= calls the widget whatever changed holds. With || a change would skip the widgets after it,
  // and they would be missing from that frame.
  changed |= styleCombo(tr("Gender"), &a.gender, kGenders);
  ImGui::TextUnformatted(tr("Warna kulit"));
  changed |= paletteSwatches("skin", skinColors, &a.skin);
  ImGui::SeparatorText(tr("Rambut"));
  changed |= styleCombo(tr("Model rambut"), &a.hair, kHairs);
  changed |= paletteSwatches("hair", avatarColors, &a.hairColor);
  ImGui::SeparatorText(tr("Aksesoris"));
  changed |= styleCombo(tr("Aksesoris"), &a.accessory, kAccessories);
  changed |= paletteSwatches("acc", avatarColors, &a.accColor);
  ImGui::SeparatorText(tr("Kaus"));
  changed |= paletteSwatches("shirt", avatarColors, &a.shirtColor);
  ImGui::SeparatorText(tr("Jaket"));
  changed |= styleCombo(tr("Model jaket"), &a.jacket, kJackets);
  changed |= paletteSwatches("jacket", avatarColors, &a.jacketColor);
  ImGui::SeparatorText(tr("Celana"));
  changed |= styleCombo(tr("Model celana"), &a.pants, kPants);
  changed |= paletteSwatches("pants", avatarColors, &a.pantsColor);
  ImGui::SeparatorText(tr("Sepatu"));
  changed |= styleCombo(tr("Model sepatu"), &a.shoes, kShoes);
  changed |= paletteSwatches("shoes", avatarColors, &a.shoeColor);
  ImGui::PopItemWidth();
  if (changed) avatar = a;
  return changed;
}
