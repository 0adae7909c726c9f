// The seven colour themes. A theme is a name and sixteen packed colours
// (0xAABBGGRR, ImGui's order), called c0 to c15. applyTheme writes ten of
// them into ImGui's style; the panels and the map read the others (and some
// of the ten) through currentTheme() for their state and traffic colours:
//   c1 map canvas and spectrum background   c7 text            c8 dim text
//   c9 accent and caution                   c10 good, heard on RF
//   c11 digipeated                          c12 error or bad   c13 from APRS-IS
//   c14, c15 fill and border of the chat's dialog box
// Interface thread only.
#pragma once

#include <cstdint>

struct Theme {
  const char* name;     // shown untranslated in the theme lists
  uint32_t colors[16];  // c0 to c15, all opaque
};

inline constexpr int kThemeCount = 7;

// The colours that code reads by hand, by role (indexes into Theme::colors).
enum ThemeRole : int {
  kWindowColor = 0,       // window background; the waterfall's lowest stop
  kCanvasColor = 1,       // map canvas and spectrum background
  kFrameColor = 2,        // frames; the spectrum's grid
  kButtonColor = 4,       // buttons; the waterfall's second stop
  kTextColor = 7,         // text drawn by hand
  kDimColor = 8,          // dim text
  kAccentColor = 9,       // accent and caution: sent, connecting, notes
  kGoodColor = 10,        // good: heard on RF, connected
  kDigipeatedColor = 11,  // heard through digipeaters
  kBadColor = 12,         // errors and failures
  kFromIsColor = 13,      // from APRS-IS
  kDialogFillColor = 14,  // the chat's dialog box
  kDialogBorderColor = 15,
};

// The row for index clamped to 0..6.
const Theme& themeAt(int index);
// The row last applied with applyTheme (row 0 before the first call).
const Theme& currentTheme();
// The current theme's colour of a role, packed.
inline uint32_t themeColor(ThemeRole role) { return currentTheme().colors[role]; }
// Clamps index to 0..6, makes it the current theme and sets ImGui's style
// colours from it over ImGui's dark colour set, so no colour of an earlier
// theme stays behind. Sizes and borders are left alone.
void applyTheme(int index);
