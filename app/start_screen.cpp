/*
 * Turns one screen name into state on the core and the interface, in two passes around the engine
 * start. The first settles the setup flag, the opening and the wizard step; the second opens a
 * chat or the settings, which needs core.config as it stands after the start.
 */
#include "app/start_screen.h"

#include <string_view>

#include "engine/core.h"
#include "ui/ui.h"

namespace {

constexpr int kSettingsTabs = 8;
constexpr int kWizardSteps = 3;

// The page of "prefix-N" with N a single digit below count; -1 otherwise.
int pageOf(std::string_view screen, std::string_view prefix, int count) {
  // Checking the size first keeps the index below in range. It also rejects two digits:
  // "settings-12" gives -1.
  if (screen.size() != prefix.size() + 2 || !screen.starts_with(prefix) || screen[prefix.size()] != '-')
    return -1;
  int page = screen.back() - '0';
  return page >= 0 && page < count ? page : -1;
}

bool isSettings(const std::string& screen) {
  return screen == "settings" || pageOf(screen, "settings", kSettingsTabs) >= 0;
}

}  // namespace

void applyScreenBeforeStart(const std::string& screen, Core& core, Ui& ui) {
  if (screen == "main" || screen == "chat" || isSettings(screen) || screen == "spectrum")
    core.config.setupDone = true;
  if (!screen.empty() && screen != "splash") ui.openingActive = false;
  if (screen == "spectrum") ui.openSpectrumTab = true;
  if (int step = pageOf(screen, "wizard", kWizardSteps); step >= 0) ui.wizardStep = step;
}

void applyScreenAfterStart(const std::string& screen, Core& core, Ui& ui) {
  if (screen == "chat") ui.openChat("DEMO4-7");  // one of the demo stations
  if (isSettings(screen)) {
    ui.settingsOpen = true;
    ui.settings = core.config;
    // Plain "settings" gives -1 here, which leaves the current tab alone.
    if (int tab = pageOf(screen, "settings", kSettingsTabs); tab >= 0) ui.settingsTab = tab;
  }
}
