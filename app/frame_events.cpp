/*
 * Gathers quits and dropped files while events are polled, and holds the files until the interface
 * can open them.
 */
#include "app/frame_events.h"

#include "ui/ui.h"

void FrameEvents::take(SDL_Event& event, Uint32 mainWindow) {
  if (event.type == SDL_QUIT) quit = true;
  // Closing a window other than the main one does not quit.
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
      event.window.windowID == mainWindow)
    quit = true;
  if (event.type == SDL_DROPFILE && event.drop.file) {
    // Copies the name, so it must precede the free.
    droppedFiles.emplace_back(event.drop.file);
    SDL_free(event.drop.file);
    event.drop.file = nullptr;
  }
  // Dragged text opens nothing, but its copy is ours to free as well.
  if (event.type == SDL_DROPTEXT && event.drop.file) {
    SDL_free(event.drop.file);
    event.drop.file = nullptr;
  }
}

void FrameEvents::openDropped(Ui& ui) {
  for (const std::string& path : droppedFiles) ui.openFile(path);
  droppedFiles.clear();
}
