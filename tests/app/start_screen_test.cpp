/*
 * Takes screen names through the before-start and after-start steps on fresh objects and compares
 * the resulting flags of the config and the user interface with a table. Unknown or malformed
 * names end with the same flags as plain "wizard": setup not done, no opening, step 0.
 */
#include "app/start_screen.h"

#include <gtest/gtest.h>

#include "engine/core.h"
#include "map/tiles.h"
#include "ui/ui.h"

namespace {

TEST(StartScreen, Screens) {
  struct Case {
    const char* screen;
    bool setupDone, openingActive, spectrumTab, settingsOpen;
    int settingsTab = 0, wizardStep = 0;
    const char* chatPeer = "";  // empty: the chat stays closed
  } cases[] = {
      {"", false, true, false, false},
      {"main", true, false, false, false},
      {"chat", true, false, false, false, 0, 0, "DEMO4-7"},
      {"settings", true, false, false, true},
      {"spectrum", true, false, true, false},
      {"splash", false, true, false, false},
      {"wizard", false, false, false, false},
      {"MAIN", false, false, false, false},
      // Pages for pictures: a tab of the settings, a step of the wizard.
      {"settings-0", true, false, false, true, 0},
      {"settings-7", true, false, false, true, 7},
      {"settings-8", false, false, false, false},
      {"settings-", false, false, false, false},
      {"settings-12", false, false, false, false},
      {"wizard-2", false, false, false, false, 0, 2},
      {"wizard-3", false, false, false, false},
      {"wizard-x", false, false, false, false},
  };
  // The numbered rows pin the upper ends: "settings-7" opens tab 7 while "settings-8" and the
  // two-digit "settings-12" open nothing, and "wizard-2" sets step 2 while "wizard-3" leaves step
  // 0.
  for (const Case& c : cases) {
    Core core;
    Tiles tiles;
    Ui ui(core, tiles);
    // Set before the two calls, so the settings copy compared below has a value to carry over.
    core.config.callsign = "YB0XYZ";
    applyScreenBeforeStart(c.screen, core, ui);
    applyScreenAfterStart(c.screen, core, ui);
    EXPECT_EQ(core.config.setupDone, c.setupDone) << c.screen;
    EXPECT_EQ(ui.openingActive, c.openingActive) << c.screen;
    EXPECT_EQ(ui.openSpectrumTab, c.spectrumTab) << c.screen;
    EXPECT_EQ(ui.settingsOpen, c.settingsOpen) << c.screen;
    EXPECT_EQ(ui.settingsTab, c.settingsTab) << c.screen;
    EXPECT_EQ(ui.wizardStep, c.wizardStep) << c.screen;
    EXPECT_EQ(ui.chatOpen, *c.chatPeer != '\0') << c.screen;
    EXPECT_EQ(ui.chatPeer, c.chatPeer) << c.screen;
    if (c.settingsOpen) {
      EXPECT_EQ(ui.settings, core.config) << "the settings window edits a fresh copy";
    }
  }
}

}  // namespace
