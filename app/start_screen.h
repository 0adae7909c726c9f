// "--screen": the screen the station starts on, for documentation pictures.
// "main", "chat", "settings" and "spectrum" skip the first-run wizard (the
// live setting setupDone goes on and is saved with the settings); every
// screen but "splash" skips the opening; an unknown name only does that.
// "chat" opens the chat with the demo station DEMO4-7.
// For pictures of every page, "settings-N" opens the settings on tab N
// (0..7) and "wizard-N" shows the first-run wizard on step N (0..2) while
// the first run is not done.
#pragma once

#include <string>

struct Core;
struct Ui;

// Before the engine may start (after Ui::init); Core::mutex held.
void applyScreenBeforeStart(const std::string& screen, Core& core, Ui& ui);
// After the engine started or stayed stopped; Core::mutex held.
void applyScreenAfterStart(const std::string& screen, Core& core, Ui& ui);
