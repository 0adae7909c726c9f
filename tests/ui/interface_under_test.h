// The whole interface over an engine of the test's own, drawn by the
// interface driver (at 1280 x 800 unless the test asks for another size):
// the first run done, no opening, the texts in Indonesian (the keys the tests
// look for), the settings in a folder of the test's own, and a tile service
// that is not started, so that what the map asks for stays queued. Ui::init
// is left to the test, which first changes the settings its case starts
// from (or tests init itself).
#pragma once

#include <gtest/gtest.h>

#include "common/translate.h"
#include "engine/core.h"
#include "map/tiles.h"
#include "radio/audio_devices.h"
#include "tests/support/imgui_driver.h"
#include "tests/support/temp_dir.h"
#include "ui/ui.h"

struct InterfaceUnderTest {
  explicit InterfaceUnderTest(Core& core, ImVec2 displaySize = ImVec2(1280, 800))
      : core(core), driver(displaySize), ui(core, tiles) {
    setLanguage(0);
    core.configDir = core.dataDir = folder.path;
    core.config.setupDone = true;
    core.config.splash = false;
    driver.draw = [this] { ui.draw(); };
  }
  ~InterfaceUnderTest() { setLanguage(0); }
  InterfaceUnderTest(const InterfaceUnderTest&) = delete;
  InterfaceUnderTest& operator=(const InterfaceUnderTest&) = delete;

  Core& core;
  TempDir folder;
  ImGuiDriver driver;
  Tiles tiles;
  Ui ui;
};

// A fixture of the interface over an engine of its own, with the parts the
// tests reach for at hand.
struct InterfaceTest : testing::Test {
  explicit InterfaceTest(ImVec2 displaySize = ImVec2(1280, 800)) : screen(core, displaySize) {}

  Core core;
  InterfaceUnderTest screen;
  ImGuiDriver& driver = screen.driver;
  Tiles& tiles = screen.tiles;
  Ui& ui = screen.ui;
  const TempDir& folder = screen.folder;
};

// The device scan of a machine whose one sound device is an output, the
// ALSA device "skelvo_speaker" that the test defines with its AlsaFixture.
inline AudioDeviceScan speakerOnly() {
  AudioDeviceScan scan;
  scan.outputs.push_back({"skelvo_speaker", "Test speaker"});
  return scan;
}
