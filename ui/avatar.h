// The pixel-art character: the operator's own, designed in the first-run
// wizard or the settings window and kept in the settings as 13 numbers, and
// one derived from the callsign for every other station, so that the same
// call always shows the same figure. Drawn with filled rectangles on an
// ImGui draw list on a grid of 16 x 24 cells; no picture is stored.
//
// Any stored number is valid: every field is taken modulo its number of
// shapes or colours (with a non-negative result), so a hand-edited
// config.json never indexes outside a table. Interface thread.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <string>

struct Config;

// The 13 numbers, in the order of the settings' avatar_* keys.
struct Avatar {
  int gender = 0;     // 0 male, 1 female
  int skin = 0;       // index into skinColors
  int hair = 0;       // 0 short, 1 spike, 2 long, 3 ponytail, 4 bob, 5 bald
  int hairColor = 0;  // index into avatarColors, as every *Color field
  int accessory = 0;  // 0 none, 1 glasses, 2 cap, 3 headset, 4 earrings, 5 handheld radio
  int accColor = 0;
  int shirtColor = 0;
  int jacket = 0;  // outer wear: 0 none, 1 jacket, 2 hoodie, 3 vest
  int jacketColor = 0;
  int pants = 0;  // 0 long trousers, 1 shorts, 2 skirt
  int pantsColor = 0;
  int shoes = 0;  // 0 sneakers, 1 boots, 2 sandals
  int shoeColor = 0;

  bool operator==(const Avatar&) const = default;
};

// Number of shapes of each style field.
inline constexpr int kAvatarGenders = 2;
inline constexpr int kAvatarHairs = 6;
inline constexpr int kAvatarAccessories = 6;
inline constexpr int kAvatarJackets = 4;
inline constexpr int kAvatarPants = 3;
inline constexpr int kAvatarShoes = 3;

// Packed colours 0xAABBGGRR: the palette of hair, clothes and accessories,
// and the skin tones.
inline constexpr std::array<uint32_t, 12> avatarColors = {
    0xff282323, 0xff28466e, 0xff50bee6, 0xff373cc8, 0xff2882eb, 0xff50a03c,
    0xffb4aa32, 0xffbe5a3c, 0xff64372d, 0xffb4508c, 0xffa06ee6, 0xfff0ebeb,
};
inline constexpr std::array<uint32_t, 5> skinColors = {
    0xffc4e0ff, 0xff96c0f0, 0xff6996cd, 0xff486ca0, 0xff304264,
};

// The avatar_* settings of a record, and back.
Avatar avatarOf(const Config& config);
void setAvatar(Config& config, const Avatar& avatar);

// Every field brought into its range (modulo its count, never negative).
Avatar normalized(const Avatar& avatar);

// The character of a callsign: the same for every SSID of a call (the text
// before the first "-"), different for upper and lower case; a fixed
// character when there is no call before the "-". Derived characters never
// wear the skirt.
Avatar avatarFromCallsign(const std::string& callsign);

// Draws the figure with its top-left corner at origin, unit pixels per cell;
// blink closes the eyes, headOnly leaves out everything below the neck and
// the handheld radio.
void drawAvatar(ImDrawList* draw, ImVec2 origin, float unit, const Avatar& avatar, bool blink, bool headOnly);

// The editor: style combos and colour swatches. True when anything changed
// in this frame.
bool editAvatar(Avatar& avatar);
