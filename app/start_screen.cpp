#include "app/start_screen.h"

#include "engine/core.h"
#include "ui/ui.h"

void applyScreenBeforeStart(const std::string& screen, Core& core, Ui& ui) {
  if (screen == "main" || screen == "chat" || screen == "settings" || screen == "spectrum")
    core.config.setupDone = true;
  if (!screen.empty() && screen != "splash") ui.openingActive = false;
  if (screen == "spectrum") ui.openSpectrumTab = true;
}

void applyScreenAfterStart(const std::string& screen, Core& core, Ui& ui) {
  if (screen == "settings") {
    ui.settingsOpen = true;
    ui.settings = core.config;
  }
}
