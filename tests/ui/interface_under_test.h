// The whole interface over an engine of the test's own, drawn by the
// interface driver at 1280 x 800: the first run done, no opening, the texts in
// Indonesian (the keys the tests look for), the settings in a folder of the
// test's own, and a tile service that is not started, so that what the map
// asks for stays queued.
#pragma once

#include <gtest/gtest.h>

#include "common/translate.h"
#include "engine/core.h"
#include "map/tiles.h"
#include "tests/support/imgui_driver.h"
#include "tests/support/temp_dir.h"
#include "ui/ui.h"

struct InterfaceUnderTest {
  explicit InterfaceUnderTest(Core& core) : core(core), ui(core, tiles) {
    setLanguage(0);
    core.configDir = core.dataDir = folder.path;
    core.config.setupDone = true;
    core.config.splash = false;
    ui.init();
    driver.draw = [this] { ui.draw(); };
  }
  ~InterfaceUnderTest() { setLanguage(0); }
  InterfaceUnderTest(const InterfaceUnderTest&) = delete;
  InterfaceUnderTest& operator=(const InterfaceUnderTest&) = delete;

  Core& core;
  TempDir folder;
  ImGuiDriver driver{ImVec2(1280, 800)};
  Tiles tiles;
  Ui ui;
};
