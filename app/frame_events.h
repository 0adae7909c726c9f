// What the frame loop takes from SDL's events once ImGui's backend has seen
// them: a quit (SDL_QUIT, or the main window closed) and the files dropped
// on the window, which the next frame opens in the order they came.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

struct Ui;

struct FrameEvents {
  // One event of the window mainWindow (SDL_GetWindowID); a dropped file's
  // name is taken over and SDL's copy freed.
  void take(SDL_Event& event, Uint32 mainWindow);
  // With Core::mutex held, before Ui::draw: each dropped file through
  // Ui::openFile, oldest first; then none is left.
  void openDropped(Ui& ui);

  bool quit = false;
  std::vector<std::string> droppedFiles;
};
