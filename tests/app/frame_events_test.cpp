// The frame loop's events as SDL hands them over: the quits, and files
// dropped on the window opened by the next frame in the order dropped, each
// as a person's own open (a layer load fitted into view, or DTED data).
#include "app/frame_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core.h"
#include "map/tiles.h"
#include "tests/support/temp_dir.h"
#include "ui/ui.h"

namespace {

constexpr Uint32 kMainWindow = 7;

SDL_Event windowEvent(Uint32 window, Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window;
  event.window.event = what;
  return event;
}

// What SDL hands over for a drop: a copy of the text that the receiver frees.
SDL_Event drop(Uint32 type, const std::string& text) {
  SDL_Event event{};
  event.type = type;
  event.drop.file = SDL_strdup(text.c_str());
  event.drop.windowID = kMainWindow;
  return event;
}

TEST(FrameEvents, QuitOrCloseOfTheMainWindowEndsTheLoop) {
  struct Case {
    const char* what;
    SDL_Event event;
    bool quit;
  } cases[] = {
      {"SDL_QUIT",
       [] {
         SDL_Event e{};
         e.type = SDL_QUIT;
         return e;
       }(),
       true},
      {"the main window closed", windowEvent(kMainWindow, SDL_WINDOWEVENT_CLOSE), true},
      {"another window closed", windowEvent(kMainWindow + 1, SDL_WINDOWEVENT_CLOSE), false},
      {"the main window hidden", windowEvent(kMainWindow, SDL_WINDOWEVENT_HIDDEN), false},
  };
  for (Case& c : cases) {
    FrameEvents events;
    events.take(c.event, kMainWindow);
    EXPECT_EQ(events.quit, c.quit) << c.what;
  }
}

TEST(FrameEvents, DroppedFilesOpenWithTheNextFrameInTheirOrder) {
  TempDir folder;
  Core core;
  core.configDir = core.dataDir = folder.path;
  Tiles tiles;
  Ui ui(core, tiles);
  const std::vector<std::string> paths = {folder.file("roads.geojson"), folder.file("blocks.shp"),
                                          folder.file("places.json")};
  FrameEvents events;
  for (const std::string& path : paths) {
    SDL_Event event = drop(SDL_DROPFILE, path);
    events.take(event, kMainWindow);
    EXPECT_EQ(event.drop.file, nullptr) << "SDL's copy is freed";
  }
  SDL_Event text = drop(SDL_DROPTEXT, "some dragged text");
  events.take(text, kMainWindow);
  EXPECT_EQ(text.drop.file, nullptr) << "dragged text is freed too, and opens nothing";
  EXPECT_FALSE(events.quit);
  ASSERT_EQ(events.droppedFiles, paths);

  events.openDropped(ui);
  EXPECT_TRUE(events.droppedFiles.empty());
  ASSERT_EQ(ui.pendingLoads.size(), paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(ui.pendingLoads[i].path, paths[i]);
    EXPECT_TRUE(ui.pendingLoads[i].fit) << "a dropped layer is fitted into view and kept";
  }

  // A dropped DTED cell goes to the terrain opening instead.
  SDL_Event cell = drop(SDL_DROPFILE, folder.file("E106/S07.DT1"));
  events.take(cell, kMainWindow);
  events.openDropped(ui);
  EXPECT_EQ(ui.pendingLoads.size(), paths.size());
  EXPECT_TRUE(ui.dtedOpening.has_value());
}

}  // namespace
