// The map pane drawn under Xvfb, over the tile server on 127.0.0.1: a
// window with its GL context, the lighting program, the tile service on a
// cache folder of the test's own as the custom source, and the map. Each
// frame runs in the interface's order: the tile source from the settings,
// the tile service, then the panes (the map pane filling the window unless
// a test draws more). The map's textures go before the window does.
#pragma once

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "engine/core.h"
#include "map/map_view.h"
#include "map/texture.h"
#include "map/tile_sources.h"
#include "map/tiles.h"
#include "tests/map/map_pane.h"
#include "tests/support/fake_clock.h"
#include "tests/support/graphics_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tile_server.h"

class MapScreenTest : public ::testing::Test {
 protected:
  MapScreenTest(int width, int height) : width(width), height(height) {}

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(graphics.open(width, height, error)) << error;
    initAdjustShader();
    ASSERT_TRUE(adjustShaderReady());
    ASSERT_NE(server.port, 0) << "the tile server did not start";
    core.config.mapSource = kCustomSource;
    core.config.customUrl = server.tileTemplate();
    tiles.start(cache.path);
  }
  void TearDown() override {
    tiles.stop();
    for (ImTextureID& sheet : map.symbols) {
      releaseTexture(sheet);
      sheet = nullptr;
    }
    releaseTexture(map.terrain.texture);
    map.terrain.texture = nullptr;
    releaseAdjustShader();
  }

  // What a frame draws after the tile service's update.
  virtual void drawPanes() { drawMapPane(map, core, tiles, ImVec2(width, height)); }

  // One frame, at this interface time when one is given.
  Picture frame(double interfaceSeconds = -1) {
    return graphics.session.frame([&] {
      tiles.setSource(core.config.mapSource, core.config.customUrl, core.config.offlineOnly);
      tiles.update();
      if (interfaceSeconds >= 0) GImGui->Time = interfaceSeconds;
      drawPanes();
    });
  }

  // Frames until every tile asked for has arrived; the one after.
  Picture loaded(double interfaceSeconds = -1) {
    waitReal([&] { return tilesArrived(tiles); }, 30, [&] { frame(interfaceSeconds); });
    return frame(interfaceSeconds);
  }

  const int width, height;
  GraphicsFixture graphics;
  TileServer server;
  TempDir cache;
  Core core;
  Tiles tiles;
  MapView map;
};
